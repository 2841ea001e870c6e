#include "platform/posix/PosixDynamicLibrary.h"

#include "platform/posix/ElfImage.h"

#include <dlfcn.h>

#include <cstring>

namespace launcher {

std::unique_ptr<Platform::DynamicLibrary> PosixDynamicLibrary::load(const std::string& path) {
    // dlopen of an empty name would hand back the program itself.
    if (path.empty()) {
        return nullptr;
    }
    // A name without "/" would send dlopen through the system's library
    // search, away from the file the launcher found in its current folder.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    if (!ElfImage::mayBeLoaded(file)) {
        return nullptr;
    }
    void* const handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        return nullptr;
    }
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
