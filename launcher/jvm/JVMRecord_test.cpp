#include "jvm/JVMRecord.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "jvm/testing/ExitDetail.h"
#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

struct ComparableCase {
    const char* version;
    const char* comparable;
};

void PrintTo(const ComparableCase& c, std::ostream* os) { *os << '"' << c.version << '"'; }

class ComparableVersionTest : public ::testing::TestWithParam<ComparableCase> {};

TEST_P(ComparableVersionTest, NormalisesToFourPaddedComponents) {
    EXPECT_EQ(GetParam().comparable, JVMRecord::getComparableVersion(GetParam().version));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComparableVersionTest,
    ::testing::Values(ComparableCase{"1.6", "001.006.000.000."},
                      ComparableCase{"1.6.0", "001.006.000.000."},
                      ComparableCase{"1.6.0_16", "001.006.000.016."},
                      ComparableCase{"1.5.0_22", "001.005.000.022."},
                      // The hyphen is no separator.
                      ComparableCase{"1.6.0-beta", "001.006.0-beta.000."},
                      ComparableCase{"1.10", "001.010.000.000."},
                      // Tokens after the fourth are ignored.
                      ComparableCase{"1.6.0.16.3", "001.006.000.016."},
                      // Longer tokens are written whole.
                      ComparableCase{"1.6.0_1000", "001.006.000.1000."},
                      // Runs of separators and separators at either end
                      // produce no token.
                      ComparableCase{"._1..6__0_", "001.006.000.000."},
                      // No token at all: four zero components.
                      ComparableCase{"", "000.000.000.000."},
                      ComparableCase{"._.", "000.000.000.000."},
                      ComparableCase{"17", "017.000.000.000."}));

TEST(ComparableVersion, VersionsCompareAsText) {
    const auto form = [](const char* v) { return JVMRecord::getComparableVersion(v); };
    EXPECT_GT(form("1.6.0_16"), form("1.6"));
    EXPECT_GT(form("1.6.0_16"), form("1.6.0_7"));
    EXPECT_GT(form("1.10"), form("1.9"));
    // Four digits compare as text: 1000 sorts below 200.
    EXPECT_LT(form("1.6.0_1000"), form("1.6.0_200"));
}

TEST(ComparableVersion, NinetyNineCharactersFitTheBuffer) {
    const std::string version = "1.6.0_" + std::string(93, '1');
    ASSERT_EQ(99u, version.size());
    EXPECT_EQ("001.006.000." + std::string(93, '1') + ".", JVMRecord::getComparableVersion(version));
}

struct RankCase {
    const char* bundleOrKind;
    const char* wish;
    const char* suffix;
    bool acceptable;
};

void PrintTo(const RankCase& c, std::ostream* os) {
    *os << c.bundleOrKind << " wish \"" << c.wish << '"';
}

class BundleRankTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(BundleRankTest, AppendsBundleRank) {
    JVMRecord record;
    record.m_javaBundle = GetParam().bundleOrKind;
    record.m_comparableVersion = "001.006.000.016.";
    record.adjustComparableVersionForBundle(GetParam().wish);
    EXPECT_EQ(std::string("001.006.000.016.") + GetParam().suffix, record.m_comparableVersion);
    EXPECT_EQ(GetParam().acceptable, record.m_acceptable);
}

INSTANTIATE_TEST_SUITE_P(Table, BundleRankTest,
                         ::testing::Values(RankCase{"sdk", "require_sdk", "B3.", true},
                                           RankCase{"jre", "require_sdk", "B0.", false},
                                           RankCase{"sdk", "prefer_sdk", "B2.", true},
                                           RankCase{"jre", "prefer_sdk", "B1.", true},
                                           RankCase{"sdk", "prefer_jre", "B1.", true},
                                           RankCase{"jre", "prefer_jre", "B2.", true},
                                           RankCase{"sdk", "", "B1.", true},
                                           RankCase{"jre", "", "B2.", true},
                                           RankCase{"sdk", "require_jre", "B0.", false},
                                           RankCase{"jre", "require_jre", "B3.", true}));

class BinJvmDirRankTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(BinJvmDirRankTest, AppendsKindRank) {
    JVMRecord record;
    record.m_binJvmDir = GetParam().bundleOrKind;
    record.m_comparableVersion = "001.006.000.016.";
    record.adjustComparableVersionForBinJvmDir(GetParam().wish);
    EXPECT_EQ(std::string("001.006.000.016.") + GetParam().suffix, record.m_comparableVersion);
    EXPECT_EQ(GetParam().acceptable, record.m_acceptable);
}

INSTANTIATE_TEST_SUITE_P(Table, BinJvmDirRankTest,
                         ::testing::Values(RankCase{"client", "require_client", "D3.", true},
                                           RankCase{"server", "require_client", "D0.", false},
                                           RankCase{"client", "prefer_client", "D2.", true},
                                           RankCase{"server", "prefer_client", "D1.", true},
                                           RankCase{"client", "", "D2.", true},
                                           RankCase{"server", "", "D1.", true},
                                           RankCase{"client", "prefer_server", "D1.", true},
                                           RankCase{"server", "prefer_server", "D2.", true},
                                           RankCase{"client", "require_server", "D0.", false},
                                           RankCase{"server", "require_server", "D3.", true}));

TEST(RankSuffixes, NoWishesPutJreClientAboveJdkServer) {
    JVMRecord jreClient;
    jreClient.m_javaBundle = "jre";
    jreClient.m_binJvmDir = "client";
    jreClient.m_comparableVersion = JVMRecord::getComparableVersion("1.6.0_16");
    jreClient.adjustComparableVersionForBundle("");
    jreClient.adjustComparableVersionForBinJvmDir("");
    EXPECT_EQ("001.006.000.016.B2.D2.", jreClient.m_comparableVersion);

    JVMRecord jdkServer;
    jdkServer.m_javaBundle = "sdk";
    jdkServer.m_binJvmDir = "server";
    jdkServer.m_comparableVersion = JVMRecord::getComparableVersion("1.6.0_16");
    jdkServer.adjustComparableVersionForBundle("");
    jdkServer.adjustComparableVersionForBinJvmDir("");
    EXPECT_EQ("001.006.000.016.B1.D1.", jdkServer.m_comparableVersion);
    EXPECT_GT(jreClient.m_comparableVersion, jdkServer.m_comparableVersion);
}

TEST(RankSuffixes, EarlierSuffixWeighsMoreAndVersionMostOfAll) {
    // Bundle first: B2.D1. beats B1.D3.
    EXPECT_GT(std::string("001.006.000.016.B2.D1."), std::string("001.006.000.016.B1.D3."));
    // Any version difference outweighs both suffixes.
    EXPECT_GT(JVMRecord::getComparableVersion("1.6.0_17") + "B0.D0.",
              JVMRecord::getComparableVersion("1.6.0_16") + "B3.D3.");
}

TEST(JVMRecordTest, CloneKeepsHomeBundleAndVersionOnly) {
    JVMRecord record;
    record.m_javaBundle = "sdk";
    record.m_binJvmDir = "client";
    record.m_version = "1.6.0_16";
    record.m_comparableVersion = "001.006.000.016.B1.D2.";
    record.m_jvmPath = "C:\\jdk\\jre\\bin\\client\\jvm.dll";
    record.m_javaHomePath = "C:\\jdk";
    record.m_jrePath = "C:\\jdk\\jre\\bin\\";
    record.m_acceptable = false;

    const JVMRecord twin = record.clone();
    EXPECT_EQ("sdk", twin.m_javaBundle);
    EXPECT_EQ("1.6.0_16", twin.m_version);
    EXPECT_EQ("C:\\jdk", twin.m_javaHomePath);
    EXPECT_EQ("", twin.m_binJvmDir);
    EXPECT_EQ("", twin.m_comparableVersion);
    EXPECT_EQ("", twin.m_jvmPath);
    EXPECT_EQ("", twin.m_jrePath);
    EXPECT_TRUE(twin.m_acceptable);
}

TEST(JVMRecordTest, DebugStringListsFieldsInOrder) {
    JVMRecord record;
    record.m_javaBundle = "jre";
    record.m_binJvmDir = "server";
    record.m_version = "1.6.0_16";
    record.m_comparableVersion = "001.006.000.016.B2.D1.";
    record.m_jvmPath = "C:\\jre\\bin\\server\\jvm.dll";
    record.m_javaHomePath = "C:\\jre";
    record.m_jrePath = "C:\\jre\\bin\\";
    EXPECT_EQ(
        "m_jvmPath=C:\\jre\\bin\\server\\jvm.dll,m_javaBundle=jre,m_binJvmDir=server,"
        "m_comparableVersion=001.006.000.016.B2.D1.,m_javaHomePath=C:\\jre,"
        "m_version=1.6.0_16,m_jrePath=C:\\jre\\bin\\,m_acceptable=true",
        record.toDebugString());
    record.m_acceptable = false;
    EXPECT_EQ(
        "m_jvmPath=C:\\jre\\bin\\server\\jvm.dll,m_javaBundle=jre,m_binJvmDir=server,"
        "m_comparableVersion=001.006.000.016.B2.D1.,m_javaHomePath=C:\\jre,"
        "m_version=1.6.0_16,m_jrePath=C:\\jre\\bin\\,m_acceptable=false",
        record.toDebugString());
    EXPECT_EQ(
        "m_jvmPath=,m_javaBundle=,m_binJvmDir=,m_comparableVersion=,m_javaHomePath=,"
        "m_version=,m_jrePath=,m_acceptable=true",
        JVMRecord().toDebugString());
}

TEST(JVMRecordTest, RankAdjustmentsRejectUnsetFieldsAndUnknownWishes) {
    FakePlatform platform;
    DetailReporter reporter(platform);
    struct Case {
        const char* bundle;
        const char* kind;
        const char* bundleWish;
        const char* kindWish;
        bool bundleStep;  // which adjustment to run
        const char* message;
    };
    const Case cases[] = {
        {"", "client", "", "", true, "Java bundle must be set before adjusting comparable version"},
        {"JRE", "client", "", "", true, "Java bundle must be set before adjusting comparable version"},
        {"jre", "client", "prefer_jdk", "", true, "Desired Java bundle settings are not correct."},
        {"sdk", "client", "Require_SDK", "", true, "Desired Java bundle settings are not correct."},
        {"sdk", "client", "jre", "", true, "Desired Java bundle settings are not correct."},
        {"jre", "", "", "", false, "Bin Jvm Dir must be set before adjusting the comparable version."},
        {"jre", "hotspot", "", "", false,
         "Bin Jvm Dir must be set before adjusting the comparable version."},
        {"jre", "server", "", "prefer_sever", false, "Desired JVM settings are not correct."},
        {"jre", "client", "", "client", false, "Desired JVM settings are not correct."},
    };
    for (const Case& c : cases) {
        JVMRecord record;
        record.m_javaBundle = c.bundle;
        record.m_binJvmDir = c.kind;
        EXPECT_EQ(c.message, reporter.exitDetailOf([&] {
            if (c.bundleStep) {
                record.adjustComparableVersionForBundle(c.bundleWish);
            } else {
                record.adjustComparableVersionForBinJvmDir(c.kindWish);
            }
        })) << c.bundle << "/" << c.kind << "/" << c.bundleWish << "/" << c.kindWish;
    }
}

TEST(JVMRecordTest, JrePathIsDerivedOnceFromHomeAndBundle) {
    FakePlatform platform;
    DetailReporter reporter(platform);
    JVMRecord jre;
    jre.m_javaBundle = "jre";
    jre.m_javaHomePath = "C:\\jre6";
    EXPECT_EQ("C:\\jre6\\bin\\", jre.getJrePath(platform));
    jre.m_javaHomePath = "C:\\elsewhere";
    EXPECT_EQ("C:\\jre6\\bin\\", jre.getJrePath(platform));
    EXPECT_EQ("C:\\jre6\\bin\\server\\jvm.dll", jre.getJvmDllPath(platform, "server"));

    JVMRecord jdk;
    jdk.m_javaBundle = "sdk";
    jdk.m_javaHomePath = "C:\\jdk6";
    EXPECT_EQ("C:\\jdk6\\jre\\bin\\client\\jvm.dll", jdk.getJvmDllPath(platform, "client"));
    EXPECT_EQ("C:\\jdk6\\jre\\bin\\", jdk.m_jrePath);

    JVMRecord unknown;
    unknown.m_javaHomePath = "C:\\jre6";
    EXPECT_EQ("Java home path must be determined before the JRE path can be determined.",
              reporter.exitDetailOf([&] { unknown.getJrePath(platform); }));
    // The raised text wins over the outer steps' own messages.
    EXPECT_EQ("Java home path must be determined before the JRE path can be determined.",
              reporter.exitDetailOf([&] { unknown.jvmDllExists(platform, "client"); }));
}

TEST(JVMRecordTest, LibraryExistsWhenTheDirectorySearchFindsAnEntry) {
    FakePlatform platform;
    platform.addFile("C:\\jre6\\bin\\client\\JVM.DLL");
    platform.addFolder("C:\\jre6\\bin\\server\\jvm.dll");  // a folder counts too
    JVMRecord record;
    record.m_javaBundle = "jre";
    record.m_javaHomePath = "C:\\jre6";
    EXPECT_TRUE(record.jvmDllExists(platform, "client"));
    EXPECT_TRUE(record.jvmDllExists(platform, "server"));
    EXPECT_FALSE(record.jvmDllExists(platform, "classic"));

    EXPECT_TRUE(fileExists(platform, "c:\\JRE6\\bin"));
    EXPECT_TRUE(fileExists(platform, "C:\\jre6\\bin\\cl*"));  // wildcards are honoured
    EXPECT_FALSE(fileExists(platform, "C:\\jre6\\lib"));
}

}  // namespace
}  // namespace launcher
