#include "platform/win32/Win32RegistryKey.h"

#include <climits>
#include <cstring>
#include <vector>

namespace launcher {

namespace {

DWORD toDword(std::size_t size) {
    return size > ULONG_MAX ? ULONG_MAX : static_cast<DWORD>(size);
}

}  // namespace

Win32RegistryKey::~Win32RegistryKey() { RegCloseKey(m_key); }

bool Win32RegistryKey::enumerateSubKey(std::uint32_t index, std::size_t bufferSize,
                                       std::string& name) {
    if (bufferSize == 0) return false;
    std::vector<char> buffer(bufferSize);
    DWORD length = toDword(bufferSize);  // in characters, terminating zero included
    if (RegEnumKeyExA(m_key, index, buffer.data(), &length, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS) {
        return false;
    }
    name.assign(buffer.data(), length);  // length now excludes the zero
    return true;
}

bool Win32RegistryKey::queryStringValue(const std::string& valueName, std::size_t bufferSize,
                                        std::string& value) {
    if (bufferSize == 0) return false;
    std::vector<char> buffer(bufferSize);
    DWORD type = 0;
    DWORD size = toDword(bufferSize);
    if (RegQueryValueExA(m_key, valueName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
        return false;  // missing, unreadable, or more than the buffer holds
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // A string stored without its terminating zero may fill the buffer
    // exactly; it then holds more characters than the buffer allows.
    const void* zero = std::memchr(buffer.data(), '\0', size);
    if (zero == nullptr) {
        if (size >= bufferSize) return false;
        value.assign(buffer.data(), size);
    } else {
        value.assign(static_cast<const char*>(buffer.data()), static_cast<const char*>(zero));
    }
    return true;
}

}  // namespace launcher
