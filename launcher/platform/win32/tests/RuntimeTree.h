#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_RUNTIMETREE_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_RUNTIMETREE_H

#include <windows.h>

#include <string>

#include "TemporaryFolder.h"
#include "TestFiles.h"

namespace launcher::testing {

// A Java runtime's layout with stand-in DLLs, in a temporary folder:
//   <root>\bin\client\cvtest_jvm.dll  imports cvtest_base.dll
//   <root>\bin\cvtest_base.dll        the dependency, in the folder above
//   <root>\bin\cvtest_other.dll       a copy of it that nothing imports
//   <root>\lonely\cvtest_jvm.dll      with its dependency only in ...
//   <root>\cwd\cvtest_base.dll        ... a folder a test makes current
class RuntimeTree {
public:
    RuntimeTree() {
        const std::string dlls = programFolder() + "\\win32-test-dlls\\";
        for (const char* folder : {"bin", "bin\\client", "cwd", "lonely"}) {
            CreateDirectoryA((m_root / folder).c_str(), nullptr);
        }
        m_complete = copy(dlls + "cvtest_jvm.dll", "bin\\client\\cvtest_jvm.dll") &&
                     copy(dlls + "cvtest_base.dll", "bin\\cvtest_base.dll") &&
                     copy(dlls + "cvtest_base.dll", "bin\\cvtest_other.dll") &&
                     copy(dlls + "cvtest_jvm.dll", "lonely\\cvtest_jvm.dll") &&
                     copy(dlls + "cvtest_base.dll", "cwd\\cvtest_base.dll");
    }

    bool complete() const { return m_complete; }
    const std::string& root() const { return m_root.path(); }
    std::string operator/(const std::string& name) const { return m_root / name; }
    std::string jvmPath() const { return m_root / "bin\\client\\cvtest_jvm.dll"; }

private:
    bool copy(const std::string& from, const std::string& to) const {
        return CopyFileA(from.c_str(), (m_root / to).c_str(), FALSE) != FALSE;
    }

    TemporaryFolder m_root;
    bool m_complete = false;
};

}  // namespace launcher::testing

#endif
