#include "jvm/WindowsRegistry.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "jvm/testing/ExitDetail.h"
#include "platform/PlatformWrapper.h"
#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

const std::string kJdk = WindowsRegistry::kJdkKey;
const std::string kJre = WindowsRegistry::kJreKey;

class WindowsRegistryTest : public ::testing::Test {
protected:
    void setHome(const std::string& key, const std::string& version, const std::string& home) {
        m_platform.setRegistryString(key + "\\" + version, "JavaHome", home);
    }

    JVMRecordList collect() {
        JVMRecordList list;
        WindowsRegistry registry(m_platform);
        registry.addJdkPaths(list);
        registry.addJrePaths(list);
        return list;
    }

    FakePlatform m_platform;
    DetailReporter m_reporter{m_platform};
};

TEST_F(WindowsRegistryTest, NoJavaSoftKeysGiveNoCandidates) {
    EXPECT_TRUE(collect().empty());
    EXPECT_TRUE(m_platform.errorBoxes().empty());
}

TEST_F(WindowsRegistryTest, JdkRecordsComeFirstInEnumerationOrder) {
    setHome(kJre, "1.6.0_16", "C:\\Java\\jre6");
    setHome(kJdk, "1.5.0_22", "C:\\Java\\jdk5");
    setHome(kJdk, "1.6.0_16", "C:\\Java\\jdk6");

    const JVMRecordList list = collect();
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("sdk", list[0].m_javaBundle);
    EXPECT_EQ("1.5.0_22", list[0].m_version);
    EXPECT_EQ("C:\\Java\\jdk5", list[0].m_javaHomePath);
    EXPECT_EQ("sdk", list[1].m_javaBundle);
    EXPECT_EQ("1.6.0_16", list[1].m_version);
    EXPECT_EQ("jre", list[2].m_javaBundle);
    EXPECT_EQ("1.6.0_16", list[2].m_version);
    EXPECT_EQ("C:\\Java\\jre6", list[2].m_javaHomePath);
    // Discovery sets nothing else.
    for (const JVMRecord& record : list) {
        EXPECT_EQ("", record.m_binJvmDir);
        EXPECT_EQ("", record.m_jvmPath);
        EXPECT_EQ("", record.m_jrePath);
        EXPECT_EQ("", record.m_comparableVersion);
        EXPECT_TRUE(record.m_acceptable);
    }
}

TEST_F(WindowsRegistryTest, SubKeysWithoutUsableHomeAreSkippedAndEnumerationGoesOn) {
    m_platform.addRegistryKey(kJdk + "\\1.4.2");                        // no JavaHome
    m_platform.setRegistryNonString(kJdk + "\\1.5.0", "JavaHome");      // not a string
    setHome(kJdk, "1.5.0_22", std::string(260, 'x'));                   // too long
    setHome(kJdk, "1.6.0_16", "C:\\" + std::string(256, 'y'));          // 259: fits
    setHome(kJdk, "1.6.0_17", "");                                      // empty
    m_platform.setRegistryString(kJdk + "\\1.7.0", "Home", "C:\\jdk7"); // other name
    setHome(kJdk, "1.8.0", "%ProgramFiles%\\Java\\jdk8");               // literal

    const JVMRecordList list = collect();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("1.6.0_16", list[0].m_version);
    EXPECT_EQ(259u, list[0].m_javaHomePath.size());
    EXPECT_EQ("1.8.0", list[1].m_version);
    EXPECT_EQ("%ProgramFiles%\\Java\\jdk8", list[1].m_javaHomePath);
    EXPECT_TRUE(m_platform.errorBoxes().empty());
}

TEST_F(WindowsRegistryTest, EnumerationEndsAtTheFirstFailingIndex) {
    setHome(kJre, "1.6", "C:\\jre6");
    // A sub-key name of 260 characters does not fit the 260-byte buffer.
    setHome(kJre, std::string(260, '1'), "C:\\jreLong");
    setHome(kJre, "1.7", "C:\\jre7");

    const JVMRecordList list = collect();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("1.6", list[0].m_version);
}

TEST_F(WindowsRegistryTest, OnlyDirectSubKeysCount) {
    setHome(kJre, "1.6", "C:\\jre6");
    setHome(kJre, "1.6\\nested", "C:\\nested");
    const JVMRecordList list = collect();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("C:\\jre6", list[0].m_javaHomePath);
}

TEST_F(WindowsRegistryTest, StringValueIsEmptyWhenKeyOrValueIsMissing) {
    setHome(kJre, "1.6", "C:\\jre6");
    WindowsRegistry registry(m_platform);
    EXPECT_EQ("C:\\jre6", registry.getStringValue(kJre + "\\1.6", "JavaHome"));
    EXPECT_EQ("", registry.getStringValue(kJre + "\\1.6", "Missing"));
    EXPECT_EQ("", registry.getStringValue(kJre + "\\1.9", "JavaHome"));
}

// A registry that fails the way memory exhaustion would.
struct ThrowingRegistry : PlatformWrapper {
    using PlatformWrapper::PlatformWrapper;
    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string&, RegistryView) override {
        throw std::bad_alloc();
    }
};

TEST_F(WindowsRegistryTest, UnexpectedFailuresEndWithTheRegistryMessage) {
    ThrowingRegistry failing(m_platform);
    WindowsRegistry registry(failing);
    JVMRecordList list;
    EXPECT_EQ("Error getting JVM paths from registry.",
              m_reporter.exitDetailOf([&] { registry.addJdkPaths(list); }));
    EXPECT_EQ("Error getting JVM paths from registry.",
              m_reporter.exitDetailOf([&] { registry.addJrePaths(list); }));
    EXPECT_EQ("Error getting JVM paths from registry.",
              m_reporter.exitDetailOf([&] { registry.getStringValue(kJre, "JavaHome"); }));
}

}  // namespace
}  // namespace launcher
