/*
 * Converts in two passes: the first call only counts the UTF-16 units, the second fills a string
 * of that length.
 */
#include "platform/win32/AnsiText.h"

#include <windows.h>

#include <climits>

namespace launcher {

std::wstring ansiToWide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int size = static_cast<int>(text.size());
    // Because the size is given explicitly, the count includes no added terminator.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], length);
    return wide;
}

}  // namespace launcher
