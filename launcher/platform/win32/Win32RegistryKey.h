/*
 * Reads sub-key names and string values through an HKEY it owns, returning false when a result
 * exceeds the caller's buffer size, terminating zero included.
 */
#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32REGISTRYKEY_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32REGISTRYKEY_H

#include <windows.h>

#include "platform/Platform.h"

namespace launcher {

// An open registry key; closed when the object goes.
class Win32RegistryKey final : public Platform::RegistryKey {
public:
    // Takes over an open key; the caller must not close it.
    explicit Win32RegistryKey(HKEY key) : m_key(key) {}
    ~Win32RegistryKey() override;

    bool enumerateSubKey(std::uint32_t index, std::size_t bufferSize, std::string& name) override;
    bool queryStringValue(const std::string& valueName, std::size_t bufferSize,
                          std::string& value) override;

private:
    HKEY m_key;
};

}  // namespace launcher

#endif
