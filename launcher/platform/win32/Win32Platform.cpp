#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <direct.h>
#include <io.h>
#include <share.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/StdioInputStream.h"
#include "platform/win32/Win32DynamicLibrary.h"
#include "platform/win32/Win32RegistryKey.h"

namespace launcher {

namespace {

// The launcher's fixed buffer for paths (MAX_PATH).
constexpr DWORD kPathBufferSize = 260;

// DLL search flags of LoadLibraryExA (Windows 8, or Windows 7 with update
// KB2533623), named here because older SDK headers lack them.
constexpr DWORD kSearchDllLoadDir = 0x00000100;
constexpr DWORD kSearchDefaultDirs = 0x00001000;
constexpr DWORD kWithAlteredSearchPath = 0x00000008;

constexpr UINT kErrorBoxStyle = MB_OK | MB_ICONWARNING;
static_assert(kErrorBoxStyle == 0x30, "error box: OK button and warning icon");
static_assert(sizeof(MEMORYSTATUSEX) == 64, "GlobalMemoryStatusEx expects a length of 64");

// Closes a C runtime directory search when the search is over.
class FindHandle {
public:
    explicit FindHandle(intptr_t handle) : m_handle(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (m_handle != -1) _findclose(m_handle);
    }
    intptr_t get() const { return m_handle; }

private:
    intptr_t m_handle;
};

// The folder part of a path (everything before its last separator); empty
// when the path has no folder part.
std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string fullPathOf(const std::string& path) {
    char buffer[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer) return path;
    return std::string(buffer, length);
}

std::wstring ansiToWide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], length);
    return wide;
}

template <typename Function>
Function kernel32Function(const char* name) {
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    if (kernel32 == nullptr) return nullptr;
    // Through the neutral function pointer type, which converts to any other.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, name)));
}

// Loads a DLL by its full path so that the folder above the DLL's own folder
// is searched for its dependencies.
//
// A runtime's jvm.dll lives in <home>\bin\client (or server) and imports DLLs
// that live in <home>\bin. LoadLibraryA searches the launcher's folder, the
// system folders, the current folder and PATH for them, but not <home>\bin,
// so it fails with error 126 although the runtime is sound.
//
// Where the system has AddDllDirectory (Windows 8, or 7 with KB2533623) the
// parent folder is added for the duration of the one load, and
// LoadLibraryExA runs with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
// LOAD_LIBRARY_SEARCH_DEFAULT_DIRS: the dependencies are then looked for in
// the DLL's own folder, the launcher's folder, the added folder and system32,
// in that order, and the current folder and PATH are not searched. The added
// folder is only ever used by loads that ask for LOAD_LIBRARY_SEARCH_USER_DIRS
// (no other code of the process does), and it is removed again at once.
//
// Older systems know neither the function nor the flags. There the parent
// folder becomes the DLL directory (SetDllDirectoryA, which also takes the
// current folder out of the search) for the one load, made with
// LOAD_WITH_ALTERED_SEARCH_PATH so that the DLL's own folder comes first; the
// default search order is restored right after.
HMODULE loadWithParentFolder(const std::string& path) {
    using AddDllDirectoryFunction = void* (WINAPI*)(const wchar_t*);
    using RemoveDllDirectoryFunction = BOOL (WINAPI*)(void*);

    const std::string fullPath = fullPathOf(path);
    const std::string dependencyFolder = folderOf(folderOf(fullPath));

    const auto addDllDirectory = kernel32Function<AddDllDirectoryFunction>("AddDllDirectory");
    const auto removeDllDirectory =
        kernel32Function<RemoveDllDirectoryFunction>("RemoveDllDirectory");
    if (addDllDirectory != nullptr && removeDllDirectory != nullptr) {
        void* const cookie =
            dependencyFolder.empty() ? nullptr : addDllDirectory(ansiToWide(dependencyFolder).c_str());
        const HMODULE module =
            LoadLibraryExA(fullPath.c_str(), nullptr, kSearchDllLoadDir | kSearchDefaultDirs);
        const DWORD error = GetLastError();
        if (cookie != nullptr) removeDllDirectory(cookie);
        SetLastError(error);
        return module;
    }

    if (!dependencyFolder.empty()) SetDllDirectoryA(dependencyFolder.c_str());
    const HMODULE module = LoadLibraryExA(fullPath.c_str(), nullptr, kWithAlteredSearchPath);
    const DWORD error = GetLastError();
    if (!dependencyFolder.empty()) SetDllDirectoryA(nullptr);
    SetLastError(error);
    return module;
}

// The core's console-control handler, called by the trampoline below on the
// thread Windows creates for each event.
std::atomic<Platform::ConsoleControlHandler> g_consoleHandler{nullptr};

BOOL WINAPI consoleControlTrampoline(DWORD eventType) {
    const Platform::ConsoleControlHandler handler = g_consoleHandler.load();
    return handler != nullptr && handler(eventType) ? TRUE : FALSE;
}

}  // namespace

char Win32Platform::pathSeparator() const { return '\\'; }

char Win32Platform::pathListSeparator() const { return ';'; }

std::string Win32Platform::jvmLibraryName() const { return "jvm.dll"; }

std::string Win32Platform::jvmKindsFolder(const std::string& javaHome, bool isJdk) {
    return javaHome + (isJdk ? "\\jre\\bin\\" : "\\bin\\");
}

std::vector<std::string> Win32Platform::javaHomeKindsFolders(const std::string& javaHome) {
    return {javaHome + "\\bin\\", javaHome + "\\jre\\bin\\"};
}

Platform::InstanceLock Win32Platform::createInstanceLock(const std::string& name) {
    SetLastError(ERROR_SUCCESS);
    // The handle is deliberately never closed: the name stays taken until
    // the process ends.
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return InstanceLock::AlreadyExists;
    if (error == ERROR_ACCESS_DENIED) return InstanceLock::AccessDenied;
    return mutex == nullptr ? InstanceLock::Failed : InstanceLock::Acquired;
}

std::string Win32Platform::executablePath() {
    char buffer[kPathBufferSize];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, kPathBufferSize);
    return std::string(buffer, length);
}

std::uint32_t Win32Platform::processId() { return GetCurrentProcessId(); }

void Win32Platform::showErrorBox(const std::string& caption, const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), kErrorBoxStyle);
}

void Win32Platform::exitProcess(int exitCode) { std::exit(exitCode); }

std::string Win32Platform::currentDirectory() {
    char buffer[kPathBufferSize];
    if (_getcwd(buffer, static_cast<int>(kPathBufferSize)) == nullptr) return std::string();
    return buffer;
}

bool Win32Platform::setCurrentDirectory(const std::string& path) {
    return _chdir(path.c_str()) == 0;
}

std::vector<Platform::DirectoryEntry> Win32Platform::findFiles(const std::string& pattern) {
    std::vector<DirectoryEntry> entries;
    _finddata_t data;
    const FindHandle search(_findfirst(pattern.c_str(), &data));
    if (search.get() == -1) return entries;
    do {
        entries.push_back(DirectoryEntry{data.name, (data.attrib & _A_SUBDIR) != 0});
    } while (_findnext(search.get(), &data) == 0);
    return entries;
}

std::unique_ptr<std::istream> Win32Platform::openTextFile(const std::string& path) {
    // Text mode drops the carriage return of each CR LF; other programs may
    // keep the file open for reading and writing meanwhile.
    std::FILE* const file = _fsopen(path.c_str(), "rt", _SH_DENYNO);
    if (file == nullptr) return nullptr;
    return std::make_unique<StdioInputStream>(file);
}

bool Win32Platform::appendToFile(const std::string& path, const std::string& text) {
    std::FILE* const file = std::fopen(path.c_str(), "at");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

std::optional<std::string> Win32Platform::environmentVariable(const std::string& name) {
    const char* const value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::u16string Win32Platform::narrowToUtf16(const std::string& text) {
    std::u16string result;
    const std::wstring wide = ansiToWide(text);
    if (!wide.empty() || text.empty()) {
        result.reserve(wide.size());
        for (const wchar_t unit : wide) result.push_back(static_cast<char16_t>(unit));
        return result;
    }
    // Not convertible at all: keep ASCII, mark every other byte.
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        result.push_back(value < 0x80 ? static_cast<char16_t>(value) : u'\uFFFD');
    }
    return result;
}

std::unique_ptr<Platform::RegistryKey> Win32Platform::openLocalMachineKey(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<Win32RegistryKey>(key);
}

bool Win32Platform::memoryStatus(MemoryStatus& status) {
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (!GlobalMemoryStatusEx(&memory)) return false;
    status.totalPhysicalBytes = memory.ullTotalPhys;
    status.availablePhysicalBytes = memory.ullAvailPhys;
    return true;
}

std::unique_ptr<Platform::DynamicLibrary> Win32Platform::loadLibrary(const std::string& path) {
    const HMODULE module = loadWithParentFolder(path);
    if (module == nullptr) return nullptr;
    return std::make_unique<Win32DynamicLibrary>(module);
}

bool Win32Platform::setConsoleControlHandler(ConsoleControlHandler handler, bool add) {
    if (add) {
        g_consoleHandler.store(handler);
        return SetConsoleCtrlHandler(consoleControlTrampoline, TRUE) != FALSE;
    }
    const bool removed = SetConsoleCtrlHandler(consoleControlTrampoline, FALSE) != FALSE;
    ConsoleControlHandler expected = handler;
    g_consoleHandler.compare_exchange_strong(expected, nullptr);
    return removed;
}

}  // namespace launcher
