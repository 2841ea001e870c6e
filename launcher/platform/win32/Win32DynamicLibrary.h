#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32DYNAMICLIBRARY_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32DYNAMICLIBRARY_H

#include <windows.h>

#include "platform/Platform.h"

namespace launcher {

// A loaded DLL; unloaded with FreeLibrary when the object goes.
class Win32DynamicLibrary final : public Platform::DynamicLibrary {
public:
    explicit Win32DynamicLibrary(HMODULE module) : m_module(module) {}
    ~Win32DynamicLibrary() override;

    Platform::Symbol symbol(const std::string& name) override;

private:
    HMODULE m_module;
};

}  // namespace launcher

#endif
