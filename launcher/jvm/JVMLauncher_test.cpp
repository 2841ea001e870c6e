#include "jvm/JVMLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "jvm/JVMRecord.h"
#include "jvm/LaunchSettings.h"
#include "jvm/testing/ExitDetail.h"
#include "jvm/testing/FakeJvm.h"
#include "platform/PlatformWrapper.h"
#include "platform/fake/AppendCountingPlatform.h"
#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

using Record = FakeJvm::Record;
using Lookup = FakeJvm::Lookup;

constexpr const char* kJvmPath = "C:\\jre6\\bin\\client\\jvm.dll";
constexpr const char* kMainSignature = "([Ljava/lang/String;)V";

Platform::Symbol createJavaVMSymbol() {
    return reinterpret_cast<Platform::Symbol>(&FakeJvm::createJavaVM);
}

// Records the console-control handler registrations and, optionally, stands
// in for a failing registration.
class HandlerSpy : public PlatformWrapper {
public:
    using PlatformWrapper::PlatformWrapper;
    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override {
        m_calls.push_back(add);
        if (add && m_addFails) return false;
        return PlatformWrapper::setConsoleControlHandler(handler, add);
    }
    std::vector<bool> m_calls;
    bool m_addFails = false;
};

// One launch: a fake machine with the chosen JVM's library, a fake JVM with
// its script, and the launch settings.
class Rig {
public:
    explicit Rig(FakeJvm::Script script = FakeJvm::Script()) : m_jvm(script) {
        m_record.m_jvmPath = kJvmPath;
        m_record.m_javaBundle = "jre";
        m_record.m_binJvmDir = "client";
        m_record.m_version = "1.6.0_16";
        m_record.m_comparableVersion = "001.006.000.016.B2.D2.";
        m_record.m_javaHomePath = "C:\\jre6";
        m_record.m_jrePath = "C:\\jre6\\bin\\";
        m_settings.m_foundJvm = &m_record;
        m_settings.m_mainClass = "com.example.Main";
        m_platform.addLibrary(kJvmPath, {{"JNI_CreateJavaVM", createJavaVMSymbol()}});
    }

    void launch() { JVMLauncher(m_settings, m_spy).launch(); }
    std::future<void> launchAsync() {
        return std::async(std::launch::async, [this] { launch(); });
    }
    std::string failureOfLaunch() {
        return m_reporter.exitDetailOf([&] { launch(); });
    }

    FakePlatform m_platform;
    HandlerSpy m_spy{m_platform};
    DetailReporter m_reporter{m_platform};
    JVMRecord m_record;
    LaunchSettings m_settings;
    FakeJvm m_jvm;
};

FakeJvm::Script blockingMain() {
    FakeJvm::Script script;
    script.mainBlocksUntilInitiateExit = true;
    return script;
}

// ---- A normal run ----------------------------------------------------------

TEST(JVMLauncherTest, NormalRunCallsMainAndTearsDown) {
    Rig rig;
    rig.m_settings.m_javaSystemProperties = {"-Dprocess.id=4242", "-Xss1m", "-Xms1024k",
                                               "-Xmx4096k"};
    rig.m_settings.m_jarsInClasspath = ";lib\\a.jar;lib\\b.jar";
    rig.m_settings.m_libraryPath = ";native";
    // Code page 1252 text arrives as UTF-16.
    rig.m_settings.m_javaMainArguments = {"first", "caf\xE9 \x80", "last"};

    rig.launch();

    const Record record = rig.m_jvm.record();
    EXPECT_TRUE(record.created);
    EXPECT_EQ(0x10002, record.initArgsVersion);
    EXPECT_EQ(JNI_FALSE, record.ignoreUnrecognized);
    EXPECT_EQ((std::vector<std::string>{"-Dprocess.id=4242", "-Xss1m", "-Xms1024k", "-Xmx4096k",
                                        "-Djava.class.path=;lib\\a.jar;lib\\b.jar",
                                        "-Djava.library.path=;native"}),
              record.options);
    EXPECT_EQ((std::vector<std::string>{"com/example/Main", "java/lang/String"}),
              record.findClassNames);
    EXPECT_EQ((std::vector<FakeJvm::StaticMethodLookup>{{"main", kMainSignature}}),
              record.staticMethodLookups);
    EXPECT_EQ((std::vector<std::u16string>{u"first", u"caf\u00e9 \u20ac", u"last"}),
              record.mainArguments);
    EXPECT_EQ(1, record.mainCalls);
    EXPECT_EQ(1, record.destroys);
    EXPECT_EQ("DestroyJavaVM", record.calls.back());
    EXPECT_EQ(0, record.exceptionDescribes);
    EXPECT_EQ(0, record.attaches);

    EXPECT_EQ("com/example/Main", rig.m_settings.m_mainClass);
    EXPECT_EQ((std::vector<std::string>{kJvmPath}), rig.m_platform.libraryLoadRequests());
    EXPECT_EQ(0, rig.m_platform.loadedLibraryCount());
    EXPECT_EQ(0u, rig.m_platform.consoleControlHandlerCount());
    // The handler is removed even though trapping is off.
    EXPECT_EQ((std::vector<bool>{false}), rig.m_spy.m_calls);
    EXPECT_TRUE(rig.m_platform.errorBoxes().empty());
}

TEST(JVMLauncherTest, NoArgumentsGiveMainAnEmptyArray) {
    Rig rig;
    rig.m_settings.m_javaMainArguments = {};
    rig.launch();
    const Record record = rig.m_jvm.record();
    EXPECT_EQ(1, record.mainCalls);
    EXPECT_TRUE(record.mainArguments.empty());
    EXPECT_TRUE(record.options.empty());
}

// ---- Creation arguments ----------------------------------------------------

TEST(JVMLauncherTest, ClassPathAndLibraryPathAreMergedOrAppended) {
    struct Case {
        std::vector<std::string> options;
        const char* jars;
        const char* libraryPath;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // A configured class path takes the jars; no second option.
        {{"-Djava.class.path=lib\\x.jar"}, ";a.jar;b.jar", "",
         {"-Djava.class.path=lib\\x.jar;a.jar;b.jar"}},
        // Nothing configured, nothing found: no option at all.
        {{"-Xmx64m"}, "", "", {"-Xmx64m"}},
        // Every matching option is extended.
        {{"-Djava.class.path=a", "-Djava.library.path=n", "-Djava.class.path=b"}, ";j", ";l",
         {"-Djava.class.path=a;j", "-Djava.library.path=n;l", "-Djava.class.path=b;j"}},
        // The prefix tests are exact and case-sensitive.
        {{"-Djava.class.pat=x", "-DJava.library.path=y"}, ";j", ";l",
         {"-Djava.class.pat=x", "-DJava.library.path=y", "-Djava.class.path=;j",
          "-Djava.library.path=;l"}},
        // An option that merely begins with the prefix counts too.
        {{"-Djava.class.pathology"}, ";j", "", {"-Djava.class.pathology;j"}},
        // A configured library path, jars found: class path added at the end.
        {{"-Djava.library.path=n", "-Xms1k"}, ";j", ";l",
         {"-Djava.library.path=n;l", "-Xms1k", "-Djava.class.path=;j"}},
        {{}, "", ";l", {"-Djava.library.path=;l"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.m_settings.m_javaSystemProperties = c.options;
        rig.m_settings.m_jarsInClasspath = c.jars;
        rig.m_settings.m_libraryPath = c.libraryPath;
        JavaVMInitArgs args{};
        std::vector<JavaVMOption> options;
        JVMLauncher launcher(rig.m_settings, rig.m_spy);
        launcher.setupInitArguments(args, options);

        std::vector<std::string>& entries = rig.m_settings.m_javaSystemProperties;
        EXPECT_EQ(c.expected, entries);
        EXPECT_EQ(JNI_VERSION_1_2, args.version);
        EXPECT_EQ(JNI_FALSE, args.ignoreUnrecognized);
        // After the list's options, the JVM's printing and exit hooks.
        ASSERT_EQ(static_cast<jint>(entries.size() + 3), args.nOptions);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The options point into the list itself.
            EXPECT_EQ(entries[i].data(), args.options[i].optionString);
            EXPECT_EQ(nullptr, args.options[i].extraInfo);
        }
        const char* const hooks[] = {"vfprintf", "exit", "abort"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_STREQ(hooks[i], args.options[entries.size() + i].optionString);
            EXPECT_NE(nullptr, args.options[entries.size() + i].extraInfo);
        }
    }
}

// ---- Debug lines ------------------------------------------------------------

TEST(JVMLauncherTest, DebugFileGetsTwoLinesPerStart) {
    Rig rig;
    rig.m_platform.addFolder("C:\\App");
    rig.m_settings.m_debugFile = "C:\\App\\debug.log";
    rig.m_settings.m_propertiesDebugText = "m_fullPathAndNameOfExe=C:\\App\\launcher.exe,m_selfHomePath=C:\\App";
    rig.m_settings.m_javaSystemProperties = {"-Xmx64m"};
    rig.m_settings.m_javaMainArguments = {"a"};

    rig.launch();

    const std::string firstStart =
        "The chosen JVM: m_jvmPath=C:\\jre6\\bin\\client\\jvm.dll,m_javaBundle=jre,"
        "m_binJvmDir=client,m_comparableVersion=001.006.000.016.B2.D2.,m_javaHomePath=C:\\jre6,"
        "m_version=1.6.0_16,m_jrePath=C:\\jre6\\bin\\,m_acceptable=true\r\n"
        "The properties chosen: m_fullPathAndNameOfExe=C:\\App\\launcher.exe,m_selfHomePath=C:\\App\r\n";
    EXPECT_EQ(firstStart, rig.m_platform.fileContent("C:\\App\\debug.log"));

    // A second start appends its two lines.
    rig.launch();
    EXPECT_EQ(firstStart + firstStart, rig.m_platform.fileContent("C:\\App\\debug.log"));
}

TEST(JVMLauncherTest, NoDebugFileNoDebugLines) {
    Rig rig;
    AppendCountingPlatform spy(rig.m_platform);
    JVMLauncher(rig.m_settings, spy).launch();
    EXPECT_EQ(0, spy.appends());
    EXPECT_EQ(1, rig.m_jvm.record().mainCalls);
}

TEST(JVMLauncherTest, UnwritableDebugFileDoesNotStopTheStart) {
    Rig rig;
    rig.m_settings.m_debugFile = "C:\\Missing\\debug.log";
    rig.launch();
    EXPECT_EQ(1, rig.m_jvm.record().mainCalls);
    EXPECT_TRUE(rig.m_platform.errorBoxes().empty());
}

// ---- Failures, in the order the steps can produce them ----------------------

TEST(JVMLauncherTest, EveryFailureEndsWithItsStepsMessage) {
    enum class Setup { None, NoLibrary, NoEntryPoint, NoJvmChosen, HandlerRefused };
    struct Case {
        const char* message;
        Setup setup;
        FakeJvm::Script script;
        int describes;  // the JVM printed the pending exception
    };
    const auto script = [](auto change) {
        FakeJvm::Script s;
        change(s);
        return s;
    };
    const FakeJvm::Script plain;
    const Case cases[] = {
        // The library and the loader's reason follow the launch's message.
        {"Error while launching program with JVM. C:\\other\\jvm.dll could not be loaded: "
         "C:\\other\\jvm.dll: No such file or directory",
         Setup::NoLibrary, plain, 0},
        {"Error while launching program with JVM. C:\\plain.dll exports no JNI_CreateJavaVM.", Setup::NoEntryPoint,
         plain, 0},
        {"Error while launching program with JVM.", Setup::NoJvmChosen, plain, 0},
        {"Cannot create Java VM.", Setup::None,
         script([](FakeJvm::Script& s) { s.createResult = JNI_ERR; }), 0},
        {"Error occurred while creating Java VM.", Setup::None,
         script([](FakeJvm::Script& s) { s.createLeavesException = true; }), 1},
        {"Error occurred while attempting to find Java class com/example/Main", Setup::None,
         script([](FakeJvm::Script& s) { s.mainClass = Lookup::FailsWithException; }), 1},
        {"Cannot find main Java class com/example/Main", Setup::None,
         script([](FakeJvm::Script& s) { s.mainClass = Lookup::FailsWithoutException; }), 0},
        {"Error occurred while getting main method in Java class com/example/Main", Setup::None,
         script([](FakeJvm::Script& s) { s.mainMethod = Lookup::FailsWithException; }), 1},
        {"Cannot find main method in Java class.", Setup::None,
         script([](FakeJvm::Script& s) { s.mainMethod = Lookup::FailsWithoutException; }), 0},
        {"Error creating new object array to hold command line arguments.", Setup::None,
         script([](FakeJvm::Script& s) { s.arrayCreationFails = true; }), 0},
        {"Error occurred while setting command line arguments for the Java class com/example/Main",
         Setup::None, script([](FakeJvm::Script& s) { s.newStringLeavesException = true; }), 1},
        {"Unable to catch console ctrl events.", Setup::HandlerRefused, plain, 0},
        {"Error occured while calling main method in Java class com/example/Main", Setup::None,
         script([](FakeJvm::Script& s) { s.mainThrows = true; }), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Rig rig(c.script);
        rig.m_settings.m_javaMainArguments = {"arg"};
        switch (c.setup) {
            case Setup::None:
                break;
            case Setup::NoLibrary:
                rig.m_record.m_jvmPath = "C:\\other\\jvm.dll";
                break;
            case Setup::NoEntryPoint:
                rig.m_record.m_jvmPath = "C:\\plain.dll";
                rig.m_platform.addLibrary("C:\\plain.dll", {{"JNI_GetCreatedJavaVMs", createJavaVMSymbol()}});
                break;
            case Setup::NoJvmChosen:
                rig.m_settings.m_foundJvm = nullptr;
                break;
            case Setup::HandlerRefused:
                rig.m_settings.m_trapConsoleCtrl = true;
                rig.m_spy.m_addFails = true;
                break;
        }
        EXPECT_EQ(c.message, rig.failureOfLaunch());
        const Record record = rig.m_jvm.record();
        EXPECT_EQ(c.describes, record.exceptionDescribes);
        // A failed start neither destroys the JVM nor removes the handler.
        EXPECT_EQ(0, record.destroys);
        EXPECT_TRUE(rig.m_spy.m_calls.empty() || rig.m_spy.m_calls == std::vector<bool>{true});
    }
}

TEST(JVMLauncherTest, MainThrowingLeavesTheHandlerInPlace) {
    FakeJvm::Script script;
    script.mainThrows = true;
    Rig rig(script);
    rig.m_settings.m_trapConsoleCtrl = true;
    EXPECT_EQ("Error occured while calling main method in Java class com/example/Main",
              rig.failureOfLaunch());
    EXPECT_EQ((std::vector<bool>{true}), rig.m_spy.m_calls);
    EXPECT_EQ(0, rig.m_jvm.record().destroys);
    // With the launcher gone, an event is still handled and reaches nothing.
    EXPECT_TRUE(rig.m_platform.deliverConsoleEvent(Platform::CtrlC));
    EXPECT_EQ(0, rig.m_jvm.record().attaches);
}

// ---- Console control ---------------------------------------------------------

TEST(JVMLauncherTest, ConsoleHandlerTable) {
    struct Case {
        std::uint32_t event;
        bool handled;
    };
    const Case cases[] = {{0, true},  {1, true},  {2, true},  {3, false}, {4, false},
                          {5, true},  {6, true},  {7, false}, {1000, false}};
    // No launcher registered: handled events relay to nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(c.handled, JVMLauncher::consoleCtrlHandler(c.event)) << c.event;
    }
}

TEST(JVMLauncherTest, ConsoleEventsRelayToInitiateExitOnAnotherThread) {
    for (const std::uint32_t event :
         {Platform::CtrlC, Platform::CtrlBreak, Platform::CtrlClose, Platform::CtrlShutdown}) {
        SCOPED_TRACE(event);
        Rig rig(blockingMain());
        rig.m_settings.m_trapConsoleCtrl = true;
        auto launched = rig.launchAsync();
        ASSERT_TRUE(rig.m_jvm.waitUntilMainRunning());
        EXPECT_EQ(1u, rig.m_platform.consoleControlHandlerCount());

        // A logoff is swallowed without a call.
        EXPECT_TRUE(rig.m_platform.deliverConsoleEvent(Platform::CtrlLogoff));
        EXPECT_EQ(0, rig.m_jvm.record().attaches);

        EXPECT_TRUE(rig.m_platform.deliverConsoleEvent(event));
        launched.get();  // initiateExit let main return

        const Record record = rig.m_jvm.record();
        EXPECT_EQ((std::vector<jint>{0}), record.initiateExitValues);
        EXPECT_EQ(1, record.attaches);
        EXPECT_EQ(1, record.detaches);
        EXPECT_EQ((std::vector<std::string>{"com/example/Main", "java/lang/String",
                                            "com/example/Main"}),
                  record.findClassNames);
        EXPECT_EQ((std::vector<FakeJvm::StaticMethodLookup>{{"main", kMainSignature},
                                                            {"initiateExit", "(I)V"}}),
                  record.staticMethodLookups);
        EXPECT_EQ(0, record.exceptionDescribes);
        EXPECT_EQ(1, record.destroys);
        EXPECT_EQ(0, record.callsAfterDestroy);
        EXPECT_EQ((std::vector<bool>{true, false}), rig.m_spy.m_calls);
        EXPECT_EQ(0u, rig.m_platform.consoleControlHandlerCount());
        EXPECT_TRUE(rig.m_platform.errorBoxes().empty());
    }
}

TEST(JVMLauncherTest, MissingInitiateExitIsDescribedAndStillHandled) {
    FakeJvm::Script script = blockingMain();
    script.initiateExitMissing = true;
    Rig rig(script);
    rig.m_settings.m_trapConsoleCtrl = true;
    auto launched = rig.launchAsync();
    ASSERT_TRUE(rig.m_jvm.waitUntilMainRunning());

    EXPECT_TRUE(rig.m_platform.deliverConsoleEvent(Platform::CtrlC));
    Record record = rig.m_jvm.record();
    EXPECT_TRUE(record.initiateExitValues.empty());
    EXPECT_EQ(1, record.exceptionDescribes);
    EXPECT_EQ(1, record.attaches);
    EXPECT_EQ(1, record.detaches);

    rig.m_jvm.releaseMain();
    launched.get();
    record = rig.m_jvm.record();
    EXPECT_EQ(1, record.destroys);
    EXPECT_TRUE(rig.m_platform.errorBoxes().empty());
}

TEST(JVMLauncherTest, FailedAttachEndsTheRelayQuietly) {
    FakeJvm::Script script = blockingMain();
    script.attachFails = true;
    Rig rig(script);
    rig.m_settings.m_trapConsoleCtrl = true;
    auto launched = rig.launchAsync();
    ASSERT_TRUE(rig.m_jvm.waitUntilMainRunning());

    EXPECT_TRUE(rig.m_platform.deliverConsoleEvent(Platform::CtrlBreak));
    const Record record = rig.m_jvm.record();
    EXPECT_EQ(2u, record.findClassNames.size());  // no lookup by the relay
    EXPECT_EQ(0, record.detaches);

    rig.m_jvm.releaseMain();
    launched.get();
}

TEST(JVMLauncherTest, WithoutTrappingNoHandlerIsAdded) {
    FakeJvm::Script script;
    script.mainBlocksUntilReleased = true;
    Rig rig(script);
    rig.m_settings.m_trapConsoleCtrl = false;
    auto launched = rig.launchAsync();
    ASSERT_TRUE(rig.m_jvm.waitUntilMainRunning());
    EXPECT_EQ(0u, rig.m_platform.consoleControlHandlerCount());
    EXPECT_FALSE(rig.m_platform.deliverConsoleEvent(Platform::CtrlC));  // default course
    rig.m_jvm.releaseMain();
    launched.get();
    EXPECT_EQ(0, rig.m_jvm.record().attaches);
    EXPECT_EQ((std::vector<bool>{false}), rig.m_spy.m_calls);
}

TEST(JVMLauncherTest, RelaysMayOverlap) {
    FakeJvm::Script script;
    script.mainBlocksUntilReleased = true;
    script.initiateExitRendezvous = 2;
    Rig rig(script);
    rig.m_settings.m_trapConsoleCtrl = true;
    auto launched = rig.launchAsync();
    ASSERT_TRUE(rig.m_jvm.waitUntilMainRunning());

    auto first = rig.m_platform.deliverConsoleEventAsync(Platform::CtrlC);
    auto second = rig.m_platform.deliverConsoleEventAsync(Platform::CtrlClose);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    Record record = rig.m_jvm.record();
    EXPECT_EQ(2u, record.initiateExitValues.size());
    EXPECT_EQ(0, record.rendezvousMissed);  // both were inside initiateExit at once
    EXPECT_EQ(2, record.detaches);

    rig.m_jvm.releaseMain();
    launched.get();
    EXPECT_EQ(1, rig.m_jvm.record().destroys);
}

// HotSpot may block a relay for good in DetachCurrentThread when main returns
// (through initiateExit) while the relay detaches. The start must still end,
// and the relay's code must stay loaded under it.
TEST(JVMLauncherTest, RelayStuckInDetachNeitherHoldsUpTheEndNorLosesItsLibrary) {
    FakeJvm::Script script = blockingMain();
    script.detachBlocksUntilReleased = true;
    Rig rig(script);
    rig.m_settings.m_trapConsoleCtrl = true;
    auto launched = rig.launchAsync();
    ASSERT_TRUE(rig.m_jvm.waitUntilMainRunning());

    auto relay = rig.m_platform.deliverConsoleEventAsync(Platform::CtrlC);
    const bool ended = launched.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const int librariesLoaded = rig.m_platform.loadedLibraryCount();
    rig.m_jvm.releaseDetach();  // let the relay go before any assertion can return
    ASSERT_TRUE(ended) << "the start waited for a relay stuck in the JVM";
    launched.get();
    EXPECT_TRUE(relay.get());
    EXPECT_EQ(1, librariesLoaded);
    EXPECT_EQ((std::vector<jint>{0}), rig.m_jvm.record().initiateExitValues);
}

// An event that arrives after the JVM has been destroyed and unloaded but
// before the handler is removed: delivered from the removal call itself.
class LateEvent : public PlatformWrapper {
public:
    LateEvent(FakePlatform& platform, FakeJvm& jvm) : PlatformWrapper(platform), m_platform(platform), m_jvm(jvm) {}
    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override {
        if (!add) {
            m_destroysBefore = m_jvm.record().destroys;
            m_librariesLoaded = m_platform.loadedLibraryCount();
            m_handled = m_platform.deliverConsoleEvent(Platform::CtrlC);
        }
        return PlatformWrapper::setConsoleControlHandler(handler, add);
    }
    FakePlatform& m_platform;
    FakeJvm& m_jvm;
    int m_destroysBefore = -1;
    int m_librariesLoaded = -1;
    bool m_handled = false;
};

TEST(JVMLauncherTest, EventBetweenUnloadAndRemovalDoesNotReachTheDestroyedJvm) {
    Rig rig;
    rig.m_settings.m_trapConsoleCtrl = true;
    LateEvent late(rig.m_platform, rig.m_jvm);
    JVMLauncher(rig.m_settings, late).launch();

    EXPECT_EQ(1, late.m_destroysBefore);
    EXPECT_EQ(0, late.m_librariesLoaded);
    EXPECT_TRUE(late.m_handled);
    const Record record = rig.m_jvm.record();
    EXPECT_EQ(0, record.attaches);
    EXPECT_EQ(0, record.callsAfterDestroy);
    EXPECT_TRUE(record.initiateExitValues.empty());
    EXPECT_EQ(0u, rig.m_platform.consoleControlHandlerCount());
}

// Throws from one chosen platform call, as memory exhaustion would.
class FaultyLaunchPlatform : public PlatformWrapper {
public:
    FaultyLaunchPlatform(Platform& target, std::string failing)
        : PlatformWrapper(target), m_failing(std::move(failing)) {}
    bool appendToFile(const std::string& path, const std::string& text) override {
        fail("appendToFile");
        return PlatformWrapper::appendToFile(path, text);
    }
    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override {
        fail("loadLibrary");
        return PlatformWrapper::loadLibrary(path);
    }
    std::u16string narrowToUtf16(const std::string& text) override {
        fail("narrowToUtf16");
        return PlatformWrapper::narrowToUtf16(text);
    }
    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override {
        fail("setConsoleControlHandler");
        return PlatformWrapper::setConsoleControlHandler(handler, add);
    }

private:
    void fail(const char* call) const {
        if (m_failing == call) throw std::bad_alloc();
    }
    std::string m_failing;
};

// A JVM that refuses its options (-Xms above -Xmx) prints why and ends the
// process itself from inside its creation, through its exit or abort hook;
// one that returns a failure prints why as well. The launch ends with its
// own message either way, the JVM's text as the detail.
TEST(JVMLauncherTest, RefusedCreationEndsWithTheCreationMessageAndTheJvmsText) {
    using Ends = FakeJvm::Script::CreateEnds;
    const std::string said =
        "Error occurred during initialization of VM\nInitial heap size set to a larger value than the maximum heap "
        "size\n";
    const std::string expected =
        "Cannot create Java VM. Error occurred during initialization of VM Initial heap size set to a larger value "
        "than the maximum heap size";
    for (const Ends ends : {Ends::CallsExitHook, Ends::CallsAbortHook, Ends::Returns}) {
        FakeJvm::Script script;
        script.createPrints = said;
        script.createEnds = ends;
        script.createResult = JNI_EINVAL;
        Rig rig(script);
        EXPECT_EQ(expected, rig.failureOfLaunch()) << static_cast<int>(ends);
        const Record record = rig.m_jvm.record();
        EXPECT_EQ((std::vector<std::string>{"vfprintf", "exit", "abort"}), record.hooks);
        EXPECT_EQ(0, record.mainCalls);
    }
    // A later start's message holds only what its own JVM said.
    FakeJvm::Script quiet;
    quiet.createResult = JNI_ERR;
    Rig rig(quiet);
    EXPECT_EQ("Cannot create Java VM.", rig.failureOfLaunch());
}

// The debug file names each installed JVM that selection passed over
// because its library did not load, with the loader's reason.
TEST(JVMLauncherTest, DebugFileNamesTheLibrariesThatDidNotLoad) {
    Rig rig;
    rig.m_platform.addFolder("C:\\App");
    rig.m_settings.m_debugFile = "C:\\App\\debug.log";
    rig.m_settings.m_jvmLoadFailures = {"C:\\jdk-21\\bin\\server\\jvm.dll: %1 is not a valid Win32 application. (193)"};
    rig.launch();
    const std::string text = rig.m_platform.fileContent("C:\\App\\debug.log").value_or("");
    EXPECT_EQ(0u, text.find("Did not load: C:\\jdk-21\\bin\\server\\jvm.dll: %1 is not a valid Win32 application. "
                            "(193)\r\nThe chosen JVM: "))
        << text;
}

TEST(JVMLauncherTest, PlatformFailuresEndWithTheLaunchMessage) {
    for (const char* failing :
         {"appendToFile", "loadLibrary", "narrowToUtf16", "setConsoleControlHandler"}) {
        Rig rig;
        rig.m_platform.addFolder("C:\\App");
        rig.m_settings.m_debugFile = "C:\\App\\debug.log";
        rig.m_settings.m_trapConsoleCtrl = true;
        rig.m_settings.m_javaMainArguments = {"arg"};
        FaultyLaunchPlatform faulty(rig.m_platform, failing);
        EXPECT_EQ("Error while launching program with JVM.", rig.m_reporter.exitDetailOf([&] {
            JVMLauncher(rig.m_settings, faulty).launch();
        })) << failing;
        EXPECT_EQ(0, rig.m_jvm.record().destroys) << failing;
    }
}

}  // namespace
}  // namespace launcher
