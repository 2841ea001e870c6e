/*
 * Checks the DLL loader against a runtime tree on disk, running each test once per loading method.
 * SetUp notes the current folder and requires that the base DLL is not loaded yet; TearDown goes
 * back to that folder. Loaded modules and the current folder belong to the whole process, so the
 * tests free what they load: a module left behind would satisfy a later import by name, without
 * any search.
 */
#include "platform/win32/Win32LibraryLoader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/RuntimeTree.h"

namespace launcher {
namespace {

using testing::RuntimeTree;
using Method = Win32LibraryLoader::Method;

// Covers folders added with AddDllDirectory, so a load with this flag reveals one left behind.
constexpr DWORD kSearchDefaultDirs = 0x00001000;

// Both ways of loading, on the same runtime tree: the automatic one (which
// Wine, like current Windows, serves with AddDllDirectory) and the one for
// systems without it.
class Win32LibraryLoaderTest : public ::testing::TestWithParam<Method> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tree.complete());
        char previous[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, previous);
        m_previousDirectory = previous;
        // Modules stay loaded by name; every test starts without them.
        ASSERT_EQ(nullptr, GetModuleHandleA("cvtest_base.dll")) << "left loaded by a test";
    }
    // Runs before m_tree is destroyed; Windows does not delete a folder that is a process's
    // current one.
    void TearDown() override { SetCurrentDirectoryA(m_previousDirectory.c_str()); }

    RuntimeTree m_tree;
    std::string m_previousDirectory;
};

TEST_P(Win32LibraryLoaderTest, FindsDependenciesInTheFolderAboveTheLibrarysOwn) {
    // The tree is sound: a plain load cannot find the dependency.
    const HMODULE plain = LoadLibraryA(m_tree.jvmPath().c_str());
    // Read before FreeLibrary, which may change it; the assert follows the freeing, so a failure
    // leaves nothing loaded.
    const DWORD plainError = GetLastError();
    if (plain != nullptr) FreeLibrary(plain);
    ASSERT_EQ(nullptr, plain);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), plainError);

    const HMODULE module = Win32LibraryLoader::load(m_tree.jvmPath(), GetParam());
    ASSERT_NE(nullptr, module) << "error " << GetLastError();
    using Value = int (*)();
    const auto value = reinterpret_cast<Value>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "cvtestValue")));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(43, value());

    // The bin folder served this one load only.
    const HMODULE other = LoadLibraryExA("cvtest_other.dll", nullptr, kSearchDefaultDirs);
    if (other != nullptr) FreeLibrary(other);
    EXPECT_EQ(nullptr, other);
    // The plain search order skips folders from AddDllDirectory but uses the one from
    // SetDllDirectoryA, so this load checks that it was reset.
    const HMODULE otherPlain = LoadLibraryA("cvtest_other.dll");
    if (otherPlain != nullptr) FreeLibrary(otherPlain);
    EXPECT_EQ(nullptr, otherPlain);

    FreeLibrary(module);
    EXPECT_EQ(nullptr, GetModuleHandleA("cvtest_base.dll"));
}

TEST_P(Win32LibraryLoaderTest, DoesNotTakeDependenciesFromTheCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryA((m_tree / "cwd").c_str()));
    // The folder above lonely is the tree's root, so the loader adds that one and not cwd.
    const HMODULE module = Win32LibraryLoader::load(m_tree / "lonely\\cvtest_jvm.dll", GetParam());
    const DWORD error = GetLastError();
    if (module != nullptr) FreeLibrary(module);
    EXPECT_EQ(nullptr, module);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), error);
}

TEST_P(Win32LibraryLoaderTest, LoadsByAPathRelativeToTheCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryA(m_tree.root().c_str()));
    // Expanded to a full path first, so the dependency folder becomes bin under the tree's root.
    const HMODULE module = Win32LibraryLoader::load("bin\\client\\cvtest_jvm.dll", GetParam());
    ASSERT_NE(nullptr, module) << "error " << GetLastError();
    FreeLibrary(module);
}

TEST_P(Win32LibraryLoaderTest, MissingLibraryFailsWithTheSystemsError) {
    EXPECT_EQ(nullptr, Win32LibraryLoader::load(m_tree / "bin\\server\\jvm.dll", GetParam()));
    // The loader sets the load's error again after its own cleanup calls.
    EXPECT_NE(0u, GetLastError());
    EXPECT_EQ(nullptr, Win32LibraryLoader::load("cvtest_base.dll", GetParam()))
        << "a bare name is taken as a file of the current folder";
}

// GoogleTest needs unique names; a third method would also be named DllDirectory and clash.
INSTANTIATE_TEST_SUITE_P(BothMethods, Win32LibraryLoaderTest,
                         ::testing::Values(Method::Automatic, Method::DllDirectory),
                         [](const ::testing::TestParamInfo<Method>& param) {
                             return param.param == Method::Automatic ? "Automatic"
                                                                    : "DllDirectory";
                         });

}  // namespace
}  // namespace launcher
