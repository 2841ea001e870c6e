#include "startup/LauncherMain.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "jvm/JVMRecord.h"
#include "jvm/testing/FakeJvm.h"
#include "platform/PlatformWrapper.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/LauncherError.h"

namespace launcher {
namespace {

constexpr const char* kExe = "C:\\App\\bin\\launcher.exe";
constexpr const char* kLap = "C:\\App\\bin\\launcher.lap";

// A launcher installed in C:\App\bin, started from D:\Work.
class LauncherMainTest : public ::testing::Test {
protected:
    LauncherMainTest() {
        platform.setExecutablePath(kExe);
        platform.addFolder("C:\\App\\bin");
        platform.addFolder("D:\\Work");
        platform.setCurrentDirectory("D:\\Work");
        jvm.m_javaHomePath = "C:\\Java\\jre6";
    }

    LaunchSteps recordingSteps() {
        return LaunchSteps{[this](Properties&, Platform&) -> const JVMRecord& { return jvm; },
                           [this](Properties& properties, Platform& through) {
                               launched = properties;
                               currentFolderAtLaunch = through.currentDirectory();
                           }};
    }

    int run(Platform& through, std::vector<std::string> arguments, const LaunchSteps& steps) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        return launcherMain(through, static_cast<int>(argv.size()), argv.data(), steps);
    }

    // Runs a start that must fail; returns the one box's text.
    std::string failingRun(Platform& through, const LaunchSteps& steps) {
        try {
            run(through, {kExe}, steps);
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(exit.exitCode, 1);
            EXPECT_EQ(platform.errorBoxes().size(), 1u);
            if (platform.errorBoxes().empty()) return std::string();
            EXPECT_EQ(platform.errorBoxes().back().caption, kExe);
            return platform.errorBoxes().back().text;
        }
        ADD_FAILURE() << "the start did not fail";
        return std::string();
    }

    FakePlatform platform;
    JVMRecord jvm;
    std::optional<Properties> launched;
    std::string currentFolderAtLaunch;
};

TEST_F(LauncherMainTest, NormalRunBuildsTheRecordAndReturnsZero) {
    platform.addFile(kLap, "runova.main.class=com.example.Main\n-Dx=${CALLER_DIR}\nrunova.main.argument=c\n"
                           "runova.memory.max.lower.limit=65536\n");
    EXPECT_EQ(run(platform, {kExe, "a", "", "b"}, recordingSteps()), 0);
    ASSERT_TRUE(launched.has_value());
    EXPECT_EQ(launched->m_fullPathAndNameOfExe, kExe);
    EXPECT_EQ(launched->m_selfHomePath, "C:\\App");
    EXPECT_EQ(launched->m_callerDir, "D:\\Work");
    EXPECT_EQ(currentFolderAtLaunch, "C:\\App");
    EXPECT_EQ(launched->m_commandLineArgumentCount, 3);
    EXPECT_EQ(launched->getJavaMainArguments(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(launched->m_mainClass, "com.example.Main");
    EXPECT_EQ(launched->m_foundJvm, &jvm);
    EXPECT_EQ(launched->m_javaSystemProperties, (std::vector<std::string>{"-Dx=D:\\Work", "-Xmx65536k"}));
    EXPECT_TRUE(platform.errorBoxes().empty());
    EXPECT_EQ(platform.instanceLockRequests(),
              std::vector<std::string>{"CASHVIGIL-3B271A14-272E-4e22-94B1-75D8824653C4"});
}

TEST_F(LauncherMainTest, SecondCopyLeavesSilentlyWithoutReadingAnything) {
    struct Case {
        std::optional<Platform::InstanceLock> forced;
        bool heldElsewhere;
        int exitCode;
    };
    const Case cases[] = {
        {std::nullopt, true, 1},
        {Platform::InstanceLock::AccessDenied, false, 1},
        {Platform::InstanceLock::AlreadyExists, false, 1},
        {Platform::InstanceLock::Failed, false, 0},  // start-up goes on without the lock
    };
    for (const Case& c : cases) {
        FakePlatform machine;
        machine.setExecutablePath(kExe);
        machine.addFile(kLap, "runova.error.show.detail=yes\n");
        machine.forceInstanceLockResult(c.forced);
        if (c.heldElsewhere) machine.holdInstanceLock(kInstanceLockName);
        launched.reset();
        EXPECT_EQ(run(machine, {kExe}, recordingSteps()), c.exitCode);
        EXPECT_TRUE(machine.errorBoxes().empty());
        EXPECT_EQ(machine.openedFiles().empty(), c.exitCode == 1);
        EXPECT_EQ(launched.has_value(), c.exitCode == 0);
    }
}

TEST_F(LauncherMainTest, MissingConfigurationShowsTheDefaultTextOnly) {
    EXPECT_EQ(failingRun(platform, recordingSteps()), "Error in Java launcher.");
    EXPECT_FALSE(launched.has_value());
}

// When memory runs out, showing the box may fail too: the process still ends
// there with code 1, and the failure reaches no outer handler (a second,
// wrong message) and does not escape the main routine (a crash).
TEST_F(LauncherMainTest, BoxThatCannotBeShownStillEndsWithCodeOne) {
    struct Case {
        const char* name;
        bool boxFails;
        bool captionFails;
        std::vector<FakePlatform::ErrorBox> boxes;
    };
    const Case cases[] = {
        {"box fails", true, false, {}},
        {"caption fails", false, true, {{"", "Error in Java launcher."}}},
        {"both fail", true, true, {}},
    };
    for (const Case& c : cases) {
        FakePlatform machine;
        machine.setExecutablePath(kExe);
        struct Failing : PlatformWrapper {
            Failing(Platform& target, const Case& failures) : PlatformWrapper(target), m_case(failures) {}
            std::string executablePath() override {
                // The first call is start-up's; the next one the box's caption.
                if (m_case.captionFails && ++m_calls > 1) throw std::bad_alloc();
                return PlatformWrapper::executablePath();
            }
            void showErrorBox(const std::string& caption, const std::string& text) override {
                if (m_case.boxFails) throw std::bad_alloc();
                PlatformWrapper::showErrorBox(caption, text);
            }
            const Case& m_case;
            int m_calls = 0;
        } failing(machine, c);
        std::vector<std::string> arguments{kExe};
        std::vector<char*> argv{arguments[0].data()};
        try {
            launcherMain(failing, 1, argv.data(), recordingSteps());
            ADD_FAILURE() << c.name << ": the start did not fail";
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(exit.exitCode, 1) << c.name;
        } catch (...) {
            ADD_FAILURE() << c.name << ": an exception escaped the main routine";
        }
        ASSERT_EQ(machine.errorBoxes().size(), c.boxes.size()) << c.name;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(machine.errorBoxes()[i].caption, c.boxes[i].caption) << c.name;
            EXPECT_EQ(machine.errorBoxes()[i].text, c.boxes[i].text) << c.name;
        }
        EXPECT_EQ(machine.exitCode(), 1) << c.name;
    }
}

TEST_F(LauncherMainTest, EmptyArgumentVectorCountsAsNoArguments) {
    platform.addFile(kLap, "runova.main.argument=x\n");
    EXPECT_EQ(launcherMain(platform, 0, nullptr, recordingSteps()), 0);
    ASSERT_TRUE(launched.has_value());
    EXPECT_EQ(launched->m_commandLineArgumentCount, 0);
    EXPECT_EQ(launched->getJavaMainArguments(), std::vector<std::string>{"x"});
}

TEST_F(LauncherMainTest, HomeFolderThatCannotBeEnteredKeepsTheCallersFolder) {
    platform.setExecutablePath("C:\\Gone\\launcher.exe");
    platform.addFile("C:\\Gone\\launcher.lap", "runova.main.class=M\n");
    struct NoFolderChange : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        bool setCurrentDirectory(const std::string&) override { return false; }
    } noChange(platform);
    EXPECT_EQ(run(noChange, {"C:\\Gone\\launcher.exe"}, recordingSteps()), 0);
    EXPECT_EQ(currentFolderAtLaunch, "D:\\Work");
}

// Every place where the start-up and the configuration reach the platform or
// a step, made to fail in turn: each ends with exactly one box, its own text
// and exit code 1. Failures before the detail switch has been applied show the
// error text alone.
enum class Fault {
    InstanceLockThrows,
    ExecutablePathThrows,
    CurrentDirectoryThrows,
    SetCurrentDirectoryThrows,
    OpenThrows,
    OpenFails,
    JarSearchThrows,
    PathListSeparatorThrows,
    ExistenceSearchThrows,
    EnvironmentThrows,
    MemoryStatusFails,
    MemoryStatusThrows,
    ProcessIdThrows,
    SelectionThrows,
    SelectionRaises,
    LateEnvironmentThrows,
    LaunchThrows,
    LaunchRaises,
};

class FaultyPlatform : public PlatformWrapper {
public:
    FaultyPlatform(Platform& target, Fault fault) : PlatformWrapper(target), m_fault(fault) {}

    InstanceLock createInstanceLock(const std::string& name) override {
        if (fire(Fault::InstanceLockThrows)) throw std::bad_alloc();
        return PlatformWrapper::createInstanceLock(name);
    }
    std::string executablePath() override {
        if (fire(Fault::ExecutablePathThrows)) throw std::bad_alloc();
        return PlatformWrapper::executablePath();
    }
    std::string currentDirectory() override {
        if (fire(Fault::CurrentDirectoryThrows)) throw std::bad_alloc();
        return PlatformWrapper::currentDirectory();
    }
    bool setCurrentDirectory(const std::string& path) override {
        if (fire(Fault::SetCurrentDirectoryThrows)) throw std::bad_alloc();
        return PlatformWrapper::setCurrentDirectory(path);
    }
    std::unique_ptr<std::istream> openTextFile(const std::string& path) override {
        if (fire(Fault::OpenThrows)) throw std::bad_alloc();
        if (fire(Fault::OpenFails)) return nullptr;
        return PlatformWrapper::openTextFile(path);
    }
    std::vector<DirectoryEntry> findFiles(const std::string& pattern) override {
        if (fire(Fault::JarSearchThrows) || fire(Fault::ExistenceSearchThrows)) throw std::bad_alloc();
        return PlatformWrapper::findFiles(pattern);
    }
    char pathListSeparator() const override {
        if (m_fault == Fault::PathListSeparatorThrows) throw std::bad_alloc();
        return PlatformWrapper::pathListSeparator();
    }
    std::optional<std::string> environmentVariable(const std::string& name) override {
        if (fire(Fault::EnvironmentThrows) || fire(Fault::LateEnvironmentThrows)) throw std::bad_alloc();
        return PlatformWrapper::environmentVariable(name);
    }
    bool memoryStatus(MemoryStatus& status) override {
        if (fire(Fault::MemoryStatusThrows)) throw std::bad_alloc();
        if (fire(Fault::MemoryStatusFails)) return false;
        return PlatformWrapper::memoryStatus(status);
    }
    std::uint32_t processId() override {
        if (fire(Fault::ProcessIdThrows)) throw std::bad_alloc();
        return PlatformWrapper::processId();
    }

    // Fires once: the error box itself asks the platform again.
    bool fire(Fault fault) {
        if (fault != m_fault || m_fired) return false;
        m_fired = true;
        return true;
    }

private:
    const Fault m_fault;
    bool m_fired = false;
};

TEST_F(LauncherMainTest, EveryCallSiteReportsItsOwnMessage) {
    const std::string detailOn = "runova.error.show.detail=yes\n";
    struct Case {
        Fault fault;
        std::string lap;
        std::string text;
    };
    const std::string plain = "Error in Java launcher.";
    const std::string detail = "Error in Java launcher. ";
    const Case cases[] = {
        {Fault::InstanceLockThrows, detailOn, plain},
        {Fault::ExecutablePathThrows, detailOn, plain},
        {Fault::CurrentDirectoryThrows, detailOn, plain},
        {Fault::SetCurrentDirectoryThrows, detailOn, plain},
        {Fault::OpenThrows, detailOn, plain},
        {Fault::OpenFails, detailOn, plain},
        {Fault::JarSearchThrows, detailOn + "runova.classpath.jars.dir=lib\n", detail + "Error adding jars to classpath."},
        {Fault::PathListSeparatorThrows, detailOn + "runova.library.path.dir=lib\n",
         detail + "Error adding directories to java.library.path."},
        {Fault::ExistenceSearchThrows, detailOn + "runova.jvm.path=C:\\jvm.dll\n", detail + "Error processing property."},
        {Fault::EnvironmentThrows, detailOn + "-Dx=${env.X}\n", detail + "Error getting value from property variable."},
        {Fault::MemoryStatusFails, detailOn + "runova.memory.max.total.percent=50\n", detail + "Error processing property."},
        {Fault::MemoryStatusThrows, detailOn + "runova.memory.init.available.percent=50\n",
         detail + "Error processing property."},
        {Fault::ProcessIdThrows, detailOn + "runova.sysprop.process.id=yes\n", detail + "Error processing property."},
        {Fault::SelectionThrows, detailOn, detail + "Error loading properties from configuration file."},
        {Fault::SelectionRaises, detailOn, detail + "No acceptable JVMs were found."},
        {Fault::LateEnvironmentThrows, detailOn + "-Dx=${FOUND_JAVA_HOME}${env.X}\n",
         detail + "Error getting value from property variable."},
        {Fault::LaunchThrows, detailOn, plain},
        {Fault::LaunchRaises, detailOn, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        FakePlatform machine;
        machine.setExecutablePath(kExe);
        machine.addFolder("C:\\App\\lib");
        machine.addFile(kLap, c.lap);
        FaultyPlatform faulty(machine, c.fault);
        LaunchSteps steps{[&](Properties&, Platform&) -> const JVMRecord& {
                              if (faulty.fire(Fault::SelectionThrows)) throw std::bad_alloc();
                              if (faulty.fire(Fault::SelectionRaises)) throw LauncherError("No acceptable JVMs were found.");
                              return jvm;
                          },
                          [&](Properties&, Platform&) {
                              if (faulty.fire(Fault::LaunchThrows)) throw std::bad_alloc();
                              if (faulty.fire(Fault::LaunchRaises)) throw LauncherError("Cannot create Java VM.");
                          }};
        std::vector<std::string> arguments{kExe};
        std::vector<char*> argv{arguments[0].data()};
        try {
            launcherMain(faulty, 1, argv.data(), steps);
            ADD_FAILURE() << "the start did not fail";
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(exit.exitCode, 1);
        }
        ASSERT_EQ(machine.errorBoxes().size(), 1u);
        EXPECT_EQ(machine.errorBoxes()[0].text, c.text);
        EXPECT_EQ(machine.errorBoxes()[0].caption, kExe);
        EXPECT_EQ(machine.exitCode(), 1);
    }
}

// The whole start on the real selection and launch, with a scripted JVM
// registered as the jvm.dll of a JRE found in the registry.
class LauncherEndToEndTest : public LauncherMainTest {
protected:
    LauncherEndToEndTest() {
        const std::string jre = "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0_16";
        platform.setRegistryString(jre, "JavaHome", "C:\\Java\\jre6");
        platform.addFile("C:\\Java\\jre6\\bin\\client\\jvm.dll");
        platform.addLibrary("C:\\Java\\jre6\\bin\\client\\jvm.dll",
                            {{"JNI_CreateJavaVM", reinterpret_cast<Platform::Symbol>(&FakeJvm::createJavaVM)}});
        platform.addFile("C:\\App\\lib\\app.jar");
    }

    int start() {
        std::vector<std::string> arguments{kExe, "first"};
        std::vector<char*> argv{arguments[0].data(), arguments[1].data()};
        return launcherMain(platform, 2, argv.data());
    }
};

TEST_F(LauncherEndToEndTest, JavaMainReturningEndsWithZero) {
    platform.addFile(kLap, "runova.main.class=com.example.Main\n"
                           "runova.classpath.jars.dir=${SELF_HOME}\\lib\n"
                           "-Dhome=${FOUND_JAVA_HOME}\n"
                           "runova.main.argument=second\n");
    FakeJvm fakeJvm;
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(platform.errorBoxes().empty());
    const FakeJvm::Record record = fakeJvm.record();
    EXPECT_EQ(record.mainCalls, 1);
    EXPECT_EQ(record.options,
              (std::vector<std::string>{"-Dhome=C:\\Java\\jre6", "-Djava.class.path=;C:\\App\\lib\\app.jar"}));
    EXPECT_EQ(record.mainArguments, (std::vector<std::u16string>{u"first", u"second"}));
    EXPECT_EQ(platform.loadedLibraryCount(), 0);
}

TEST_F(LauncherEndToEndTest, ConfiguredTextAndDetailShowTheLaunchMessage) {
    platform.addFile(kLap, "runova.main.class=com.example.Main\n"
                           "runova.error.default.text=Cashvigil could not start.\n"
                           "runova.error.show.detail=true\n");
    FakeJvm::Script script;
    script.mainClass = FakeJvm::Lookup::FailsWithException;
    FakeJvm fakeJvm(script);
    EXPECT_THROW(start(), ProcessExit);
    ASSERT_EQ(platform.errorBoxes().size(), 1u);
    EXPECT_EQ(platform.errorBoxes()[0].text,
              "Cashvigil could not start. Error occurred while attempting to find Java class com/example/Main");
    EXPECT_EQ(platform.exitCode(), 1);
}

}  // namespace
}  // namespace launcher
