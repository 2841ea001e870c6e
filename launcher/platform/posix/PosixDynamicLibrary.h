#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXDYNAMICLIBRARY_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXDYNAMICLIBRARY_H

#include "platform/Platform.h"

namespace launcher {

// A library loaded with dlopen; the destructor closes it with dlclose.
class PosixDynamicLibrary final : public Platform::DynamicLibrary {
public:
    // Null when the library cannot be loaded, or could not be loaded safely
    // (see ElfImage). A relative path is taken from the current folder.
    // failure is set to why (the loader's message) when null is returned.
    static std::unique_ptr<Platform::DynamicLibrary> load(const std::string& path, std::string& failure);

    explicit PosixDynamicLibrary(void* handle) : m_handle(handle) {}
    ~PosixDynamicLibrary() override;

    Platform::Symbol symbol(const std::string& name) override;

private:
    void* m_handle;
};

}  // namespace launcher

#endif
