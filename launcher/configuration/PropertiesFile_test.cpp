#include "configuration/PropertiesFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "configuration/Properties.h"
#include "jvm/JVMRecord.h"
#include "platform/PlatformWrapper.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"
#include "startup/LauncherError.h"

namespace launcher {
namespace {

using Entries = std::vector<std::pair<std::int32_t, std::string>>;

Entries readAll(const std::string& content) {
    std::istringstream stream(content);
    std::vector<PropertyFileEntry> entries;
    PropertiesFile::readEntries(stream, entries);
    Entries result;
    for (const PropertyFileEntry& entry : entries) result.emplace_back(entry.m_lineNumber, entry.m_text);
    return result;
}

TEST(PropertiesFileReadTest, LogicalLines) {
    struct Case {
        const char* name;
        std::string content;
        Entries entries;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"blank and comment lines only", "\n  \n\t# remark\n#runova.main.class=x\n", {}},
        {"trimmed, numbered by physical line", "\n a = b \t\n\n c\n", {{2, "a = b"}, {4, "c"}}},
        {"no final line end", "a\nb", {{1, "a"}, {2, "b"}}},
        {"hash inside a value", "runova.main.class=a#b\n", {{1, "runova.main.class=a#b"}}},
        {"continuation over a comment", "-Dx=1 ^\n# remark\n2\n", {{1, "-Dx=12"}}},
        {"continuation joins without blanks", "ab \t^\n  c ^ \n d\ne\n", {{1, "abcd"}, {4, "e"}}},
        {"caret inside a line is ordinary", "a^b\n", {{1, "a^b"}}},
        {"continued last line with line end", "a\nb ^\n", {{1, "a"}, {2, "b"}}},
        {"continued last line, blanks after", "b ^\n\n# x\n  \n", {{1, "b"}}},
        {"a lone caret continues", "^\nx\n", {{1, "x"}}},
        {"carriage return is not a blank", "a\r\n", {{1, "a\r"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(c.content), c.entries) << c.name;
}

TEST(PropertiesFileReadTest, LongestLineIsAcceptedAndLongerOnesAreRejected) {
    const std::string longest(PropertiesFile::kMaxLineLength, 'x');
    EXPECT_EQ(readAll(longest + "\n"), (Entries{{1, longest}}));
    EXPECT_EQ(readAll(longest), (Entries{{1, longest}}));
    // Without a handler installed a rejection would abort; readEntries itself
    // only raises, the load turns it into the message (see below).
    std::istringstream tooLong(longest + "y\n");
    std::vector<PropertyFileEntry> entries;
    EXPECT_THROW(PropertiesFile::readEntries(tooLong, entries), LauncherError);
    std::istringstream binary(std::string("a\0b\n", 4));
    EXPECT_THROW(PropertiesFile::readEntries(binary, entries), LauncherError);
}

TEST(PropertiesFileNameTest, ExeExtensionIsReplacedOtherwiseAppended) {
    struct Case {
        const char* exe;
        const char* lap;
    };
    const Case cases[] = {
        {"C:\\App\\Start.exe", "C:\\App\\Start.lap"},   {"C:\\App\\Start.EXE", "C:\\App\\Start.lap"},
        {"C:\\App\\Start.eXe", "C:\\App\\Start.lap"},   {"C:\\App\\Start", "C:\\App\\Start.lap"},
        {"C:\\My.App\\Start", "C:\\My.App\\Start.lap"}, {"C:\\App\\Start.com", "C:\\App\\Start.com.lap"},
        {".exe", ".exe.lap"},                           {"", ".lap"},
        {"C:\\App\\a.exe.exe", "C:\\App\\a.exe.lap"},
    };
    FakePlatform platform;
    for (const Case& c : cases) {
        Properties properties;
        properties.m_fullPathAndNameOfExe = c.exe;
        PropertiesFile file(properties, platform);
        EXPECT_EQ(file.getConfigurationFileName(), c.lap) << c.exe;
    }
}

// Sees what the settings record holds when JVM selection starts: selection
// first opens the registry's JDK key.
class SelectionSpy : public PlatformWrapper {
public:
    SelectionSpy(Platform& target, const Properties& watched) : PlatformWrapper(target), m_watched(watched) {}

    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override {
        if (path == "SOFTWARE\\JavaSoft\\Java Development Kit") {
            ++m_selections;
            m_seen = m_watched;
        }
        return PlatformWrapper::openLocalMachineKey(path, view);
    }

    int m_selections = 0;
    Properties m_seen;

private:
    const Properties& m_watched;
};

// A machine with the launcher in C:\App\bin, its configuration beside it, a
// JRE (client and server) and a JDK of the same version recorded in the
// registry, the JRE's home at T:\Java, and a spy on JVM selection.
class ConfigurationTest : public ::testing::Test {
protected:
    static constexpr const char* kExe = "C:\\App\\bin\\launcher.exe";
    static constexpr const char* kLap = "C:\\App\\bin\\launcher.lap";
    static constexpr const char* kJvm = "T:\\Java\\bin\\client\\jvm.dll";

    ConfigurationTest() {
        platform.setExecutablePath(kExe);
        platform.addFolder("C:\\App\\bin");
        platform.setCurrentDirectory("C:\\App");
        platform.setRegistryString("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0_16", "JavaHome",
                                   "T:\\Java");
        platform.addFile(kJvm);
        platform.addFile("T:\\Java\\bin\\server\\jvm.dll");
        platform.setRegistryString("SOFTWARE\\JavaSoft\\Java Development Kit\\1.6.0_16", "JavaHome",
                                   "T:\\JDK");
        platform.addFile("T:\\JDK\\jre\\bin\\client\\jvm.dll");
        properties.setFullPathAndNameOfExe(kExe, '\\');
    }

    void load(const std::string& content) { load(spy, content); }

    void load(Platform& through, const std::string& content) {
        platform.addFile(kLap, content);
        properties.load(through);
    }

    // Loads a configuration that must fail; returns the box text.
    std::string failingLoad(Platform& through, const std::string& content) {
        try {
            load(through, content);
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(exit.exitCode, 1);
            EXPECT_EQ(platform.errorBoxes().size(), 1u);
            EXPECT_EQ(platform.errorBoxes().back().caption, kExe);
            return platform.errorBoxes().back().text;
        }
        ADD_FAILURE() << "the load did not fail";
        return std::string();
    }
    std::string failingLoad(const std::string& content) { return failingLoad(spy, content); }

    FakePlatform platform;
    ScopedErrorReporter reporter{platform};
    Properties properties;
    SelectionSpy spy{platform, properties};
};

TEST_F(ConfigurationTest, WindowsLineEndsGiveTheSameEntries) {
    load("-Da=1\r\n# c\r\n-Db=2 ^\r\n3\r\nrunova.main.class = x.Y\r\n");
    EXPECT_EQ(properties.m_javaSystemProperties, (std::vector<std::string>{"-Da=1", "-Db=23"}));
    EXPECT_EQ(properties.m_mainClass, "x.Y");
}

TEST_F(ConfigurationTest, SixPassesAroundJvmSelection) {
    platform.setEnvironmentVariable("TRICKY", "${FOUND_JAVA_HOME}");
    load("-Dlate=${FOUND_JAVA_HOME}\n"                  // pass 6
         "-Dvar=${SELF_HOME}\n"                         // pass 4
         "-Dplain=1\n"                                  // pass 3
         "runova.main.class=${SELF_HOME}\n"             // pass 2
         "runova.main.class=plain.Main\n"               // pass 1
         "runova.debug.file=${FOUND_JAVA_HOME}\\d.txt\n"  // pass 5
         "runova.sysprop.process.id=${FOUND_JAVA_HOME}\n" // pass 5: "T:\Java" reads as true
         "-Dtricky=${env.TRICKY}\n"                     // pass 4, applied once
         "-Dopen=${SELF_HOME\n"                         // pass 3, unchanged
         "runova.max.java.version=1.6${x\n");            // pass 1, unchanged
    EXPECT_EQ(spy.m_selections, 1);
    EXPECT_EQ(spy.m_seen.m_mainClass, "C:\\App");
    EXPECT_EQ(spy.m_seen.m_debugFile, "");
    EXPECT_EQ(spy.m_seen.m_javaSystemProperties,
              (std::vector<std::string>{"-Dplain=1", "-Dopen=${SELF_HOME", "-Dvar=C:\\App",
                                        "-Dtricky=${FOUND_JAVA_HOME}"}));
    ASSERT_NE(properties.m_foundJvm, nullptr);
    EXPECT_EQ(properties.m_foundJvm->m_jvmPath, kJvm);
    EXPECT_EQ(properties.m_mainClass, "C:\\App");
    EXPECT_EQ(properties.m_debugFile, "T:\\Java\\d.txt");
    EXPECT_EQ(properties.m_maxJavaVersion, "1.6${x");
    EXPECT_EQ(properties.m_javaSystemProperties,
              (std::vector<std::string>{"-Dplain=1", "-Dopen=${SELF_HOME", "-Dvar=C:\\App",
                                        "-Dtricky=${FOUND_JAVA_HOME}", "-Dprocess.id=4242",
                                        "-Dlate=T:\\Java"}));
}

TEST_F(ConfigurationTest, EmptyFileRunsSelectionOnTheDefaults) {
    load("# nothing\n\n");
    EXPECT_EQ(spy.m_selections, 1);
    ASSERT_NE(properties.m_foundJvm, nullptr);
    EXPECT_EQ(properties.m_foundJvm->m_javaHomePath, "T:\\Java");
    EXPECT_TRUE(properties.m_javaSystemProperties.empty());
}

TEST_F(ConfigurationTest, OwnKeys) {
    platform.addFile("C:\\Java\\Bin\\Client\\JVM.dll");
    platform.addFile("C:\\Java\\JRE6\\bin\\client\\jvm.dll");
    using Field = std::string Properties::*;
    struct Case {
        const char* line;
        Field field;
        const char* value;
    };
    const Case cases[] = {
        {"runova.main.class=com.example.Main", &Properties::m_mainClass, "com.example.Main"},
        {"runova.main.class \t= a =b= c ", &Properties::m_mainClass, "a =b= c"},
        {"runova.main.class", &Properties::m_mainClass, ""},
        {"runova.main.class=a#b", &Properties::m_mainClass, "a#b"},
        {"Runova.main.class=x", &Properties::m_mainClass, ""},
        {"runova.main.classes=x", &Properties::m_mainClass, ""},
        {"runova.java.bundle=JRE", &Properties::m_customJavaBundle, "require_jre"},
        {"runova.java.bundle=sdk", &Properties::m_customJavaBundle, "require_sdk"},
        {"runova.java.bundle=Prefer_SDK", &Properties::m_customJavaBundle, "prefer_sdk"},
        {"runova.java.bundle=REQUIRE_JRE", &Properties::m_customJavaBundle, "require_jre"},
        {"runova.java.bundle=", &Properties::m_customJavaBundle, ""},
        {"runova.java.bundle=Bogus", &Properties::m_customJavaBundle, "bogus"},  // selection rejects it
        {"runova.bin.jvm.dir=Server", &Properties::m_customBinJvmDir, "require_server"},
        {"runova.bin.jvm.dir=client", &Properties::m_customBinJvmDir, "require_client"},
        {"runova.bin.jvm.dir=Prefer_Client", &Properties::m_customBinJvmDir, "prefer_client"},
        {"runova.bin.jvm.dir=prefer_sever", &Properties::m_customBinJvmDir, "prefer_sever"},
        {"runova.jvm.path=C:\\Java\\Bin\\Client\\JVM.dll", &Properties::m_customJvmPath,
         "c:\\java\\bin\\client\\jvm.dll"},
        {"runova.jvm.path=C:\\Java\\bin\\server\\jvm.dll", &Properties::m_customJvmPath, ""},
        {"runova.java.home.path=c:\\java\\JRE6", &Properties::m_customJavaHomePath, "c:\\java\\JRE6"},
        {"runova.java.home.path=C:\\Java\\jre7", &Properties::m_customJavaHomePath, ""},
        {"runova.min.java.version=1.6", &Properties::m_minJavaVersion, "1.6"},
        {"runova.max.java.version= 1.6.0_16 ", &Properties::m_maxJavaVersion, "1.6.0_16"},
        {"runova.trap.console.ctrl=Yes", &Properties::m_trapConsoleCtrl, "Yes"},
        {"runova.debug.file=debug.txt", &Properties::m_debugFile, "debug.txt"},
        {"runova.error.default.text=Oops", &Properties::m_errorDefaultText, "Oops"},
        {"runova.java.rank.all.sources=Yes", &Properties::m_rankAllSources, "Yes"},
    };
    for (const Case& c : cases) {
        properties = Properties();
        properties.setFullPathAndNameOfExe(kExe, '\\');
        // A wish word outside the accepted ones is stored; ranking the
        // registry's JRE then ends the start.
        const std::string value = c.value;
        const bool badWish = value == "bogus" || value == "prefer_sever";
        try {
            load(std::string(c.line) + "\n");
            EXPECT_FALSE(badWish) << c.line;
        } catch (const ProcessExit&) {
            EXPECT_TRUE(badWish) << c.line;
        }
        EXPECT_EQ(properties.*(c.field), c.value) << c.line;
        EXPECT_TRUE(properties.m_javaSystemProperties.empty()) << c.line;
    }
}

TEST_F(ConfigurationTest, SingleValuedKeyKeepsTheValueAppliedLast) {
    load("runova.main.class=first.Main\nrunova.main.class=second.Main\n");
    EXPECT_EQ(properties.m_mainClass, "second.Main");
    properties = Properties();
    properties.setFullPathAndNameOfExe(kExe, '\\');
    // The earlier line holds a reference, so it is applied after the later one.
    load("runova.main.class=${SELF_HOME}.Main\nrunova.main.class=second.Main\n");
    EXPECT_EQ(properties.m_mainClass, "C:\\App.Main");
}

TEST_F(ConfigurationTest, PlainPairsAndOptionLines) {
    load("java.awt.headless=true\n"
         "-Dx = a b \n"
         "-Xmx64m\n"
         "  -verbose:gc  \n");
    EXPECT_EQ(properties.m_javaSystemProperties, (std::vector<std::string>{"-Dx = a b", "-Xmx64m", "-verbose:gc"}));
}

TEST_F(ConfigurationTest, JarFoldersAndLibraryFolders) {
    platform.addFile("C:\\App\\lib\\a.jar");
    platform.addFile("C:\\App\\lib\\b.JAR");
    platform.addFolder("C:\\App\\lib\\c.jar");
    platform.addFile("C:\\App\\ext\\z.jar");
    load("runova.classpath.jars.dir=${SELF_HOME}\\lib\n"
         "runova.classpath.jars.dir=ext\n"
         "runova.classpath.jars.dir=\n"
         "runova.classpath.jars.dir=missing\n"
         "runova.library.path.dir=native\n"
         "runova.library.path.dir=${SELF_HOME}\\dll\n");
    // Own lines without variables come first (pass 1), then those with them.
    EXPECT_EQ(properties.m_jarsInClasspath, ";ext\\z.jar;C:\\App\\lib\\a.jar;C:\\App\\lib\\b.JAR");
    EXPECT_EQ(properties.m_libraryPath, ";native;C:\\App\\dll");
}

TEST_F(ConfigurationTest, MainArgumentsByLine) {
    properties.m_commandLineArgumentCount = 2;
    properties.setCommandLineArgument("one", 0);
    properties.setCommandLineArgument("two", 1);
    load("# 1\n"
         "\n"
         "runova.main.argument = ${SELF_HOME} \n"  // line 3, applied after line 7
         "runova.main.argument=\n"
         "\n"
         "\n"
         "runova.main.argument=last one\n");
    EXPECT_EQ(properties.getJavaMainArguments(), (std::vector<std::string>{"one", "two", "C:\\App", "last one"}));
}

TEST_F(ConfigurationTest, ProcessIdOption) {
    platform.setProcessId(1234);
    load("runova.sysprop.process.id=no\n-Da\nrunova.sysprop.process.id= yes\n");
    EXPECT_EQ(properties.m_javaSystemProperties, (std::vector<std::string>{"-Dprocess.id=1234", "-Da"}));
}

TEST_F(ConfigurationTest, HeapOptionsFromPercentagesComeLast) {
    struct Case {
        const char* lines;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"", {"-Dx"}},
        {"runova.memory.max.total.percent=50\n", {"-Dx", "-Xmx1048576k"}},
        {"runova.memory.max.available.percent=50%\n", {"-Dx", "-Xmx262144k"}},
        {"runova.memory.max.available.percent=50\nrunova.memory.max.total.percent=25\n", {"-Dx", "-Xmx524288k"}},
        {"runova.memory.max.total.percent=25\nrunova.memory.max.available.percent=100\n", {"-Dx", "-Xmx524288k"}},
        {"runova.memory.init.total.percent=12.5\n", {"-Dx", "-Xms262144k"}},
        {"runova.memory.init.available.percent=150\n", {"-Dx", "-Xms524288k"}},
        {"runova.memory.max.total.percent=-5\n", {"-Dx"}},
        {"runova.memory.max.total.percent=abc\n", {"-Dx"}},
        {"runova.memory.max.lower.limit=65536\n", {"-Dx", "-Xmx65536k"}},
        {"runova.memory.max.total.percent=50\nrunova.memory.max.upper.limit=1000\n", {"-Dx", "-Xmx1000k"}},
        {"runova.memory.max.total.percent=50\nrunova.memory.max.upper.limit=0\n", {"-Dx"}},
        {"runova.memory.max.lower.limit=9000\nrunova.memory.max.upper.limit=8000\n", {"-Dx", "-Xmx8000k"}},
        {"runova.memory.init.lower.limit=64\nrunova.memory.init.upper.limit=99999999999\n", {"-Dx", "-Xms64k"}},
        {"runova.memory.init.total.percent=100\nrunova.memory.max.total.percent=1\n",
         {"-Dx", "-Xms2097152k", "-Xmx20971k"}},
        {"runova.memory.max.total.percent=${env.HEAP}\n", {"-Dx", "-Xmx629145k"}},
    };
    platform.setMemoryStatus(2147483648u, 536870912u);  // 2097152 KiB total, 524288 available
    platform.setEnvironmentVariable("HEAP", "30");
    for (const Case& c : cases) {
        properties = Properties();
        properties.setFullPathAndNameOfExe(kExe, '\\');
        load(std::string("-Dx\n") + c.lines);
        EXPECT_EQ(properties.m_javaSystemProperties, c.options) << c.lines;
    }
}

TEST_F(ConfigurationTest, ErrorSettingsTakeEffectWhenApplied) {
    // The memory line fails before the detail switch (later in the file) is applied.
    platform.setMemoryStatusFails(true);
    EXPECT_EQ(failingLoad("runova.memory.max.total.percent=50\nrunova.error.show.detail=yes\n"),
              "Error in Java launcher.");
}

TEST_F(ConfigurationTest, ConfiguredErrorTextAndDetail) {
    platform.setMemoryStatusFails(true);
    EXPECT_EQ(failingLoad("runova.error.default.text=Start failed.\n"
                          "runova.error.show.detail=true\n"
                          "runova.memory.max.available.percent=50\n"),
              "Start failed. Error processing property.");
    EXPECT_EQ(properties.m_errorDefaultText, "Start failed.");
    EXPECT_TRUE(properties.m_errorShowDetail);
}

TEST_F(ConfigurationTest, EmptyErrorTextLeavesOnlyTheDetail) {
    EXPECT_EQ(failingLoad("runova.error.default.text=\nrunova.error.show.detail=t\n"
                          "x\n" + std::string(PropertiesFile::kMaxLineLength + 1, 'x') + "\n"),
              "Error in Java launcher.");  // rejected while reading: nothing applied yet
    platform.setMemoryStatusFails(true);
    reporter.reporter().setErrorText(ErrorReporter::kDefaultErrorText);
    const std::size_t boxes = platform.errorBoxes().size();
    try {
        load("runova.error.default.text=\nrunova.error.show.detail=t\nrunova.memory.max.total.percent=1\n");
        ADD_FAILURE() << "the load did not fail";
    } catch (const ProcessExit&) {
    }
    ASSERT_EQ(platform.errorBoxes().size(), boxes + 1);
    EXPECT_EQ(platform.errorBoxes().back().text, " Error processing property.");
}

TEST_F(ConfigurationTest, UnreadableFilesAreReported) {
    reporter.reporter().setShowDetail(true);
    EXPECT_EQ(failingLoad("a\n" + std::string(PropertiesFile::kMaxLineLength + 1, 'x')),
              "Error in Java launcher. Error loading properties from configuration file.");
}

TEST_F(ConfigurationTest, BinaryFileIsRejected) {
    reporter.reporter().setShowDetail(true);
    EXPECT_EQ(failingLoad(std::string("MZ\x90\0\x03", 5)),
              "Error in Java launcher. Error loading properties from configuration file.");
}

TEST_F(ConfigurationTest, MissingFileIsNamed) {
    reporter.reporter().setShowDetail(true);
    platform.setExecutablePath(kExe);
    properties.setFullPathAndNameOfExe("C:\\Other\\Start.EXE", '\\');
    EXPECT_EQ(failingLoad("unused\n"), "Error in Java launcher. Could not open file C:\\Other\\Start.lap");
    EXPECT_EQ(spy.m_selections, 0);
}

TEST_F(ConfigurationTest, SelectionMessageEndsTheLoadAndLaterPassesDoNotRun) {
    // The only recorded JRE is out of the version window.
    EXPECT_EQ(failingLoad("runova.error.show.detail=yes\nrunova.min.java.version=9\n"
                          "runova.debug.file=${FOUND_JAVA_HOME}\n"),
              "Error in Java launcher. No acceptable JVMs were found.");
    EXPECT_EQ(spy.m_selections, 1);
    EXPECT_EQ(properties.m_debugFile, "");
    EXPECT_EQ(properties.m_foundJvm, nullptr);
}

TEST_F(ConfigurationTest, SelectionSeesTheWishesOfTheFile) {
    platform.setRegistryString("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.7.0_80", "JavaHome", "T:\\Java7");
    platform.addFile("T:\\Java7\\bin\\server\\jvm.dll");
    load("runova.max.java.version=${env.NO_SUCH_VARIABLE}1.6.0_16\n");
    ASSERT_NE(properties.m_foundJvm, nullptr);
    EXPECT_EQ(properties.m_foundJvm->m_javaHomePath, "T:\\Java");
    properties = Properties();
    properties.setFullPathAndNameOfExe(kExe, '\\');
    load("# the newer one\n");
    EXPECT_EQ(properties.m_foundJvm->m_javaHomePath, "T:\\Java7");
}

}  // namespace
}  // namespace launcher
