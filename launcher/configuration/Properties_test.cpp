#include "configuration/Properties.h"

#include <gtest/gtest.h>

#include "configuration/PropertyFileEntry.h"
#include "jvm/JVMRecord.h"
#include "platform/PlatformWrapper.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"
#include "platform/ProcessExit.h"

namespace launcher {
namespace {

TEST(PropertiesTest, HomeFolderIsTheParentOfABinFolder) {
    struct Case {
        const char* exe;
        const char* home;
    };
    const Case cases[] = {
        {"C:\\App\\bin\\start.exe", "C:\\App"},
        {"C:\\App\\start.exe", "C:\\App"},
        {"C:\\App\\Bin\\start.exe", "C:\\App\\Bin"},
        {"D:\\Tools\\bin\\x.exe", "D:\\Tools"},
        {"D:\\Tools\\binaries\\x.exe", "D:\\Tools\\binaries"},
        {"bin\\x.exe", "bin"},
    };
    for (const Case& c : cases) {
        Properties properties;
        properties.setFullPathAndNameOfExe(c.exe, '\\');
        EXPECT_EQ(properties.m_fullPathAndNameOfExe, c.exe);
        EXPECT_EQ(properties.m_selfHomePath, c.home) << c.exe;
    }
    Properties properties;
    properties.m_selfHomePath = "kept";
    properties.setFullPathAndNameOfExe("start.exe", '\\');
    EXPECT_EQ(properties.m_selfHomePath, "kept");
}

TEST(PropertiesTest, MainArgumentsFollowTheCommandLineByLineWithGapsDropped) {
    Properties properties;
    properties.m_commandLineArgumentCount = 3;
    properties.setCommandLineArgument("one", 0);
    properties.setCommandLineArgument("", 1);  // an empty command-line argument
    properties.setCommandLineArgument("three", 2);
    PropertyFileEntry line7(7, "runova.main.argument=b");
    line7.m_value = "b";
    PropertyFileEntry line3(3, "runova.main.argument=a");
    line3.m_value = "a";
    PropertyFileEntry line5(5, "runova.main.argument=");
    properties.addMainArgument(line7);  // applied before line 3, still after it
    properties.addMainArgument(line3);
    properties.addMainArgument(line5);
    EXPECT_EQ(properties.m_commandLineArguments.size(), 11u);
    EXPECT_EQ(properties.m_commandLineArguments[6], "a");
    EXPECT_EQ(properties.m_commandLineArguments[10], "b");
    EXPECT_EQ(properties.getJavaMainArguments(), (std::vector<std::string>{"one", "three", "a", "b"}));
}

TEST(PropertiesTest, DebugTextOfAFreshRecordIsTheThirteenLabels) {
    Properties properties;
    EXPECT_EQ(properties.toDebugString(),
              "m_fullPathAndNameOfExe=,m_selfHomePath=,m_customJavaHomePath=,m_customBinJvmDir=,"
              "m_mainClass=,m_customJvmPath=,m_minJavaVersion=,m_maxJavaVersion=,m_trapConsoleCtrl=,"
              "m_jarsInClasspath=,m_libraryPath=,m_debugFile=,m_callerDir=");
}

TEST(PropertiesTest, DebugTextListsFieldsOptionsAndArgumentsInOrder) {
    Properties properties;
    properties.m_fullPathAndNameOfExe = "a";
    properties.m_selfHomePath = "b";
    properties.m_customJavaHomePath = "c";
    properties.m_customBinJvmDir = "d";
    properties.m_mainClass = "e";
    properties.m_customJvmPath = "f";
    properties.m_minJavaVersion = "g";
    properties.m_maxJavaVersion = "h";
    properties.m_trapConsoleCtrl = "i";
    properties.m_jarsInClasspath = "j";
    properties.m_libraryPath = "k";
    properties.m_debugFile = "l";
    properties.m_callerDir = "m";
    properties.m_customJavaBundle = "not shown";
    properties.m_memoryMax = 77;
    properties.addJavaSystemProperty("-Xrs");
    properties.addJavaSystemProperty("-Dx=1 2");
    properties.setCommandLineArgument("z", 1);
    EXPECT_EQ(properties.toDebugString(),
              "m_fullPathAndNameOfExe=a,m_selfHomePath=b,m_customJavaHomePath=c,m_customBinJvmDir=d,"
              "m_mainClass=e,m_customJvmPath=f,m_minJavaVersion=g,m_maxJavaVersion=h,m_trapConsoleCtrl=i,"
              "m_jarsInClasspath=j,m_libraryPath=k,m_debugFile=l,m_callerDir=m,"
              "m_javaSystemProperties[0]=-Xrs,m_javaSystemProperties[1]=-Dx=1 2,"
              "m_commandLineArguments[0]=,m_commandLineArguments[1]=z");
}

TEST(PropertiesTest, QueriesOnWishesAndOptions) {
    Properties properties;
    EXPECT_FALSE(properties.isJavaBundlePreferred());
    EXPECT_FALSE(properties.isJavaBundleRequired());
    EXPECT_FALSE(properties.isBinJvmDirRequired());
    EXPECT_FALSE(properties.isTrapConsoleCtrl());
    properties.m_customJavaBundle = "prefer_sdk";
    properties.m_customBinJvmDir = "require_server";
    properties.m_trapConsoleCtrl = " true";
    EXPECT_TRUE(properties.isJavaBundlePreferred());
    EXPECT_FALSE(properties.isJavaBundleRequired());
    EXPECT_TRUE(properties.isBinJvmDirRequired());
    EXPECT_TRUE(properties.isTrapConsoleCtrl());
    properties.m_customJavaBundle = "require_jre";
    EXPECT_TRUE(properties.isJavaBundleRequired());

    EXPECT_TRUE(Properties::isClassPathOption("-Djava.class.path=x"));
    EXPECT_TRUE(Properties::isClassPathOption("-Djava.class.path"));
    EXPECT_FALSE(Properties::isClassPathOption("-Djava.class.pat"));
    EXPECT_FALSE(Properties::isClassPathOption("-DJava.class.path=x"));
    EXPECT_TRUE(Properties::isLibraryPathOption("-Djava.library.path=x"));
    EXPECT_FALSE(Properties::isLibraryPathOption("-Djava.library.pat"));
}

TEST(PropertiesTest, SettingsForSelectionAndLaunch) {
    Properties properties;
    properties.m_customJvmPath = "a";
    properties.m_customJavaHomePath = "b";
    properties.m_customBinJvmDir = "prefer_server";
    properties.m_customJavaBundle = "require_sdk";
    properties.m_minJavaVersion = "1.8";
    properties.m_maxJavaVersion = "17";
    EXPECT_FALSE(properties.isRankAllSources());
    properties.m_rankAllSources = "Yes";
    EXPECT_TRUE(properties.isRankAllSources());
    const SelectionSettings selection = properties.selectionSettings();
    EXPECT_EQ(selection.m_customJvmPath, "a");
    EXPECT_EQ(selection.m_customJavaHomePath, "b");
    EXPECT_EQ(selection.m_customBinJvmDir, "prefer_server");
    EXPECT_EQ(selection.m_customJavaBundle, "require_sdk");
    EXPECT_EQ(selection.m_minJavaVersion, "1.8");
    EXPECT_EQ(selection.m_maxJavaVersion, "17");
    EXPECT_TRUE(selection.m_rankAllSources);
    EXPECT_TRUE(selection.isJavaBundleRequired());
    EXPECT_FALSE(selection.isBinJvmDirRequired());

    const JVMRecord jvm;
    properties.m_foundJvm = &jvm;
    properties.m_mainClass = "com.example.Main";
    properties.m_javaSystemProperties = {"-Xrs"};
    properties.m_jarsInClasspath = ";a.jar";
    properties.m_libraryPath = ";native";
    properties.m_commandLineArguments = {"x", "", "y"};
    properties.m_trapConsoleCtrl = "t";
    LaunchSettings launch = properties.launchSettings();
    EXPECT_EQ(launch.m_foundJvm, &jvm);
    EXPECT_EQ(launch.m_mainClass, "com.example.Main");
    EXPECT_EQ(launch.m_javaSystemProperties, std::vector<std::string>{"-Xrs"});
    EXPECT_EQ(launch.m_jarsInClasspath, ";a.jar");
    EXPECT_EQ(launch.m_libraryPath, ";native");
    EXPECT_EQ(launch.m_javaMainArguments, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(launch.m_trapConsoleCtrl);
    EXPECT_EQ(launch.m_debugFile, "");
    EXPECT_EQ(launch.m_propertiesDebugText, "");  // made only for a debug file
    properties.m_debugFile = "d.txt";
    launch = properties.launchSettings();
    EXPECT_EQ(launch.m_debugFile, "d.txt");
    EXPECT_EQ(launch.m_propertiesDebugText, properties.toDebugString());
    EXPECT_EQ(launch.getMainClassJniName(), "com/example/Main");
    EXPECT_EQ(properties.m_mainClass, "com.example.Main");  // the record keeps its text
}

TEST(PropertiesTest, MainClassJniNameRewritesTheField) {
    Properties properties;
    properties.m_mainClass = "com.example.Main";
    EXPECT_EQ(properties.getMainClassJniName(), "com/example/Main");
    EXPECT_EQ(properties.m_mainClass, "com/example/Main");
}

TEST(PropertiesTest, CopyIsMemberwise) {
    Properties properties;
    properties.addJavaSystemProperty("-Xrs");
    properties.m_memoryMax = 5;
    const Properties copy = properties;
    properties.m_javaSystemProperties.clear();
    EXPECT_EQ(copy.m_javaSystemProperties, std::vector<std::string>{"-Xrs"});
    EXPECT_EQ(copy.m_memoryMax, 5);
}

class PropertiesPlatformTest : public ::testing::Test {
protected:
    FakePlatform platform;
    ScopedErrorReporter reporter{platform};
    Properties properties;
};

TEST_F(PropertiesPlatformTest, JarSearchAddsFilesOnlyWithTheFolderAsWritten) {
    platform.addFile("C:\\App\\lib\\a.jar");
    platform.addFile("C:\\App\\lib\\B.Jar");
    platform.addFolder("C:\\App\\lib\\c.jar");
    platform.addFile("C:\\App\\lib\\d.zip");
    platform.addFile("C:\\App\\more\\e.jar");
    ASSERT_TRUE(platform.setCurrentDirectory("C:\\App"));

    properties.addJarsToClasspath(platform, "lib");
    EXPECT_EQ(properties.m_jarsInClasspath, ";lib\\a.jar;lib\\B.Jar");
    properties.addJarsToClasspath(platform, "C:\\App\\more\\");
    EXPECT_EQ(properties.m_jarsInClasspath, ";lib\\a.jar;lib\\B.Jar;C:\\App\\more\\e.jar");
    properties.addJarsToClasspath(platform, "missing");
    properties.addJarsToClasspath(platform, "");
    EXPECT_EQ(properties.m_jarsInClasspath, ";lib\\a.jar;lib\\B.Jar;C:\\App\\more\\e.jar");
}

TEST_F(PropertiesPlatformTest, LibraryFoldersAreAppendedUnchecked) {
    properties.addLibraryPath(platform, "native");
    properties.addLibraryPath(platform, "C:\\missing");
    EXPECT_EQ(properties.m_libraryPath, ";native;C:\\missing");
}

TEST_F(PropertiesPlatformTest, ProcessIdOptionOnlyWhenSwitchedOn) {
    platform.setProcessId(4000000000u);
    properties.addProcessIdProperty(platform, "no");
    EXPECT_TRUE(properties.m_javaSystemProperties.empty());
    properties.addProcessIdProperty(platform, "yes");
    EXPECT_EQ(properties.m_javaSystemProperties, std::vector<std::string>{"-Dprocess.id=4000000000"});
}

TEST_F(PropertiesPlatformTest, FailingJarSearchEndsWithItsMessage) {
    struct SearchThrows : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        std::vector<DirectoryEntry> findFiles(const std::string&) override { throw std::bad_alloc(); }
    } failing(platform);
    reporter.reporter().setShowDetail(true);
    EXPECT_THROW(properties.addJarsToClasspath(failing, "lib"), ProcessExit);
    ASSERT_EQ(platform.errorBoxes().size(), 1u);
    EXPECT_EQ(platform.errorBoxes()[0].text, "Error in Java launcher. Error adding jars to classpath.");
    EXPECT_EQ(platform.errorBoxes()[0].caption, "C:\\App\\launcher.exe");
    EXPECT_EQ(platform.exitCode(), 1);
}

TEST(PropertiesMemoryTest, HeapOptionsAreClampedAndInitComesFirst) {
    struct Case {
        std::int32_t max, maxLower, maxUpper, init, initLower, initUpper;
        std::vector<std::string> options;
    };
    const std::int32_t big = 2147483647;
    const Case cases[] = {
        {0, 0, big, 0, 0, big, {}},
        {0, 65536, big, 0, 0, big, {"-Xmx65536k"}},
        {1048576, 0, big, 0, 0, big, {"-Xmx1048576k"}},
        {500, 1000, 800, 0, 0, big, {"-Xmx800k"}},      // limits crossed: upper wins
        {800, 0, 800, 0, 0, big, {"-Xmx800k"}},         // equal to the upper limit
        {800, 0, 0, 0, 0, big, {}},                     // upper limit 0 suppresses
        {800, 0, -5, 0, 0, big, {}},
        {100, 0, big, 200, 0, big, {"-Xms200k", "-Xmx100k"}},  // init above max passes
        {0, 0, big, 0, 64, 32, {"-Xms32k"}},
        {-7, -9, big, 0, 0, big, {}},
    };
    for (const Case& c : cases) {
        Properties properties;
        properties.addJavaSystemProperty("-Xrs");
        properties.m_memoryMax = c.max;
        properties.m_memoryMaxLowerLimit = c.maxLower;
        properties.m_memoryMaxUpperLimit = c.maxUpper;
        properties.m_memoryInit = c.init;
        properties.m_memoryInitLowerLimit = c.initLower;
        properties.m_memoryInitUpperLimit = c.initUpper;
        properties.addMemoryOptions();
        std::vector<std::string> expected{"-Xrs"};
        expected.insert(expected.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(properties.m_javaSystemProperties, expected) << c.max << " " << c.maxLower << " " << c.maxUpper;
    }
}

}  // namespace
}  // namespace launcher
