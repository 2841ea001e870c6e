#include "platform/posix/PosixDynamicLibrary.h"

#include "platform/posix/ElfImage.h"

#include <dlfcn.h>

#include <cstring>

namespace launcher {

std::unique_ptr<Platform::DynamicLibrary> PosixDynamicLibrary::load(const std::string& path, std::string& failure) {
    // dlopen of an empty name would hand back the program itself.
    if (path.empty()) {
        failure = "no file name";
        return nullptr;
    }
    // A name without "/" would send dlopen through the system's library
    // search, away from the file the launcher found in its current folder.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    if (!ElfImage::mayBeLoaded(file)) {
        failure = file + ": not a regular file, or a library cut short (its segments reach past its end)";
        return nullptr;
    }
    void* const handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        const char* const error = ::dlerror();
        failure = error != nullptr ? error : file + ": dlopen failed";
        return nullptr;
    }
    failure.clear();
    return std::make_unique<PosixDynamicLibrary>(handle);
}

PosixDynamicLibrary::~PosixDynamicLibrary() { ::dlclose(m_handle); }

Platform::Symbol PosixDynamicLibrary::symbol(const std::string& name) {
    void* const address = ::dlsym(m_handle, name.c_str());
    // dlsym hands functions out as object pointers; copy the bits over.
    Platform::Symbol function = nullptr;
    static_assert(sizeof(function) == sizeof(address), "function and object pointers differ");
    std::memcpy(&function, &address, sizeof(function));
    return function;
}

}  // namespace launcher
