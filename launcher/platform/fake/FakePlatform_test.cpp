#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/PlatformWrapper.h"
#include "platform/ProcessExit.h"

namespace launcher {
namespace {

constexpr Platform::RegistryView kOwn = Platform::RegistryView::OwnWidth;
constexpr Platform::RegistryView kOther = Platform::RegistryView::OtherWidth;

std::string readAll(std::istream& stream) {
    std::string text;
    char c = 0;
    while (stream.get(c)) text += c;
    return text;
}

TEST(FakePlatformTest, FindFilesMatchesLastComponentInAnyCaseInCreationOrder) {
    FakePlatform platform;
    platform.addFile("C:\\App\\lib\\b.JAR");
    platform.addFile("C:\\App\\lib\\a.jar");
    platform.addFolder("C:\\App\\lib\\c.jar");
    platform.addFile("C:\\App\\lib\\readme.txt");

    const auto entries = platform.findFiles("c:\\app\\LIB\\*.jar");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "b.JAR");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "a.jar");
    EXPECT_EQ(entries[2].name, "c.jar");
    EXPECT_TRUE(entries[2].isDirectory);

    EXPECT_EQ(platform.findFiles("C:\\App\\lib\\?.jar").size(), 3u);
    EXPECT_EQ(platform.findFiles("C:\\App\\lib\\readme.txt").size(), 1u);
    EXPECT_EQ(platform.findFiles("C:\\App\\LIB").size(), 1u);
    EXPECT_TRUE(platform.findFiles("C:\\App\\missing\\*.jar").empty());
    EXPECT_TRUE(platform.findFiles("C:\\App\\lib\\").empty());
    EXPECT_TRUE(platform.findFiles("").empty());
}

TEST(FakePlatformTest, WildcardMatching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.jar", "a.jar", true},     {"*.jar", "A.JAR", true},   {"*.jar", "a.jar.bak", false},
        {"*.jar", ".jar", true},      {"?.jar", "ab.jar", false}, {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false},   {"*", "", true},            {"", "a", false},
        {"jvm.dll", "JVM.DLL", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FakePlatform::wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

TEST(FakePlatformTest, RelativePathsResolveAgainstTheCurrentFolder) {
    FakePlatform platform;
    platform.addFile("C:\\App\\lib\\a.jar");
    EXPECT_FALSE(platform.setCurrentDirectory("C:\\Nowhere"));
    ASSERT_TRUE(platform.setCurrentDirectory("c:\\app"));
    EXPECT_EQ(platform.currentDirectory(), "C:\\app");
    EXPECT_EQ(platform.findFiles("lib\\*.jar").size(), 1u);
    EXPECT_EQ(platform.findFiles(".\\lib\\..\\lib\\A.JAR").size(), 1u);
    EXPECT_EQ(platform.findFiles("\\App\\lib\\a.jar").size(), 1u);
    platform.setCurrentFolder("C:\\");
    EXPECT_EQ(platform.currentDirectory(), "C:\\");
}

TEST(FakePlatformTest, TextFilesDropCarriageReturnsBeforeLineFeeds) {
    FakePlatform platform;
    platform.addFile("C:\\a.txt", "one\r\ntwo\rthree\n");
    auto stream = platform.openTextFile("C:\\A.TXT");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), "one\ntwo\rthree\n");
    EXPECT_EQ(platform.openTextFile("C:\\missing.txt"), nullptr);
    platform.addFolder("C:\\dir");
    EXPECT_EQ(platform.openTextFile("C:\\dir"), nullptr);
}

TEST(FakePlatformTest, AppendWritesWindowsLineEndsAndNeedsAnExistingFolder) {
    FakePlatform platform;
    EXPECT_TRUE(platform.appendToFile("C:\\debug.txt", "a\n"));
    EXPECT_TRUE(platform.appendToFile("c:\\DEBUG.txt", "b\n"));
    EXPECT_EQ(platform.fileContent("C:\\debug.txt"), "a\r\nb\r\n");
    EXPECT_FALSE(platform.appendToFile("C:\\missing\\debug.txt", "a\n"));
}

TEST(FakePlatformTest, RegistryEnumeratesInGivenOrderAndHonoursBufferSizes) {
    FakePlatform platform;
    const std::string jdk = "SOFTWARE\\JavaSoft\\Java Development Kit";
    platform.setRegistryString(jdk + "\\1.6.0_16", "JavaHome", std::string(259, 'h'));
    platform.setRegistryString(jdk + "\\1.5.0_22", "JavaHome", std::string(260, 'h'));
    platform.setRegistryNonString(jdk + "\\1.5.0_22", "Other");

    EXPECT_EQ(platform.openLocalMachineKey("SOFTWARE\\JavaSoft\\Missing", kOwn), nullptr);
    auto key = platform.openLocalMachineKey("software\\javasoft\\java development kit", kOwn);
    ASSERT_NE(key, nullptr);
    std::string name;
    ASSERT_TRUE(key->enumerateSubKey(0, 260, name));
    EXPECT_EQ(name, "1.6.0_16");
    ASSERT_TRUE(key->enumerateSubKey(1, 260, name));
    EXPECT_EQ(name, "1.5.0_22");
    EXPECT_FALSE(key->enumerateSubKey(2, 260, name));
    EXPECT_FALSE(key->enumerateSubKey(0, 8, name));  // 8 characters need 9 bytes

    std::string value;
    auto first = platform.openLocalMachineKey(jdk + "\\1.6.0_16", kOwn);
    EXPECT_TRUE(first->queryStringValue("javahome", 260, value));
    EXPECT_EQ(value.size(), 259u);
    auto second = platform.openLocalMachineKey(jdk + "\\1.5.0_22", kOwn);
    EXPECT_FALSE(second->queryStringValue("JavaHome", 260, value));
    EXPECT_FALSE(second->queryStringValue("Other", 260, value));
    EXPECT_FALSE(second->queryStringValue("Absent", 260, value));
}

TEST(FakePlatformTest, RegistryViewsOfBothWidthsAreSeparate) {
    FakePlatform platform;
    const std::string jdk = "SOFTWARE\\JavaSoft\\JDK";
    platform.setRegistryString(jdk + "\\17", "JavaHome", "C:\\jdk17");
    platform.setRegistryString(jdk + "\\21", "JavaHome", "C:\\jdk21", kOther);
    std::string value;
    EXPECT_TRUE(platform.openLocalMachineKey(jdk + "\\17", kOwn)->queryStringValue("JavaHome", 260, value));
    EXPECT_EQ(value, "C:\\jdk17");
    EXPECT_EQ(platform.openLocalMachineKey(jdk + "\\21", kOwn), nullptr);
    EXPECT_EQ(platform.openLocalMachineKey(jdk + "\\17", kOther), nullptr);
    EXPECT_TRUE(platform.openLocalMachineKey(jdk + "\\21", kOther)->queryStringValue("JavaHome", 260, value));
    EXPECT_EQ(value, "C:\\jdk21");
}

TEST(FakePlatformTest, PosixConventionsOnTheSameFileSystem) {
    FakePlatform platform;
    platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk17");
    platform.setOperatingSystem(Platform::OperatingSystem::Posix);
    EXPECT_EQ(platform.pathSeparator(), '/');
    EXPECT_EQ(platform.pathListSeparator(), ':');
    EXPECT_FALSE(platform.caseInsensitiveFileNames());
    EXPECT_EQ(platform.openLocalMachineKey("SOFTWARE\\JavaSoft\\JDK", kOwn), nullptr);  // no registry
    platform.addFile("/usr/lib/jvm/jdk/release", "JAVA_VERSION=\"17\"\n");
    ASSERT_EQ(platform.findFiles("/usr/lib/jvm/*").size(), 1u);
    EXPECT_TRUE(platform.findFiles("/usr/lib/jvm/*")[0].isDirectory);
    platform.addFolder("/logs");
    ASSERT_TRUE(platform.appendToFile("/logs/report.txt", "a\nb\n"));
    EXPECT_EQ(platform.fileContent("/logs/report.txt"), "a\nb\n");  // no carriage returns
}

TEST(FakePlatformTest, InstanceLockIsHeldOnceAndCanBeForced) {
    FakePlatform platform;
    EXPECT_EQ(platform.createInstanceLock("X"), Platform::InstanceLock::Acquired);
    EXPECT_EQ(platform.createInstanceLock("X"), Platform::InstanceLock::AlreadyExists);
    EXPECT_EQ(platform.createInstanceLock("x"), Platform::InstanceLock::Acquired);
    platform.holdInstanceLock("Y");
    EXPECT_EQ(platform.createInstanceLock("Y"), Platform::InstanceLock::AlreadyExists);
    platform.forceInstanceLockResult(Platform::InstanceLock::AccessDenied);
    EXPECT_EQ(platform.createInstanceLock("Z"), Platform::InstanceLock::AccessDenied);
}

void exportedFunction() {}

TEST(FakePlatformTest, LibrariesLoadOnlyWhenRegisteredAndCountWhileLoaded) {
    FakePlatform platform;
    platform.addLibrary("C:\\Java\\bin\\client\\jvm.dll", {{"JNI_CreateJavaVM", &exportedFunction}});
    EXPECT_EQ(platform.loadLibrary("C:\\Java\\bin\\server\\jvm.dll"), nullptr);
    {
        auto library = platform.loadLibrary("c:\\java\\bin\\client\\JVM.DLL");
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(platform.loadedLibraryCount(), 1);
        EXPECT_EQ(library->symbol("JNI_CreateJavaVM"), &exportedFunction);
        EXPECT_EQ(library->symbol("jni_createjavavm"), nullptr);
    }
    EXPECT_EQ(platform.loadedLibraryCount(), 0);
    EXPECT_EQ(platform.libraryLoadRequests().size(), 2u);
}

TEST(FakePlatformTest, ErrorBoxesAndExitAreRecorded) {
    FakePlatform platform;
    platform.showErrorBox("caption", "text");
    ASSERT_EQ(platform.errorBoxes().size(), 1u);
    EXPECT_EQ(platform.errorBoxes()[0].caption, "caption");
    EXPECT_EQ(platform.errorBoxes()[0].text, "text");
    try {
        platform.exitProcess(3);
        FAIL() << "exitProcess returned";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.exitCode, 3);
    }
    EXPECT_EQ(platform.exitCode(), 3);
}

TEST(FakePlatformTest, EnvironmentAndMemory) {
    FakePlatform platform;
    platform.setEnvironmentVariable("Path", "x");
    EXPECT_EQ(platform.environmentVariable("PATH"), "x");
    platform.unsetEnvironmentVariable("path");
    EXPECT_FALSE(platform.environmentVariable("PATH").has_value());

    Platform::MemoryStatus status;
    platform.setMemoryStatus(2048, 1024);
    ASSERT_TRUE(platform.memoryStatus(status));
    EXPECT_EQ(status.totalPhysicalBytes, 2048u);
    EXPECT_EQ(status.availablePhysicalBytes, 1024u);
    platform.setMemoryStatusFails(true);
    EXPECT_FALSE(platform.memoryStatus(status));
}

TEST(FakePlatformTest, NarrowTextIsWindows1252) {
    FakePlatform platform;
    EXPECT_EQ(platform.narrowToUtf16("A\xE9\x80"), (std::u16string{u'A', u'\u00E9', u'\u20AC'}));
}

std::thread::id g_handlerThread;
bool handleCtrlC(std::uint32_t eventType) {
    g_handlerThread = std::this_thread::get_id();
    return eventType == Platform::CtrlC;
}

TEST(FakePlatformTest, ConsoleEventsRunTheHandlersOnAnotherThread) {
    FakePlatform platform;
    EXPECT_FALSE(platform.deliverConsoleEvent(Platform::CtrlC));
    ASSERT_TRUE(platform.setConsoleControlHandler(&handleCtrlC, true));
    EXPECT_EQ(platform.consoleControlHandlerCount(), 1u);
    EXPECT_TRUE(platform.deliverConsoleEvent(Platform::CtrlC));
    EXPECT_NE(g_handlerThread, std::this_thread::get_id());
    EXPECT_FALSE(platform.deliverConsoleEvent(Platform::CtrlLogoff));
    EXPECT_TRUE(platform.setConsoleControlHandler(&handleCtrlC, false));
    EXPECT_FALSE(platform.setConsoleControlHandler(&handleCtrlC, false));
    EXPECT_EQ(platform.consoleControlHandlerCount(), 0u);
}

TEST(PlatformWrapperTest, ForwardsWhatItDoesNotOverride) {
    FakePlatform fake;
    fake.addFile("C:\\a.jar");
    struct NoMemory : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        bool memoryStatus(MemoryStatus&) override { return false; }
    } wrapper(fake);
    Platform::MemoryStatus status;
    EXPECT_FALSE(wrapper.memoryStatus(status));
    EXPECT_EQ(wrapper.findFiles("C:\\*.jar").size(), 1u);
    EXPECT_EQ(wrapper.pathSeparator(), '\\');
    EXPECT_THROW(wrapper.exitProcess(1), ProcessExit);
    EXPECT_EQ(fake.exitCode(), 1);
}

}  // namespace
}  // namespace launcher
