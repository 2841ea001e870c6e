#include "platform/win32/Win32LibraryLoader.h"

#include "platform/win32/AnsiText.h"

#include <climits>

namespace launcher {

namespace {

// DLL search flags of LoadLibraryExA, named here because older SDK headers
// lack them.
constexpr DWORD kSearchDllLoadDir = 0x00000100;
constexpr DWORD kSearchDefaultDirs = 0x00001000;
constexpr DWORD kWithAlteredSearchPath = 0x00000008;

using AddDllDirectoryFunction = void*(WINAPI*)(const wchar_t*);
using RemoveDllDirectoryFunction = BOOL(WINAPI*)(void*);

// The folder part of a path (everything before its last separator); empty
// when the path has none.
std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The search flags below want a full path; a relative one is taken relative
// to the current folder, as LoadLibraryA would.
std::string fullPathOf(const std::string& path) {
    char buffer[2 * MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer) return path;
    return std::string(buffer, length);
}

// Looked up at run time, so that the program still starts on systems
// without these functions.
template <typename Function>
Function kernel32Function(const char* name) {
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    if (kernel32 == nullptr) return nullptr;
    // Through the neutral function pointer type, which converts to any other.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, name)));
}

// The parent folder is added for this one load, which runs with
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS: the
// dependencies are looked for in the DLL's own folder, the launcher's folder,
// the added folder and system32, in that order; the current folder and PATH
// are not searched. An added folder serves only loads that ask for
// LOAD_LIBRARY_SEARCH_USER_DIRS, and it is removed again right after.
HMODULE loadWithAddedDirectory(const std::string& fullPath, const std::string& dependencyFolder,
                               AddDllDirectoryFunction addDllDirectory,
                               RemoveDllDirectoryFunction removeDllDirectory) {
    void* const cookie = dependencyFolder.empty()
                             ? nullptr
                             : addDllDirectory(ansiToWide(dependencyFolder).c_str());
    const HMODULE module =
        LoadLibraryExA(fullPath.c_str(), nullptr, kSearchDllLoadDir | kSearchDefaultDirs);
    const DWORD error = GetLastError();
    if (cookie != nullptr) removeDllDirectory(cookie);
    SetLastError(error);
    return module;
}

// The parent folder becomes the DLL directory for this one load (which also
// takes the current folder out of the search), made with
// LOAD_WITH_ALTERED_SEARCH_PATH so that the DLL's own folder comes first;
// the default search order is restored right after.
HMODULE loadWithDllDirectory(const std::string& fullPath, const std::string& dependencyFolder) {
    if (!dependencyFolder.empty()) SetDllDirectoryA(dependencyFolder.c_str());
    const HMODULE module = LoadLibraryExA(fullPath.c_str(), nullptr, kWithAlteredSearchPath);
    const DWORD error = GetLastError();
    if (!dependencyFolder.empty()) SetDllDirectoryA(nullptr);
    SetLastError(error);
    return module;
}

}  // namespace

HMODULE Win32LibraryLoader::load(const std::string& path, Method method) {
    const std::string fullPath = fullPathOf(path);
    const std::string dependencyFolder = folderOf(folderOf(fullPath));
    if (method == Method::Automatic) {
        const auto addDllDirectory = kernel32Function<AddDllDirectoryFunction>("AddDllDirectory");
        const auto removeDllDirectory =
            kernel32Function<RemoveDllDirectoryFunction>("RemoveDllDirectory");
        if (addDllDirectory != nullptr && removeDllDirectory != nullptr) {
            return loadWithAddedDirectory(fullPath, dependencyFolder, addDllDirectory,
                                          removeDllDirectory);
        }
    }
    return loadWithDllDirectory(fullPath, dependencyFolder);
}

}  // namespace launcher
