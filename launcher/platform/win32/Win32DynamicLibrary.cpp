#include "platform/win32/Win32DynamicLibrary.h"

namespace launcher {

Win32DynamicLibrary::~Win32DynamicLibrary() { FreeLibrary(m_module); }

Platform::Symbol Win32DynamicLibrary::symbol(const std::string& name) {
    const FARPROC address = GetProcAddress(m_module, name.c_str());
    // A pointer to a function taking nothing and returning nothing is the
    // neutral function pointer type; callers cast it to the export's type.
    return reinterpret_cast<Platform::Symbol>(address);
}

}  // namespace launcher
