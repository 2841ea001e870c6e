#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_TEMPORARYFOLDER_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_TEMPORARYFOLDER_H

#include <windows.h>

#include <string>

#include "TestFiles.h"

namespace launcher::testing {

// A fresh folder below the system's temporary folder, removed with its
// content when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        m_path = std::string(base) + uniqueName("cashvigil-win32");
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~TemporaryFolder() { removeTree(m_path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    static void removeTree(const std::string& folder) {
        WIN32_FIND_DATAA data;
        const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..") continue;
                const std::string path = folder + "\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(path);
                } else {
                    DeleteFileA(path.c_str());
                }
            } while (FindNextFileA(search, &data));
            FindClose(search);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string m_path;
};

}  // namespace launcher::testing

#endif
