#include "jvm/JVMLocator.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "jvm/SelectionSettings.h"
#include "jvm/WindowsRegistry.h"
#include "jvm/testing/ExitDetail.h"
#include "platform/PlatformWrapper.h"
#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

enum Kinds { kClient = 1, kServer = 2, kBoth = 3, kNone = 0 };

class JVMLocatorTest : public ::testing::Test {
protected:
    // Registers an installation and puts its JVM libraries where Windows
    // installations keep them.
    void install(const std::string& bundle, const std::string& version, const std::string& home,
                 int kinds) {
        const std::string key = bundle == "sdk" ? WindowsRegistry::kJdkKey : WindowsRegistry::kJreKey;
        m_platform.setRegistryString(key + "\\" + version, "JavaHome", home);
        const std::string bin = home + (bundle == "sdk" ? "\\jre\\bin\\" : "\\bin\\");
        m_platform.addFolder(home);
        if ((kinds & kClient) != 0) m_platform.addFile(bin + "client\\jvm.dll");
        if ((kinds & kServer) != 0) m_platform.addFile(bin + "server\\jvm.dll");
    }

    const JVMRecord& locate() { return JVMLocator(m_properties, m_platform).locateMostAppropriateJVM(); }
    std::string failureOfLocate() {
        return m_reporter.exitDetailOf([&] { locate(); });
    }

    // The registry candidates after every step but the choice.
    JVMRecordList candidates() {
        JVMLocator locator(m_properties, m_platform);
        JVMRecordList list;
        locator.locateJVMs(list);
        locator.separateClientServer(list);
        locator.determineVersions(list);
        locator.removeUnacceptableVersions(list);
        return list;
    }

    FakePlatform m_platform;
    DetailReporter m_reporter{m_platform};
    SelectionSettings m_properties;
};

// ---- Source 1: a configured library path -----------------------------------

TEST_F(JVMLocatorTest, ConfiguredLibraryPathWinsAndSkipsTheRegistry) {
    install("jre", "1.6.0_16", "C:\\jre6", kBoth);
    m_platform.addFile("c:\\custom\\jvm.dll");
    m_properties.m_customJvmPath = "c:\\custom\\jvm.dll";
    // Wishes and limits that would fail the registry candidates are ignored.
    m_properties.m_customJavaBundle = "misspelt";
    m_properties.m_minJavaVersion = "9";

    const JVMRecord& chosen = locate();
    EXPECT_EQ("c:\\custom\\jvm.dll", chosen.m_jvmPath);
    EXPECT_EQ("", chosen.m_javaHomePath);  // FOUND_JAVA_HOME is empty
    EXPECT_EQ("", chosen.m_version);
    EXPECT_EQ("", chosen.m_comparableVersion);
    EXPECT_TRUE(m_platform.errorBoxes().empty());
}

TEST_F(JVMLocatorTest, MissingConfiguredLibraryEndsWithItsPath) {
    m_properties.m_customJvmPath = "c:\\gone\\jvm.dll";
    EXPECT_EQ("This JVM file could not be found: c:\\gone\\jvm.dll", failureOfLocate());
}

// ---- Source 2: a configured Java home --------------------------------------

TEST_F(JVMLocatorTest, ConfiguredJavaHomeFollowsTheKindWish) {
    struct Case {
        const char* wish;
        bool binClient, binServer, jreClient, jreServer;
        const char* expected;  // path, or the failure text after ": "
    };
    const std::string home = "C:\\Java\\Home";
    const Case cases[] = {
        {"", true, true, false, false, "C:\\Java\\Home\\bin\\client\\jvm.dll"},
        {"require_server", true, true, false, false, "C:\\Java\\Home\\bin\\server\\jvm.dll"},
        {"require_client", true, true, false, false, "C:\\Java\\Home\\bin\\client\\jvm.dll"},
        {"prefer_server", true, true, false, false, "C:\\Java\\Home\\bin\\server\\jvm.dll"},
        {"prefer_server", true, false, false, false, "C:\\Java\\Home\\bin\\client\\jvm.dll"},
        {"prefer_client", false, true, false, false, "C:\\Java\\Home\\bin\\server\\jvm.dll"},
        // A misspelt wish acts like prefer_client here.
        {"prefer_sever", true, true, false, false, "C:\\Java\\Home\\bin\\client\\jvm.dll"},
        // Below bin first, then below jre\bin.
        {"", false, false, true, true, "C:\\Java\\Home\\jre\\bin\\client\\jvm.dll"},
        // The kind weighs more than the folder.
        {"", false, true, true, false, "C:\\Java\\Home\\jre\\bin\\client\\jvm.dll"},
        {"require_server", false, false, true, true, "C:\\Java\\Home\\jre\\bin\\server\\jvm.dll"},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.addFolder(home);
        if (c.binClient) platform.addFile(home + "\\bin\\client\\jvm.dll");
        if (c.binServer) platform.addFile(home + "\\bin\\server\\jvm.dll");
        if (c.jreClient) platform.addFile(home + "\\jre\\bin\\client\\jvm.dll");
        if (c.jreServer) platform.addFile(home + "\\jre\\bin\\server\\jvm.dll");
        SelectionSettings properties;
        properties.m_customJavaHomePath = home;
        properties.m_customBinJvmDir = c.wish;
        properties.m_minJavaVersion = "99";  // plays no part for this source
        const JVMRecord& chosen = JVMLocator(properties, platform).locateMostAppropriateJVM();
        EXPECT_EQ(c.expected, chosen.m_jvmPath) << "wish " << c.wish;
        EXPECT_EQ("", chosen.m_javaHomePath);
        EXPECT_EQ("", chosen.m_binJvmDir);
    }
}

TEST_F(JVMLocatorTest, ConfiguredJavaHomeWithoutTheWantedKindEnds) {
    struct Case {
        const char* wish;
        bool client;
        const char* message;
    };
    const Case cases[] = {
        {"require_server", true, "The server JVM could not be found for Java home: C:\\Java\\Home"},
        {"require_client", false, "The client JVM could not be found for Java home: C:\\Java\\Home"},
        {"prefer_server", false, "A JVM could not be found for Java home: C:\\Java\\Home"},
        {"", false, "A JVM could not be found for Java home: C:\\Java\\Home"},
        {"whatever", false, "A JVM could not be found for Java home: C:\\Java\\Home"},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        DetailReporter reporter(platform);
        platform.addFolder("C:\\Java\\Home");
        if (c.client) platform.addFile("C:\\Java\\Home\\bin\\client\\jvm.dll");
        SelectionSettings properties;
        properties.m_customJavaHomePath = "C:\\Java\\Home";
        properties.m_customBinJvmDir = c.wish;
        EXPECT_EQ(c.message, reporter.exitDetailOf([&] {
            JVMLocator(properties, platform).locateMostAppropriateJVM();
        })) << "wish " << c.wish;
    }
}

// ---- Source 3: the registry ------------------------------------------------

TEST_F(JVMLocatorTest, WithoutWishesTheJreClientOutranksJdkClientAndServer) {
    install("sdk", "1.6.0_16", "C:\\jdk6", kBoth);
    install("jre", "1.6.0_16", "C:\\jre6", kClient);

    const JVMRecordList list = candidates();
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("001.006.000.016.B1.D2.", list[0].m_comparableVersion);
    EXPECT_EQ("C:\\jdk6\\jre\\bin\\client\\jvm.dll", list[0].m_jvmPath);
    EXPECT_EQ("001.006.000.016.B2.D2.", list[1].m_comparableVersion);
    EXPECT_EQ("C:\\jre6\\bin\\client\\jvm.dll", list[1].m_jvmPath);
    EXPECT_EQ("001.006.000.016.B1.D1.", list[2].m_comparableVersion);
    EXPECT_EQ("C:\\jdk6\\jre\\bin\\server\\jvm.dll", list[2].m_jvmPath);
    EXPECT_EQ("server", list[2].m_binJvmDir);
    EXPECT_EQ("sdk", list[2].m_javaBundle);
    EXPECT_EQ("1.6.0_16", list[2].m_version);

    const JVMRecord& chosen = locate();
    EXPECT_EQ("C:\\jre6\\bin\\client\\jvm.dll", chosen.m_jvmPath);
    EXPECT_EQ("C:\\jre6", chosen.m_javaHomePath);
    EXPECT_EQ("C:\\jre6\\bin\\", chosen.m_jrePath);
    EXPECT_EQ("client", chosen.m_binJvmDir);
}

TEST_F(JVMLocatorTest, VersionOutweighsTheBundlePreference) {
    install("sdk", "1.6.0_20", "C:\\jdk", kClient);
    install("jre", "1.6.0_16", "C:\\jre", kClient);
    m_properties.m_customJavaBundle = "prefer_jre";
    EXPECT_EQ("C:\\jdk", locate().m_javaHomePath);
}

TEST_F(JVMLocatorTest, RequiredSdkWithOnlyJresFindsNothing) {
    install("jre", "1.6.0_16", "C:\\jre6", kBoth);
    install("jre", "1.5.0_22", "C:\\jre5", kClient);
    m_properties.m_customJavaBundle = "require_sdk";
    EXPECT_EQ("No acceptable JVMs were found.", failureOfLocate());
}

TEST_F(JVMLocatorTest, NoRegisteredJvmFindsNothing) {
    EXPECT_EQ("No acceptable JVMs were found.", failureOfLocate());
}

TEST_F(JVMLocatorTest, VersionLimitsAreInclusiveOnTheVersionPart) {
    install("jre", "1.6", "C:\\jre6", kClient);
    install("jre", "1.6.0_16", "C:\\jre616", kClient);
    install("jre", "1.5.0_22", "C:\\jre5", kClient);

    m_properties.m_maxJavaVersion = "1.6";  // 001.006.000.016. > 001.006.000.000.
    JVMRecordList list = candidates();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("1.6", list[0].m_version);
    EXPECT_EQ("1.5.0_22", list[1].m_version);

    m_properties.m_maxJavaVersion.clear();
    m_properties.m_minJavaVersion = "1.6";
    list = candidates();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("1.6", list[0].m_version);
    EXPECT_EQ("1.6.0_16", list[1].m_version);
}

TEST_F(JVMLocatorTest, VersionWindowQueries) {
    EXPECT_TRUE(m_properties.isVersionAtLeastMin("1.0"));
    EXPECT_TRUE(m_properties.isVersionAtMostMax("99"));
    m_properties.m_minJavaVersion = "1.6";
    m_properties.m_maxJavaVersion = "1.6.0_16";
    EXPECT_TRUE(m_properties.isVersionAtLeastMin("1.6"));
    EXPECT_TRUE(m_properties.isVersionAtLeastMin("1.6.0"));
    EXPECT_FALSE(m_properties.isVersionAtLeastMin("1.5.0_22"));
    EXPECT_TRUE(m_properties.isVersionAtMostMax("1.6.0_16"));
    EXPECT_FALSE(m_properties.isVersionAtMostMax("1.6.0_17"));
    EXPECT_FALSE(m_properties.isVersionAtMostMax("1.10"));
    // A limit without any token reads as 0.0.0.0.
    m_properties.m_maxJavaVersion = "..";
    EXPECT_FALSE(m_properties.isVersionAtMostMax("1.0"));
    EXPECT_TRUE(m_properties.isVersionAtMostMax("0"));
}

TEST_F(JVMLocatorTest, OverlongVersionEndsWithTheComparableVersionMessage) {
    m_properties.m_minJavaVersion = std::string(100, '1');
    EXPECT_EQ("Error while getting comparable JVM version using regular version.",
              m_reporter.exitDetailOf([&] { m_properties.isVersionAtLeastMin("1.6"); }));
    EXPECT_EQ("Error while getting comparable JVM version using regular version.",
              m_reporter.exitDetailOf([&] { JVMRecord::getComparableVersion(std::string(150, '.')); }));
}

TEST_F(JVMLocatorTest, BadWishWordIsReportedEvenWhenEveryCandidateIsOutOfRange) {
    install("jre", "1.6.0_16", "C:\\jre6", kClient);
    m_properties.m_maxJavaVersion = "1.5";
    m_properties.m_customJavaBundle = "prefer_jdk";
    EXPECT_EQ("Desired Java bundle settings are not correct.", failureOfLocate());

    m_properties.m_customJavaBundle.clear();
    m_properties.m_customBinJvmDir = "prefer_sever";
    EXPECT_EQ("Desired JVM settings are not correct.", failureOfLocate());
}

TEST_F(JVMLocatorTest, ServerTwinsFollowInReverseOrder) {
    install("sdk", "1.6.0_16", "C:\\jdk6", kBoth);
    install("sdk", "1.5.0_22", "C:\\jdk5", kServer);
    install("jre", "1.6.0_16", "C:\\jre6", kBoth);
    install("jre", "1.7", "C:\\jre7", kBoth);
    install("jre", "1.4", "C:\\jre4", kNone);  // dropped without a message

    const JVMRecordList list = candidates();
    std::vector<std::string> order;
    for (const JVMRecord& record : list) order.push_back(record.m_javaHomePath + " " + record.m_binJvmDir);
    EXPECT_EQ((std::vector<std::string>{"C:\\jdk6 client", "C:\\jdk5 server", "C:\\jre6 client",
                                        "C:\\jre7 client", "C:\\jre7 server", "C:\\jre6 server",
                                        "C:\\jdk6 server"}),
              order);
    EXPECT_TRUE(m_platform.errorBoxes().empty());
}

TEST_F(JVMLocatorTest, AmongEqualKeysTheFrontMostWins) {
    // 1.6 and 1.6.0 have the same form; 1.6 is enumerated first.
    install("jre", "1.6", "C:\\first", kClient);
    install("jre", "1.6.0", "C:\\second", kClient);
    EXPECT_EQ("C:\\first", locate().m_javaHomePath);
}

TEST_F(JVMLocatorTest, TheStrongerWishSuffixComesFirst) {
    struct Case {
        const char* bundleWish;
        const char* kindWish;
        const char* key;  // of the JDK client record 1.6
    };
    const Case cases[] = {
        {"", "", "001.006.000.000.B1.D2."},
        {"", "prefer_server", "001.006.000.000.D1.B1."},
        {"require_sdk", "require_server", "001.006.000.000.B3.D0."},
        {"prefer_sdk", "require_client", "001.006.000.000.D3.B2."},
        {"prefer_sdk", "prefer_server", "001.006.000.000.B2.D1."},
        {"prefer_jre", "", "001.006.000.000.B1.D2."},
    };
    install("sdk", "1.6", "C:\\jdk", kClient);
    for (const Case& c : cases) {
        m_properties.m_customJavaBundle = c.bundleWish;
        m_properties.m_customBinJvmDir = c.kindWish;
        JVMLocator locator(m_properties, m_platform);
        JVMRecordList list;
        locator.locateJVMs(list);
        locator.separateClientServer(list);
        locator.determineVersions(list);
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(c.key, list[0].m_comparableVersion) << c.bundleWish << "/" << c.kindWish;
    }
}

TEST_F(JVMLocatorTest, RequiredKindPicksTheServerTwin) {
    install("sdk", "1.6.0_16", "C:\\jdk6", kBoth);
    install("jre", "1.6.0_16", "C:\\jre6", kClient);
    m_properties.m_customBinJvmDir = "require_server";
    const JVMRecord& chosen = locate();
    EXPECT_EQ("C:\\jdk6\\jre\\bin\\server\\jvm.dll", chosen.m_jvmPath);
    EXPECT_EQ("001.006.000.016.D3.B1.", chosen.m_comparableVersion);
}

TEST_F(JVMLocatorTest, ChosenRecordsLiveOnAfterTheLocator) {
    install("jre", "1.6.0_16", "C:\\jre6", kClient);
    const JVMRecord* first = nullptr;
    {
        JVMLocator locator(m_properties, m_platform);
        first = &locator.locateMostAppropriateJVM();
    }
    const JVMRecord& second = locate();
    EXPECT_NE(first, &second);
    EXPECT_EQ("C:\\jre6\\bin\\client\\jvm.dll", first->m_jvmPath);
    EXPECT_EQ(first->toDebugString(), second.toDebugString());
}

// ---- Failures of the platform ---------------------------------------------

// Throws from the n-th call of one chosen platform operation, as memory
// exhaustion would.
class FaultyPlatform : public PlatformWrapper {
public:
    FaultyPlatform(Platform& target, std::string failing, int occurrence)
        : PlatformWrapper(target), m_failing(std::move(failing)), m_occurrence(occurrence) {}

    std::vector<DirectoryEntry> findFiles(const std::string& pattern) override {
        fail("findFiles");
        return PlatformWrapper::findFiles(pattern);
    }
    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override {
        fail("openLocalMachineKey");
        return PlatformWrapper::openLocalMachineKey(path, view);
    }
    OperatingSystem operatingSystem() const override {
        fail("operatingSystem");
        return PlatformWrapper::operatingSystem();
    }
    char pathSeparator() const override {
        fail("pathSeparator");
        return PlatformWrapper::pathSeparator();
    }

private:
    void fail(const char* call) const {
        if (m_failing == call && ++m_calls == m_occurrence) throw std::bad_alloc();
    }
    std::string m_failing;
    int m_occurrence;
    mutable int m_calls = 0;
};

TEST_F(JVMLocatorTest, PlatformFailuresEndWithTheInnermostStepsMessage) {
    struct Case {
        const char* source;  // "jvm", "home" or "registry"
        const char* failing;
        int occurrence;
        const char* message;
    };
    const Case cases[] = {
        {"jvm", "findFiles", 1, "Error while getting the JVM from the custom jvm path setting."},
        {"home", "findFiles", 1, "Error while getting the JVM from the Java home path and JVM type."},
        // The home's layouts, and the library's name.
        {"home", "operatingSystem", 1, "Error while getting the JVM from the Java home path and JVM type."},
        {"home", "pathSeparator", 1, "Error while getting the JVM from the Java home path and JVM type."},
        {"registry", "openLocalMachineKey", 1, "Error getting JVM paths from registry."},
        // Which sources to read.
        {"registry", "operatingSystem", 1, "Error while locating JVMs."},
        // The library checks of separateClientServer have handlers of their own.
        {"registry", "findFiles", 1, "Error while testing if JVM.DLL exists."},
        {"registry", "pathSeparator", 1, "Error while getting the JRE path."},
        {"registry", "operatingSystem", 2, "Error while getting the JRE path."},
        {"registry", "operatingSystem", 3, "Error while getting the jvm.dll path."},
    };
    install("jre", "1.6.0_16", "C:\\jre6", kBoth);
    m_platform.addFile("C:\\custom\\jvm.dll");
    for (const Case& c : cases) {
        SelectionSettings properties;
        if (std::string(c.source) == "jvm") properties.m_customJvmPath = "C:\\custom\\jvm.dll";
        if (std::string(c.source) == "home") properties.m_customJavaHomePath = "C:\\jre6";
        FaultyPlatform faulty(m_platform, c.failing, c.occurrence);
        EXPECT_EQ(c.message, m_reporter.exitDetailOf([&] {
            JVMLocator(properties, faulty).locateMostAppropriateJVM();
        })) << c.source << " " << c.failing << " " << c.occurrence;
    }
}

}  // namespace
}  // namespace launcher
