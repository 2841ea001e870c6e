#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32LIBRARYLOADER_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32LIBRARYLOADER_H

#include <windows.h>

#include <string>

namespace launcher {

// Loads a DLL so that the folder above the DLL's own folder is searched for
// its dependencies, without the current folder as a source of DLLs.
//
// A runtime's jvm.dll lives in <home>\bin\client (or server) and imports DLLs
// that live in <home>\bin. LoadLibraryA searches the launcher's folder, the
// system folders, the current folder and PATH for them, but not <home>\bin,
// so it fails with error 126 (module not found) although the runtime is sound.
class Win32LibraryLoader {
public:
    enum class Method {
        // AddDllDirectory and the LOAD_LIBRARY_SEARCH flags where the system
        // has them (Windows 8; Windows 7 and Vista with update KB2533623),
        // else DllDirectory.
        Automatic,
        // SetDllDirectoryA, which every system since XP SP1 has.
        DllDirectory
    };

    // The loaded module, or null with GetLastError telling why.
    static HMODULE load(const std::string& path, Method method = Method::Automatic);
};

}  // namespace launcher

#endif
