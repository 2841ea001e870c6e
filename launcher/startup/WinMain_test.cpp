// launcher.exe end to end: the real program in a folder with its .lap, a test
// jvm.dll (the scripted FakeJvm) in a runtime tree recorded in the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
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
constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
constexpr const char* kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";

// The program and its .lap in <root>\App Folder\bin, a jar in the home's lib
// folder, a native folder; a JRE at <root>\jre with the test jvm.dll in
// bin\client and its dependency in bin.
class LauncherExeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string built = programFolder();
        const std::string dlls = built + "\\win32-test-dlls\\";
        for (const std::string& folder :
             {home(), home() + "\\bin", home() + "\\lib", home() + "\\native", m_root / "jre",
              m_root / "jre\\bin", m_root / "jre\\bin\\client"}) {
            CreateDirectoryA(folder.c_str(), nullptr);
        }
        ASSERT_TRUE(copy(built + "\\launcher.exe", exe()));
        ASSERT_TRUE(copy(dlls + "jvm\\jvm.dll", m_root / "jre\\bin\\client\\jvm.dll"));
        ASSERT_TRUE(copy(dlls + "cvtest_base.dll", m_root / "jre\\bin\\cvtest_base.dll"));
        writeBinaryFile(home() + "\\lib\\app.jar", "");

        // The registry: the JRE, a newer version without a home, and a JDK
        // whose home holds no JVM.
        setHome(std::string(kJreKey) + "\\1.8.0_99", m_root / "jre");
        createKey(std::string(kJreKey) + "\\1.9.0_1");
        setHome(std::string(kJdkKey) + "\\1.8.0_120", m_root / "nothing here");

        m_scriptPath = m_root / "jvm-script.txt";
        m_recordPath = m_root / "jvm-record.txt";
        SetEnvironmentVariableA("CASHVIGIL_TEST_JVM_SCRIPT", m_scriptPath.c_str());
        // Only what a test sets: not the runtime or report of whoever runs the tests.
        SetEnvironmentVariableA("JAVA_HOME", nullptr);
        SetEnvironmentVariableA("CASHVIGIL_LAUNCHER_REPORT", nullptr);
        script("");
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Eclipse Adoptium");
        deleteOtherWidthTree("SOFTWARE\\JavaSoft");
        SetEnvironmentVariableA("CASHVIGIL_TEST_JVM_SCRIPT", nullptr);
        SetEnvironmentVariableA("JAVA_HOME", nullptr);
        SetEnvironmentVariableA("CASHVIGIL_LAUNCHER_REPORT", nullptr);
    }

    std::string home() const { return m_root / "App Folder"; }
    std::string exe() const { return home() + "\\bin\\launcher.exe"; }
    void lap(const std::string& content) const {
        writeBinaryFile(home() + "\\bin\\launcher.lap", content);
    }
    void script(const std::string& lines) const {
        writeBinaryFile(m_scriptPath, "record=" + m_recordPath + "\n" + lines);
    }

    // The recorded values of one key, in order.
    std::vector<std::string> recorded(const std::string& key) const { return recordedValues(m_recordPath, key); }

    ChildProcess start(const std::string& arguments) const {
        return ChildProcess(quoted(exe()) + " " + arguments, m_root.path());
    }

    // Runs a start that must fail: the box (under a display) shows exactly
    // this text captioned with the program's path; the exit code is 1.
    void expectFailure(const std::string& text) const {
        const ChildProcess launcher = start("");
        ASSERT_TRUE(launcher.started());
        if (ErrorBox::displayAvailable()) {
            const ErrorBox box = ErrorBox::pressOk(exe(), launcher);
            ASSERT_TRUE(box.found) << "no box for: " << text;
            EXPECT_EQ(std::vector<std::string>{text}, box.texts);
            EXPECT_TRUE(box.hasIcon);
        }
        EXPECT_EQ(1, launcher.exitCode(kTimeoutMs));
    }

    // A runtime home with the test jvm.dll in each kind folder below binDir
    // ("bin" for a JRE, "jre\\bin" for a JDK) and its dependency in binDir.
    static bool runtime(const std::string& javaHome, const std::string& binDir,
                        const std::vector<std::string>& kinds) {
        const std::string dlls = programFolder() + "\\win32-test-dlls\\";
        std::string folder = javaHome;
        CreateDirectoryA(folder.c_str(), nullptr);
        for (std::string::size_type start = 0; start <= binDir.size();) {
            const std::string::size_type end = std::min(binDir.find('\\', start), binDir.size());
            folder += "\\" + binDir.substr(start, end - start);
            CreateDirectoryA(folder.c_str(), nullptr);
            start = end + 1;
        }
        bool copied = copy(dlls + "cvtest_base.dll", folder + "\\cvtest_base.dll");
        for (const std::string& kind : kinds) {
            CreateDirectoryA((folder + "\\" + kind).c_str(), nullptr);
            copied = copied && copy(dlls + "jvm\\jvm.dll", folder + "\\" + kind + "\\jvm.dll");
        }
        return copied;
    }
    static bool copy(const std::string& from, const std::string& to) { return copyFile(from, to); }
    static void createKey(const std::string& path) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr);
        if (key != nullptr) RegCloseKey(key);
    }
    static void setHome(const std::string& path, const std::string& javaHome,
                        const char* valueName = "JavaHome", REGSAM view = 0) {
        ASSERT_TRUE(setJavaHome(path, javaHome, valueName, view)) << path;
    }
    // The registry view of the other width than this program's.
    static REGSAM otherView() { return sizeof(void*) == 4 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }
    static void deleteOtherWidthTree(const char* path) { deleteKeyTree(path, otherView()); }
    // A runtime of Java 9 or later: bin\server\jvm.dll, a release file,
    // javac.exe for a JDK.
    static bool modernRuntime(const std::string& javaHome, const std::string& version, bool jdk) {
        if (!runtime(javaHome, "bin", {"server"})) return false;
        writeBinaryFile(javaHome + "\\release", "IMPLEMENTOR=\"Test\"\r\nJAVA_VERSION=\"" + version + "\"\r\n");
        if (jdk) writeBinaryFile(javaHome + "\\bin\\javac.exe", "");
        return true;
    }
    // Starts the launcher, which must end with 0; returns the JVM library it loaded.
    std::string loadedJvm() {
        DeleteFileA(m_recordPath.c_str());
        const ChildProcess launcher = start("");
        EXPECT_TRUE(launcher.started());
        EXPECT_EQ(0, launcher.exitCode(kTimeoutMs));
        const std::vector<std::string> modules = recorded("module");
        return modules.size() == 1 ? modules[0] : "(" + std::to_string(modules.size()) + " modules)";
    }

    TemporaryFolder m_root;
    std::string m_scriptPath;
    std::string m_recordPath;
};

TEST_F(LauncherExeTest, StartsTheMainClassOnTheRegisteredJvm) {
    lap("runova.main.class=com.example.Main\r\n"
        "runova.classpath.jars.dir=${SELF_HOME}\\lib\r\n"
        "runova.library.path.dir=${SELF_HOME}\\native\r\n"
        "runova.memory.max.lower.limit=65536\r\n"
        "-Dapp.caller=${CALLER_DIR}\r\n"
        "-Xss1m\r\n"
        "runova.main.argument=configured\r\n");
    const ChildProcess launcher = start("one \"\" \"two words\"");
    ASSERT_TRUE(launcher.started());
    ASSERT_EQ(0, launcher.exitCode(kTimeoutMs));

    EXPECT_EQ(std::vector<std::string>{"1"}, recorded("created"));
    EXPECT_EQ(std::vector<std::string>{"10002"}, recorded("version"));
    EXPECT_EQ(std::vector<std::string>{"0"}, recorded("ignoreUnrecognized"));
    EXPECT_EQ((std::vector<std::string>{
                  "-Xss1m",
                  "-Dapp.caller=" + m_root.path(),
                  "-Xmx65536k",
                  "-Djava.class.path=;" + home() + "\\lib\\app.jar",
                  "-Djava.library.path=;" + home() + "\\native",
              }),
              recorded("option"));
    ASSERT_FALSE(recorded("findClass").empty());
    EXPECT_EQ("com/example/Main", recorded("findClass")[0]);
    EXPECT_EQ(std::vector<std::string>{"main([Ljava/lang/String;)V"}, recorded("method"));
    EXPECT_EQ((std::vector<std::string>{"one", "two words", "configured"}), recorded("argument"));
    EXPECT_EQ(std::vector<std::string>{"1"}, recorded("mainCalls"));
    EXPECT_EQ(std::vector<std::string>{"1"}, recorded("destroys"));
}

TEST_F(LauncherExeTest, SecondCopyEndsAtOnceWithoutABox) {
    lap("runova.main.class=com.example.Main\r\n");
    script("mainBlocks=1\n");
    const ChildProcess first = start("");
    ASSERT_TRUE(first.started());
    bool mainRunning = false;
    for (int attempt = 0; attempt < 600 && !mainRunning && first.running(); ++attempt) {
        mainRunning = GetFileAttributesA((m_recordPath + ".main").c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!mainRunning) Sleep(50);
    }
    ASSERT_TRUE(mainRunning) << "the first launcher never reached main";

    const ChildProcess second = start("");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(1, second.exitCode(kTimeoutMs));
    EXPECT_EQ(nullptr, FindWindowA("#32770", exe().c_str()));
    EXPECT_TRUE(first.running());
}  // the first launcher is ended with the test

TEST_F(LauncherExeTest, MissingConfigurationShowsTheDefaultText) {
    expectFailure("Error in Java launcher.");
}

// A Ctrl+Z byte in the .lap is a character like any other, not the end of
// the file: the lines after it apply (here a version limit no runtime meets).
TEST_F(LauncherExeTest, CtrlZInTheLapDoesNotEndIt) {
    lap("runova.error.default.text=Start failed.\r\nrunova.error.show.detail=yes\r\n"
        "runova.main.class=com.example.Main\r\n-Dnote=a\x1A" "b\r\nrunova.min.java.version=50\r\n");
    expectFailure("Start failed. No acceptable JVMs were found.");
}

TEST_F(LauncherExeTest, FailuresShowTheConfiguredTextAndTheirDetail) {
    const std::string errorLines =
        "runova.error.default.text=Start failed.\r\nrunova.error.show.detail=yes\r\n";

    lap(errorLines + "runova.main.class=com.example.Main\r\n");
    script("mainClass=missing\n");
    expectFailure("Start failed. Error occurred while attempting to find Java class com/example/Main");

    lap(errorLines + "runova.main.class=com.example.Main\r\nrunova.min.java.version=1.9\r\n");
    expectFailure("Start failed. No acceptable JVMs were found.");

    // A library that is no JVM: it lacks JNI_CreateJavaVM.
    CreateDirectoryA((m_root / "not a jvm").c_str(), nullptr);
    CreateDirectoryA((m_root / "not a jvm\\bin").c_str(), nullptr);
    CreateDirectoryA((m_root / "not a jvm\\bin\\client").c_str(), nullptr);
    ASSERT_TRUE(copy(programFolder() + "\\win32-test-dlls\\cvtest_base.dll",
                     m_root / "not a jvm\\bin\\client\\jvm.dll"));
    lap(errorLines + "runova.main.class=com.example.Main\r\nrunova.java.home.path=" +
        (m_root / "not a jvm") + "\r\n");
    // The library is named after the launch's message.
    expectFailure("Start failed. Error while launching program with JVM. " +
                  (m_root / "not a jvm\\bin\\client\\jvm.dll") + " exports no JNI_CreateJavaVM.");

    lap("runova.error.default.text=Start failed.\r\nrunova.main.class=com.example.Main\r\n");
    script("mainThrows=1\n");
    expectFailure("Start failed.");
}

// Registry records of several versions, bundles and kinds; each case names
// the jvm.dll the launcher must load, or none (the start must then fail).
TEST_F(LauncherExeTest, ChoosesAmongRegistryRecordsByVersionBundleAndKind) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string jdk8 = m_root / "jdk 1.8.0_40";
    const std::string jdk7 = m_root / "jdk 1.7.0_80";
    const std::string jre7 = m_root / "jre 1.7.0_80";
    const std::string jre6 = m_root / "jre 1.6.0_45";
    ASSERT_TRUE(runtime(jdk8, "jre\\bin", {"client", "server"}));
    ASSERT_TRUE(runtime(jdk7, "jre\\bin", {"client", "server"}));
    ASSERT_TRUE(runtime(jre7, "bin", {"client", "server"}));
    ASSERT_TRUE(runtime(jre6, "bin", {"client"}));
    setHome(std::string(kJdkKey) + "\\1.7.0_80", jdk7);
    setHome(std::string(kJdkKey) + "\\1.8.0_40", jdk8);
    createKey(std::string(kJdkKey) + "\\1.9.0_1");  // no JavaHome
    setHome(std::string(kJreKey) + "\\1.6.0_45", jre6);
    setHome(std::string(kJreKey) + "\\1.7.0_80", jre7);

    const struct {
        const char* settings;
        std::string chosen;  // empty: no acceptable JVM
    } cases[] = {
        // The newest version wins over the JRE's default rank and over a wish.
        {"", jdk8 + "\\jre\\bin\\client\\jvm.dll"},
        {"runova.java.bundle=prefer_jre\r\n", jdk8 + "\\jre\\bin\\client\\jvm.dll"},
        {"runova.bin.jvm.dir=server\r\n", jdk8 + "\\jre\\bin\\server\\jvm.dll"},
        // At an equal version a JRE outranks a JDK, and a client a server.
        {"runova.max.java.version=1.7.0_80\r\n", jre7 + "\\bin\\client\\jvm.dll"},
        {"runova.max.java.version=1.7.0_80\r\nrunova.java.bundle=prefer_sdk\r\n",
         jdk7 + "\\jre\\bin\\client\\jvm.dll"},
        {"runova.max.java.version=1.7.0_80\r\nrunova.java.bundle=require_sdk\r\n",
         jdk7 + "\\jre\\bin\\client\\jvm.dll"},
        {"runova.max.java.version=1.7.0_80\r\nrunova.bin.jvm.dir=prefer_server\r\n",
         jre7 + "\\bin\\server\\jvm.dll"},
        // A bundle preference weighs more than a kind preference.
        {"runova.max.java.version=1.7.0_80\r\nrunova.java.bundle=prefer_sdk\r\n"
         "runova.bin.jvm.dir=prefer_server\r\n",
         jdk7 + "\\jre\\bin\\server\\jvm.dll"},
        // Both limits are inclusive and compare the version part only.
        {"runova.min.java.version=1.6\r\nrunova.max.java.version=1.6.0_45\r\n",
         jre6 + "\\bin\\client\\jvm.dll"},
        {"runova.min.java.version=1.7.0_80\r\nrunova.max.java.version=1.7.0_80\r\n"
         "runova.bin.jvm.dir=require_server\r\nrunova.java.bundle=sdk\r\n",
         jdk7 + "\\jre\\bin\\server\\jvm.dll"},
        // Nothing left: a window above every version, one below every
        // version, and a required kind or bundle that no candidate in the
        // window has.
        {"runova.min.java.version=1.8.0_41\r\n", ""},
        {"runova.max.java.version=1.6\r\n", ""},
        {"runova.max.java.version=1.6.0_45\r\nrunova.bin.jvm.dir=server\r\n", ""},
        {"runova.max.java.version=1.6.0_45\r\nrunova.java.bundle=require_sdk\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        lap("runova.main.class=com.example.Main\r\nrunova.error.show.detail=yes\r\n" +
            std::string(c.settings));
        DeleteFileA(m_recordPath.c_str());
        if (c.chosen.empty()) {
            expectFailure("Error in Java launcher. No acceptable JVMs were found.");
            EXPECT_TRUE(recorded("module").empty());
            continue;
        }
        const ChildProcess launcher = start("");
        ASSERT_TRUE(launcher.started());
        EXPECT_EQ(0, launcher.exitCode(kTimeoutMs));
        EXPECT_EQ(std::vector<std::string>{c.chosen}, recorded("module"));
    }
}

// ---- Runtimes of today ----------------------------------------------------------

TEST_F(LauncherExeTest, OnlyAJavaSoftKeyOfToday) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string jdk = m_root / "jdk-17.0.9";
    ASSERT_TRUE(modernRuntime(jdk, "17.0.9", true));
    setHome("SOFTWARE\\JavaSoft\\JDK\\17", jdk);
    lap("runova.main.class=com.example.Main\r\nrunova.error.show.detail=yes\r\n");
    EXPECT_EQ(jdk + "\\bin\\server\\jvm.dll", loadedJvm());
}

// Runtimes that outrank a good one but cannot start it: an ARM64 jvm.dll
// (Windows on ARM lists x64 and ARM64 runtimes in the same 64-bit view)
// and a damaged one. Each is passed over with its reason; the good one
// starts.
TEST_F(LauncherExeTest, RuntimesThatCannotLoadArePassedOverForAGoodOne) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string good = m_root / "jdk-17";
    ASSERT_TRUE(modernRuntime(good, "17.0.15", true));
    setHome("SOFTWARE\\JavaSoft\\JDK\\17", good);
    // The test jvm.dll with its PE Machine field made ARM64's.
    const std::string arm64 = m_root / "jdk-25-arm64";
    ASSERT_TRUE(modernRuntime(arm64, "25.0.1", true));
    std::string image = readBinaryFile(arm64 + "\\bin\\server\\jvm.dll");
    ASSERT_GT(image.size(), 0x40u);
    const std::uint32_t peOffset = static_cast<unsigned char>(image[0x3C]) |
                                   static_cast<unsigned char>(image[0x3D]) << 8;
    ASSERT_GT(image.size(), peOffset + 6u);
    image[peOffset + 4] = static_cast<char>(0x64);
    image[peOffset + 5] = static_cast<char>(0xAA);
    writeBinaryFile(arm64 + "\\bin\\server\\jvm.dll", image);
    setHome("SOFTWARE\\JavaSoft\\JDK\\25", arm64);
    const std::string damaged = m_root / "jdk-21";
    ASSERT_TRUE(modernRuntime(damaged, "21.0.2", true));
    writeBinaryFile(damaged + "\\bin\\server\\jvm.dll", "MZ, but nothing more");
    setHome("SOFTWARE\\JavaSoft\\JDK\\21", damaged);

    const std::string report = m_root / "report.txt";
    SetEnvironmentVariableA("CASHVIGIL_LAUNCHER_REPORT", report.c_str());
    lap("runova.main.class=com.example.Main\r\nrunova.error.show.detail=yes\r\n");
    EXPECT_EQ(good + "\\bin\\server\\jvm.dll", loadedJvm());
    const std::string text = readBinaryFile(report);
    // The 32-bit launcher sees a library of the other width.
    const std::string reason = sizeof(void*) == 8 ? "a JVM library for arm64, which this x86-64 launcher cannot load"
                                                  : "a 64-bit JVM library, which this 32-bit launcher cannot load";
    EXPECT_NE(std::string::npos, text.find(reason)) << text;
    EXPECT_NE(std::string::npos, text.find("did not load: " + damaged + "\\bin\\server\\jvm.dll: ")) << text;
}

TEST_F(LauncherExeTest, OnlyAVendorKey) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string jdk = m_root / "Eclipse Adoptium\\jdk-17.0.9.9-hotspot";
    CreateDirectoryA((m_root / "Eclipse Adoptium").c_str(), nullptr);
    ASSERT_TRUE(modernRuntime(jdk, "17.0.9", true));
    setHome("SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", jdk + "\\", "Path");
    lap("runova.main.class=com.example.Main\r\nrunova.error.show.detail=yes\r\n");
    EXPECT_EQ(jdk + "\\bin\\server\\jvm.dll", loadedJvm());
}

TEST_F(LauncherExeTest, OnlyJavaHome) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string jdk = m_root / "portable jdk";
    ASSERT_TRUE(modernRuntime(jdk, "21.0.1", true));
    SetEnvironmentVariableA("JAVA_HOME", jdk.c_str());
    lap("runova.main.class=com.example.Main\r\nrunova.error.show.detail=yes\r\n-Dhome=${FOUND_JAVA_HOME}\r\n");
    EXPECT_EQ(jdk + "\\bin\\server\\jvm.dll", loadedJvm());
    EXPECT_EQ(std::vector<std::string>{"-Dhome=" + jdk}, recorded("option"));
}

// A machine set up long ago and then given a JDK 17: it keeps starting on
// its Java 8 JRE unless the .lap ranks all sources together.
TEST_F(LauncherExeTest, Java8JreAndJdk17) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string jre8 = m_root / "jre1.8.0_401";
    ASSERT_TRUE(runtime(jre8, "bin", {"client", "server"}));
    setHome(std::string(kJreKey) + "\\1.8.0_401", jre8);
    const std::string jdk17 = m_root / "jdk-17.0.9";
    ASSERT_TRUE(modernRuntime(jdk17, "17.0.9", true));
    setHome("SOFTWARE\\JavaSoft\\JDK\\17", jdk17);

    lap("runova.main.class=com.example.Main\r\n");
    EXPECT_EQ(jre8 + "\\bin\\client\\jvm.dll", loadedJvm());
    lap("runova.main.class=com.example.Main\r\nrunova.java.rank.all.sources=yes\r\n");
    EXPECT_EQ(jdk17 + "\\bin\\server\\jvm.dll", loadedJvm());
    // The JDK 17 also when the Java 8 JRE is out of the version window.
    lap("runova.main.class=com.example.Main\r\nrunova.min.java.version=11\r\n");
    EXPECT_EQ(jdk17 + "\\bin\\server\\jvm.dll", loadedJvm());
}

TEST_F(LauncherExeTest, ReportListsEveryCandidateAndWhyItWasRejected) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string jre8 = m_root / "jre1.8.0_401";
    ASSERT_TRUE(runtime(jre8, "bin", {"client"}));
    setHome(std::string(kJreKey) + "\\1.8.0_401", jre8);
    setHome(std::string(kJdkKey) + "\\1.8.0_401", m_root / "jdk without a jvm");
    const std::string jre11 = m_root / "jre-11";
    ASSERT_TRUE(modernRuntime(jre11, "11.0.21", false));
    setHome("SOFTWARE\\JavaSoft\\JRE\\11", jre11);
    const std::string jdk17 = m_root / "jdk-17.0.9";
    ASSERT_TRUE(modernRuntime(jdk17, "17.0.9", true));
    setHome("SOFTWARE\\JavaSoft\\JDK\\17", jdk17);
    const std::string report = m_root / "report.txt";
    SetEnvironmentVariableA("CASHVIGIL_LAUNCHER_REPORT", report.c_str());

    lap("runova.main.class=com.example.Main\r\nrunova.min.java.version=11\r\nrunova.java.bundle=require_sdk\r\n");
    EXPECT_EQ(jdk17 + "\\bin\\server\\jvm.dll", loadedJvm());
    const std::string text = readBinaryFile(report);
    for (const std::string& line : std::vector<std::string>{
             "==== JVM selection of " + exe() + " (process ",
             "wishes: runova.jvm.path=(none), runova.java.home.path=(none), runova.java.bundle=require_sdk, "
             "runova.bin.jvm.dir=(none), runova.min.java.version=11, runova.max.java.version=(none), "
             "runova.java.rank.all.sources=no\r\n",
             "candidate: registry HKLM\\SOFTWARE\\JavaSoft\\Java Development Kit; home " + (m_root / "jdk without a jvm") +
                 "; version 1.8.0_401; JDK; JVM " + (m_root / "jdk without a jvm") + "\\jre\\bin\\client\\jvm.dll missing, " +
                 (m_root / "jdk without a jvm") + "\\jre\\bin\\server\\jvm.dll missing; not acceptable: no JVM library\r\n",
             "candidate: registry HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment; home " + jre8 +
                 "; version 1.8.0_401; JRE; client JVM " + jre8 + "\\bin\\client\\jvm.dll exists; key " +
                 "001.008.000.401.B0.D2.; not acceptable: version below runova.min.java.version=11; a JRE, but "
                 "runova.java.bundle=require_sdk\r\n",
             std::string("no acceptable JVM so far: now the sources of today\r\n"),
             "candidate: registry HKLM\\SOFTWARE\\JavaSoft\\JRE; home " + jre11 + "; version 11.0.21; JRE; server JVM " +
                 jre11 + "\\bin\\server\\jvm.dll exists; key 011.000.021.000.B0.D1.; not acceptable: a JRE, but "
                 "runova.java.bundle=require_sdk\r\n",
             "candidate: registry HKLM\\SOFTWARE\\JavaSoft\\JDK; home " + jdk17 + "; version 17.0.9; JDK; server JVM " +
                 jdk17 + "\\bin\\server\\jvm.dll exists; key 017.000.009.000.B3.D1.; acceptable\r\n",
             "chosen: " + jdk17 + "\\bin\\server\\jvm.dll (home " + jdk17 + ", version 17.0.9, key 017.000.009.000.B3.D1.)\r\n",
         }) {
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\nin:\n" << text;
    }
}

// The launcher of one width cannot load runtimes of the other; the report
// names those that the other width's registry view lists.
TEST_F(LauncherExeTest, ReportNamesRuntimesOfTheOtherWidth) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    const std::string other = m_root / "jdk of the other width";
    ASSERT_TRUE(modernRuntime(other, "17.0.9", true));
    setHome("SOFTWARE\\JavaSoft\\JDK\\17", other, "JavaHome", otherView());
    const std::string report = m_root / "report.txt";
    SetEnvironmentVariableA("CASHVIGIL_LAUNCHER_REPORT", report.c_str());
    lap("runova.main.class=com.example.Main\r\nrunova.error.show.detail=yes\r\n");
    expectFailure("Error in Java launcher. No acceptable JVMs were found.");
    const std::string bits = std::to_string(sizeof(void*) * 8);
    const std::string otherBits = sizeof(void*) == 4 ? "64" : "32";
    EXPECT_NE(std::string::npos,
              readBinaryFile(report).find("note: the registry's " + otherBits + "-bit view lists " + otherBits +
                                          "-bit runtimes, which this " + bits + "-bit launcher cannot load; use the " +
                                          otherBits + "-bit launcher.exe, or install a " + bits + "-bit runtime:\r\n  " +
                                          other + " (version 17.0.9, registry HKLM\\SOFTWARE\\JavaSoft\\JDK (the "
                                          "other width's view))\r\nnone chosen: No acceptable JVMs were found.\r\n"))
        << readBinaryFile(report);
}

// Two lines per start, appended in text mode (CRLF), with the chosen
// record's and the settings' debug texts.
TEST_F(LauncherExeTest, DebugFileGetsTwoLinesPerStart) {
    lap("runova.main.class=com.example.Main\r\n"
        "runova.debug.file=debug.txt\r\n"
        "runova.classpath.jars.dir=${SELF_HOME}\\lib\r\n"
        "runova.library.path.dir=${SELF_HOME}\\native\r\n"
        "-Xss1m\r\n"
        "runova.memory.max.lower.limit=65536\r\n");
    const std::string jre = m_root / "jre";
    const std::string expected =
        "The chosen JVM: m_jvmPath=" + jre + "\\bin\\client\\jvm.dll,m_javaBundle=jre"
        ",m_binJvmDir=client,m_comparableVersion=001.008.000.099.B2.D2.,m_javaHomePath=" + jre +
        ",m_version=1.8.0_99,m_jrePath=" + jre + "\\bin\\,m_acceptable=true\r\n"
        "The properties chosen: m_fullPathAndNameOfExe=" + exe() + ",m_selfHomePath=" + home() +
        ",m_customJavaHomePath=,m_customBinJvmDir=,m_mainClass=com.example.Main"
        ",m_customJvmPath=,m_minJavaVersion=,m_maxJavaVersion=,m_trapConsoleCtrl="
        ",m_jarsInClasspath=;" + home() + "\\lib\\app.jar,m_libraryPath=;" + home() +
        "\\native,m_debugFile=debug.txt,m_callerDir=" + m_root.path() +
        ",m_javaSystemProperties[0]=-Xss1m,m_javaSystemProperties[1]=-Xmx65536k"
        ",m_commandLineArguments[0]=one,m_commandLineArguments[1]=,m_commandLineArguments[2]=two"
        "\r\n";
    for (int run = 1; run <= 2; ++run) {
        const ChildProcess launcher = start("one \"\" two");
        ASSERT_TRUE(launcher.started());
        ASSERT_EQ(0, launcher.exitCode(kTimeoutMs));
    }
    EXPECT_EQ(expected + expected, readBinaryFile(home() + "\\debug.txt"));
}

// The process-id option comes from an own key, applied before the file's
// option lines; the heap options follow every option of the file and precede
// the added class path.
TEST_F(LauncherExeTest, ProcessIdAndHeapOptionsInOrder) {
    lap("runova.main.class=com.example.Main\r\n"
        "-Dfirst=1\r\n"
        "runova.sysprop.process.id=yes\r\n"
        "runova.memory.max.lower.limit=65536\r\n"
        "runova.memory.max.upper.limit=32768\r\n"
        "runova.memory.init.lower.limit=16384\r\n"
        "runova.classpath.jars.dir=${SELF_HOME}\\lib\r\n"
        "-Dlast=2\r\n"
        "runova.sysprop.process.id=no\r\n");
    const ChildProcess launcher = start("");
    ASSERT_TRUE(launcher.started());
    ASSERT_EQ(0, launcher.exitCode(kTimeoutMs));
    EXPECT_EQ((std::vector<std::string>{
                  "-Dprocess.id=" + std::to_string(launcher.processId()),
                  "-Dfirst=1",
                  "-Dlast=2",
                  "-Xms16384k",
                  "-Xmx32768k",
                  "-Djava.class.path=;" + home() + "\\lib\\app.jar",
              }),
              recorded("option"));
}

// Wine takes the ANSI code page from the locale; the test is run a second
// time under LC_ALL=ru_RU.UTF-8, which gives code page 1251.
TEST_F(LauncherExeTest, CyrillicHomeAndArgumentsUnderACyrillicCodePage) {
    if (GetACP() != 1251) GTEST_SKIP() << "needs the ANSI code page 1251, not " << GetACP();
    const std::string cyrillicHome = m_root / "\xCF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xE5";
    for (const std::string& folder : {cyrillicHome, cyrillicHome + "\\bin", cyrillicHome + "\\lib"}) {
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    }
    const std::string cyrillicExe = cyrillicHome + "\\bin\\launcher.exe";
    ASSERT_TRUE(copy(exe(), cyrillicExe));
    writeBinaryFile(cyrillicHome + "\\lib\\app.jar", "");
    writeBinaryFile(cyrillicHome + "\\bin\\launcher.lap",
                    "runova.main.class=com.example.Main\r\n"
                    "runova.classpath.jars.dir=${SELF_HOME}\\lib\r\n"
                    "runova.main.argument=\xE4\xE0\r\n");

    const ChildProcess launcher(quoted(cyrillicExe) + " \xEF\xF0\xE8\xE2\xE5\xF2", m_root.path());
    ASSERT_TRUE(launcher.started());
    ASSERT_EQ(0, launcher.exitCode(kTimeoutMs));
    EXPECT_EQ(std::vector<std::string>{"-Djava.class.path=;" + cyrillicHome + "\\lib\\app.jar"},
              recorded("option"));
    // Java receives the same characters: the arguments as UTF-8 here.
    EXPECT_EQ((std::vector<std::string>{"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                        "\xD0\xB4\xD0\xB0"}),
              recorded("argument"));
}

}  // namespace
}  // namespace launcher
