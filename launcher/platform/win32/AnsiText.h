#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_ANSITEXT_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_ANSITEXT_H

#include <string>

namespace launcher {

// Narrow text in the system's ANSI code page to UTF-16 (MultiByteToWideChar
// with CP_ACP). Empty for empty text or text too long for the call.
std::wstring ansiToWide(const std::string& text);

}  // namespace launcher

#endif
