#include "platform/win32/Win32Platform.h"

#include "platform/win32/AnsiText.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/ImageWidth.h"
#include "platform/win32/StdioInputStream.h"
#include "platform/win32/Win32ChildProcess.h"
#include "platform/win32/Win32DynamicLibrary.h"
#include "platform/win32/Win32LibraryLoader.h"
#include "platform/win32/Win32RegistryKey.h"

namespace launcher {

namespace {

// The launcher's fixed buffer for paths (MAX_PATH).
constexpr DWORD kPathBufferSize = 260;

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

bool Win32Platform::caseInsensitiveFileNames() const { return true; }

Platform::OperatingSystem Win32Platform::operatingSystem() const { return OperatingSystem::Windows; }

Platform::InstanceLock Win32Platform::createInstanceLock(const std::string& name) {
    SetLastError(ERROR_SUCCESS);
    // The handle is deliberately never closed: the name stays taken until
    // the process ends.
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        // Not ours: a handle kept here would keep the name taken after its
        // holder has ended (a caller may ask again later).
        CloseHandle(mutex);
        return InstanceLock::AlreadyExists;
    }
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
    // Binary mode, the carriage return of each CR LF dropped by the stream:
    // text mode would take a Ctrl+Z byte for the end of the file and drop
    // every line after it without a word. Other programs may keep the file
    // open for reading and writing meanwhile.
    std::FILE* const file = _fsopen(path.c_str(), "rb", _SH_DENYNO);
    if (file == nullptr) return nullptr;
    return std::make_unique<StdioInputStream>(file, true);
}

bool Win32Platform::appendToFile(const std::string& path, const std::string& text) {
    std::FILE* const file = std::fopen(path.c_str(), "at");
    if (file == nullptr) return false;
    // Only a file on disk: a device (NUL, CON) or a pipe is no place for a
    // debug file or a report.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        return false;
    }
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

std::unique_ptr<Platform::RegistryKey> Win32Platform::openLocalMachineKey(const std::string& path,
                                                                         RegistryView view) {
    // The other width's view: the 64-bit one for a 32-bit program, the
    // 32-bit one (WOW6432Node) for a 64-bit program.
    const REGSAM otherView = sizeof(void*) == 4 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    const REGSAM access = KEY_READ | (view == RegistryView::OtherWidth ? otherView : 0);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key) != ERROR_SUCCESS) {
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

namespace {

// Reads an image's headers through the C runtime (shared with other
// programs); the reader's result, or empty for a file that cannot be opened.
template <typename Result, typename Read>
Result readImage(const std::string& path, Read read) {
    std::FILE* const file = _fsopen(path.c_str(), "rb", _SH_DENYNO);
    if (file == nullptr) return Result();
    const Result result = read([file](std::uint64_t offset, void* out, std::size_t size) {
        return offset <= static_cast<std::uint64_t>(LLONG_MAX) &&
               _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, size, file) == size;
    });
    std::fclose(file);
    return result;
}

// The system's message for an error code, without its line end.
std::string systemMessage(DWORD error) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  buffer, sizeof buffer, nullptr);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == ' ')) {
        --length;
    }
    std::string text(buffer, length);
    return (text.empty() ? std::string("error") : text) + " (" + std::to_string(error) + ")";
}

}  // namespace

std::string Win32Platform::realPath(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::string();
    char buffer[2 * MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

bool Win32Platform::isRegularFile(const std::string& path) {
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotAFile) == 0;
}

bool Win32Platform::fileStatus(const std::string& path, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(ansiToWide(path).c_str(), GetFileExInfoStandard, &data)) return false;
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    if ((data.dwFileAttributes & kNotAFile) != 0) return false;
    status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // FILETIME counts 100-nanosecond intervals since 1601.
    constexpr std::int64_t kIntervalsFrom1601To1970 = 116444736000000000LL;
    const auto intervals = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    status.modified = (intervals - kIntervalsFrom1601To1970) * 100;
    return true;
}

std::unique_ptr<std::istream> Win32Platform::openBinaryFile(const std::string& path) {
    // Shared for reading, writing and deletion, so that another start may
    // replace or remove the file while this one reads it.
    const HANDLE handle = CreateFileW(ansiToWide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* const file = _fdopen(fd, "rb");
    if (file == nullptr) {
        _close(fd);  // closes the handle too
        return nullptr;
    }
    return std::make_unique<StdioInputStream>(file, false);
}

bool Win32Platform::writeNewFile(const std::string& path, const std::string& content) {
    const std::wstring wide = ansiToWide(path);
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    std::size_t done = 0;
    while (written && done < content.size()) {
        const std::size_t chunk = std::min<std::size_t>(content.size() - done, 1u << 20);
        DWORD wrote = 0;
        written = WriteFile(handle, content.data() + done, static_cast<DWORD>(chunk), &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    written = written && FlushFileBuffers(handle);
    if (CloseHandle(handle) && written) return true;
    DeleteFileW(wide.c_str());
    return false;
}

bool Win32Platform::createFolder(const std::string& path) {
    const std::wstring wide = ansiToWide(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// A read-only file can be neither replaced nor deleted: the JVM writes its
// archives read-only.
void clearReadOnly(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
}

}  // namespace

bool Win32Platform::replaceFile(const std::string& from, const std::string& to) {
    const std::wstring target = ansiToWide(to);
    clearReadOnly(target);
    return MoveFileExW(ansiToWide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           0;
}

bool Win32Platform::removeFile(const std::string& path) {
    const std::wstring wide = ansiToWide(path);
    clearReadOnly(wide);
    if (DeleteFileW(wide.c_str())) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

unsigned Win32Platform::libraryWidth(const std::string& path) {
    return readImage<unsigned>(path, [](const ImageReader& reader) { return imageWidth(reader); });
}

std::string Win32Platform::libraryProcessor(const std::string& path) {
    return readImage<std::string>(path, [](const ImageReader& reader) { return imageProcessor(reader); });
}

std::unique_ptr<Platform::DynamicLibrary> Win32Platform::loadLibrary(const std::string& path) {
    const HMODULE module = Win32LibraryLoader::load(path);
    if (module == nullptr) {
        m_libraryLoadError = systemMessage(GetLastError());
        return nullptr;
    }
    m_libraryLoadError.clear();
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

std::unique_ptr<Platform::ChildProcess> Win32Platform::startProcess(const ProcessRequest& request) {
    return Win32ChildProcess::start(request);
}

std::string Win32Platform::readStandardInput(std::size_t limit) {
    // The handle the starting process gave (a GUI program's C runtime may
    // have no stream for it).
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::string();
    std::string text;
    char buffer[4096];
    while (text.size() < limit) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - text.size()));
        if (!ReadFile(input, buffer, wanted, &got, nullptr)) {
            // The writer closed its end: the end of the text.
            if (GetLastError() == ERROR_BROKEN_PIPE) break;
            return std::string();
        }
        if (got == 0) break;
        text.append(buffer, got);
    }
    return text;
}

}  // namespace launcher
