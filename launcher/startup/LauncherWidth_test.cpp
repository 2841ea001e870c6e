// launcher.exe as its own width sees Windows: the registry view it reads, the
// width of the jvm.dll it loads and calls, the memory it sizes the heap from,
// and its error box. The product's 32-bit build runs these on a 64-bit
// Windows (WOW64), as on a customer's desktop; the 64-bit build runs them too,
// where the views swap roles.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/ChildProcess.h"
#include "tests/ErrorBox.h"
#include "tests/LauncherRecords.h"
#include "tests/TemporaryFolder.h"
#include "tests/TestFiles.h"

namespace launcher {
namespace {

using testing::ChildProcess;
using testing::copyFile;
using testing::deleteKeyTree;
using testing::ErrorBox;
using testing::programFolder;
using testing::quoted;
using testing::readBinaryFile;
using testing::recordedValues;
using testing::setJavaHome;
using testing::TemporaryFolder;
using testing::writeBinaryFile;

constexpr DWORD kTimeoutMs = 60000;
constexpr bool kIs32Bit = sizeof(void*) == 4;
constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

// The registry view of this program's width, and the other one. A runtime's
// installer writes into the view of its own width: a 32-bit runtime's key
// lands below SOFTWARE\WOW6432Node of the 64-bit view.
constexpr REGSAM kOwnView = kIs32Bit ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
constexpr REGSAM kOtherView = kIs32Bit ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;

// The Machine field of a PE file's header (0x14c i386, 0x8664 x86-64), or 0.
std::uint16_t peMachine(const std::string& path) {
    const std::string image = readBinaryFile(path);
    const auto byteAt = [&image](std::size_t offset) { return static_cast<std::uint32_t>(static_cast<unsigned char>(image[offset])); };
    if (image.size() < 0x40 || image.compare(0, 2, "MZ") != 0) return 0;
    const std::size_t header = byteAt(0x3c) | byteAt(0x3d) << 8 | byteAt(0x3e) << 16 | byteAt(0x3f) << 24;
    if (image.size() < header + 6 || image.compare(header, 4, std::string("PE\0\0", 4)) != 0) return 0;
    return static_cast<std::uint16_t>(byteAt(header + 4) | byteAt(header + 5) << 8);
}
constexpr std::uint16_t kOwnMachine = kIs32Bit ? 0x014c : 0x8664;

bool keyExists(const std::string& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// The program and its .lap in <root>\App Folder\bin; a runtime of this
// program's width (the test jvm.dll) recorded in its own view, and a newer
// one recorded only in the other width's view, which the launcher must not
// see: were it to read the wrong view, it would take the newer one.
class LauncherWidthTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& folder : {home(), home() + "\\bin", home() + "\\lib"}) {
            CreateDirectoryA(folder.c_str(), nullptr);
        }
        ASSERT_TRUE(copyFile(programFolder() + "\\launcher.exe", exe()));
        writeBinaryFile(home() + "\\lib\\app.jar", "");
        ASSERT_TRUE(runtime(ownJre()));
        ASSERT_TRUE(runtime(otherJre()));
        ASSERT_TRUE(setJavaHome(std::string(kJreKey) + "\\1.8.0_99", ownJre(), "JavaHome", kOwnView));
        ASSERT_TRUE(setJavaHome(std::string(kJreKey) + "\\1.8.0_401", otherJre(), "JavaHome", kOtherView));

        m_scriptPath = m_root / "jvm-script.txt";
        m_recordPath = m_root / "jvm-record.txt";
        SetEnvironmentVariableA("CASHVIGIL_TEST_JVM_SCRIPT", m_scriptPath.c_str());
        SetEnvironmentVariableA("JAVA_HOME", nullptr);
        SetEnvironmentVariableA("CASHVIGIL_LAUNCHER_REPORT", nullptr);
        script("");
    }
    void TearDown() override {
        deleteKeyTree("SOFTWARE\\JavaSoft", kOwnView);
        deleteKeyTree("SOFTWARE\\JavaSoft", kOtherView);
        SetEnvironmentVariableA("CASHVIGIL_TEST_JVM_SCRIPT", nullptr);
    }

    std::string home() const { return m_root / "App Folder"; }
    std::string exe() const { return home() + "\\bin\\launcher.exe"; }
    std::string ownJre() const { return m_root / "jre own width"; }
    std::string otherJre() const { return m_root / "jre other view"; }
    std::string jvmOf(const std::string& javaHome) const { return javaHome + "\\bin\\client\\jvm.dll"; }

    void lap(const std::string& content) const { writeBinaryFile(home() + "\\bin\\launcher.lap", content); }
    void script(const std::string& lines) const {
        writeBinaryFile(m_scriptPath, "record=" + m_recordPath + "\n" + lines);
    }
    std::vector<std::string> recorded(const std::string& key) const { return recordedValues(m_recordPath, key); }
    ChildProcess start(const std::string& arguments) const {
        return ChildProcess(quoted(exe()) + " " + arguments, m_root.path());
    }

    // A JRE tree with the test jvm.dll in bin\client and its dependency in bin.
    static bool runtime(const std::string& javaHome) {
        const std::string dlls = programFolder() + "\\win32-test-dlls\\";
        for (const std::string& folder : {javaHome, javaHome + "\\bin", javaHome + "\\bin\\client"}) {
            CreateDirectoryA(folder.c_str(), nullptr);
        }
        return copyFile(dlls + "cvtest_base.dll", javaHome + "\\bin\\cvtest_base.dll") &&
               copyFile(dlls + "jvm\\jvm.dll", javaHome + "\\bin\\client\\jvm.dll");
    }

    TemporaryFolder m_root;
    std::string m_scriptPath;
    std::string m_recordPath;
};

// The machine is what the product meets: a 64-bit Windows, on which the
// 32-bit program runs under WOW64 and its runtime's key sits below
// WOW6432Node; the program and the jvm.dll are of this test's width.
TEST_F(LauncherWidthTest, RunsOnA64BitWindowsWithProgramsOfItsOwnWidth) {
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_EQ(kIs32Bit, wow64 != FALSE) << "the tests expect a 64-bit Windows (a win64 Wine prefix)";
    const std::string ownKey = std::string(kJreKey) + "\\1.8.0_99";
    const std::string underWow6432Node = "SOFTWARE\\WOW6432Node\\JavaSoft\\Java Runtime Environment\\" +
                                         std::string(kIs32Bit ? "1.8.0_99" : "1.8.0_401");
    EXPECT_TRUE(keyExists(underWow6432Node, KEY_WOW64_64KEY));
    EXPECT_TRUE(keyExists(ownKey, 0));
    EXPECT_FALSE(keyExists(std::string(kJreKey) + "\\1.8.0_401", 0));
    EXPECT_EQ(kOwnMachine, peMachine(exe()));
    EXPECT_EQ(kOwnMachine, peMachine(jvmOf(ownJre())));
}

// The runtime of the launcher's own view is started through JNI (the entry
// point, the invocation and native interface tables: __stdcall on 32-bit
// x86) through to main, and the JVM is destroyed at the end; the newer
// runtime of the other view is not even looked at.
TEST_F(LauncherWidthTest, StartsTheRuntimeOfItsOwnViewThroughToMain) {
    lap("runova.main.class=com.example.Main\r\n"
        "runova.classpath.jars.dir=${SELF_HOME}\\lib\r\n"
        "-Dwidth=test\r\n"
        "runova.main.argument=configured\r\n");
    const ChildProcess launcher = start("first \"second word\"");
    ASSERT_TRUE(launcher.started());
    ASSERT_EQ(0, launcher.exitCode(kTimeoutMs));

    EXPECT_EQ(std::vector<std::string>{jvmOf(ownJre())}, recorded("module"));
    EXPECT_EQ(std::vector<std::string>{"1"}, recorded("created"));
    EXPECT_EQ((std::vector<std::string>{"-Dwidth=test", "-Djava.class.path=;" + home() + "\\lib\\app.jar"}),
              recorded("option"));
    // The main class, then String for the arguments' array.
    EXPECT_EQ((std::vector<std::string>{"com/example/Main", "java/lang/String"}), recorded("findClass"));
    EXPECT_EQ(std::vector<std::string>{"main([Ljava/lang/String;)V"}, recorded("method"));
    EXPECT_EQ((std::vector<std::string>{"first", "second word", "configured"}), recorded("argument"));
    EXPECT_EQ(std::vector<std::string>{"1"}, recorded("mainCalls"));
    EXPECT_EQ(std::vector<std::string>{"1"}, recorded("destroys"));
}

// The heap sizes reach the JVM as computed from the whole physical memory:
// a 32-bit process sees all of it (not capped at its own address space), and
// the upper limit caps it for the 32-bit JVM's address space.
TEST_F(LauncherWidthTest, HeapSizedFromThePhysicalMemoryReachesTheJvm) {
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    const std::uint64_t totalKb = memory.ullTotalPhys / 1024;
    ASSERT_GT(totalKb, 1048576u) << "the machine needs more than 1 GiB of memory";
    const std::uint64_t cappedTotal = totalKb > 2147483647u ? 2147483647u : totalKb;
    struct Case {
        const char* lines;
        std::vector<std::string> heapOptions;
    };
    const Case cases[] = {
        {"runova.memory.max.total.percent=100\r\n", {"-Xmx" + std::to_string(cappedTotal) + "k"}},
        {"runova.memory.max.total.percent=100\r\nrunova.memory.max.upper.limit=1048576\r\n",
         {"-Xmx1048576k"}},
        {"runova.memory.max.total.percent=50\r\nrunova.memory.max.upper.limit=1048576\r\n"
         "runova.memory.init.total.percent=5\r\nrunova.memory.init.upper.limit=262144\r\n"
         "runova.memory.init.lower.limit=262144\r\n",
         {"-Xms262144k", "-Xmx1048576k"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        DeleteFileA(m_recordPath.c_str());
        lap(std::string("runova.main.class=com.example.Main\r\n") + c.lines);
        const ChildProcess launcher = start("");
        ASSERT_TRUE(launcher.started());
        ASSERT_EQ(0, launcher.exitCode(kTimeoutMs));
        EXPECT_EQ(c.heapOptions, recorded("option"));
        EXPECT_EQ(std::vector<std::string>{"1"}, recorded("mainCalls"));
    }
}

// A failed start ends in one error box, read and pressed here, and exit code 1.
TEST_F(LauncherWidthTest, FailedStartsShowTheirErrorBox) {
    struct Case {
        const char* name;
        bool ownRuntime;
        const char* script;
        const char* text;
    };
    const Case cases[] = {
        {"the JVM is not created", true, "createResult=-1\n", "Error in Java launcher. Cannot create Java VM."},
        {"only the other view's runtime", false, "",
         "Error in Java launcher. No acceptable JVMs were found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.ownRuntime) deleteKeyTree("SOFTWARE\\JavaSoft", kOwnView);
        script(c.script);
        lap("runova.main.class=com.example.Main\r\nrunova.error.show.detail=yes\r\n");
        const ChildProcess launcher = start("");
        ASSERT_TRUE(launcher.started());
        if (ErrorBox::displayAvailable()) {
            const ErrorBox box = ErrorBox::pressOk(exe(), launcher);
            ASSERT_TRUE(box.found) << "no box";
            EXPECT_EQ(std::vector<std::string>{c.text}, box.texts);
            EXPECT_TRUE(box.hasIcon);
            EXPECT_EQ(std::vector<int>{IDOK}, box.buttonIds);
        }
        EXPECT_EQ(1, launcher.exitCode(kTimeoutMs));
    }
}

}  // namespace
}  // namespace launcher
