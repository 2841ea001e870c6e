#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_LAUNCHERRECORDS_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_LAUNCHERRECORDS_H

// Helpers of the tests that start launcher.exe with the test jvm.dll: what
// the test jvm.dll wrote down, the runtimes' registry records, file copies.

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace launcher::testing {

// The values of one key in the test jvm.dll's record ("key=value" lines), in order.
inline std::vector<std::string> recordedValues(const std::string& recordPath, const std::string& key) {
    std::vector<std::string> values;
    std::ifstream file(recordPath);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0) values.push_back(line.substr(key.size() + 1));
    }
    return values;
}

// Records a runtime's home under HKLM\<path> in a registry view (0: the
// program's own), as its installer does.
inline bool setJavaHome(const std::string& path, const std::string& javaHome,
                        const char* valueName = "JavaHome", REGSAM view = 0) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool set = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(javaHome.c_str()),
                                    static_cast<DWORD>(javaHome.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

// Deletes HKLM\<path> with all below it, in a registry view.
inline void deleteKeyTree(const char* path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        RegDeleteTreeA(key, nullptr);
        RegCloseKey(key);
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path, view, 0);
    }
}

inline bool copyFile(const std::string& from, const std::string& to) {
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

}  // namespace launcher::testing

#endif
