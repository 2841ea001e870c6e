#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_TESTFILES_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_TESTFILES_H

// Small file and naming helpers of the Windows backend's tests.

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace launcher::testing {

// The folder of the running test program, where the helper programs are
// built too.
inline std::string programFolder() {
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    const std::string path(buffer, length);
    return path.substr(0, path.find_last_of('\\'));
}

// A name no other test run uses at the same time.
inline std::string uniqueName(const std::string& stem) {
    return stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount());
}

inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

inline void writeBinaryFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
}

inline std::string readBinaryFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace launcher::testing

#endif
