#include "startup/LauncherMain.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "jvm/testing/FakeJvm.h"
#include "platform/PlatformWrapper.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/LauncherError.h"

namespace launcher {
namespace {

constexpr const char* kExe = "C:\\App\\bin\\launcher.exe";
constexpr const char* kLap = "C:\\App\\bin\\launcher.lap";
constexpr const char* kJvm = "C:\\Java\\jre6\\bin\\client\\jvm.dll";

// A JRE recorded in the registry whose jvm.dll is the scripted FakeJvm.
void installJre(FakePlatform& machine) {
    machine.setRegistryString("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0_16", "JavaHome",
                              "C:\\Java\\jre6");
    machine.addFile(kJvm);
    machine.addLibrary(kJvm, {{"JNI_CreateJavaVM", reinterpret_cast<Platform::Symbol>(&FakeJvm::createJavaVM)}});
}

// A launcher installed in C:\App\bin, started from D:\Work, with a JRE.
class LauncherMainTest : public ::testing::Test {
protected:
    LauncherMainTest() {
        platform.setExecutablePath(kExe);
        platform.addFolder("C:\\App\\bin");
        platform.addFolder("D:\\Work");
        platform.setCurrentDirectory("D:\\Work");
        installJre(platform);
    }

    int run(Platform& through, std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        return launcherMain(through, static_cast<int>(argv.size()), argv.data());
    }

    // Runs a start that must fail; returns the one box's text.
    std::string failingRun(Platform& through) {
        try {
            run(through, {kExe});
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
    FakeJvm jvm;
};

TEST_F(LauncherMainTest, NormalRunBuildsTheRecordAndReturnsZero) {
    // A relative debug file lands in the folder that is current at the launch.
    platform.addFile(kLap, "runova.main.class=com.example.Main\n-Dx=${CALLER_DIR}\nrunova.main.argument=c\n"
                           "runova.memory.max.lower.limit=65536\nrunova.debug.file=debug.txt\n");
    EXPECT_EQ(run(platform, {kExe, "a", "", "b"}), 0);
    const FakeJvm::Record record = jvm.record();
    EXPECT_EQ(record.mainCalls, 1);
    EXPECT_EQ(record.findClassNames.front(), "com/example/Main");
    EXPECT_EQ(record.mainArguments, (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(record.options, (std::vector<std::string>{"-Dx=D:\\Work", "-Xmx65536k"}));
    // Tried once by selection (loaded and unloaded), then loaded to start.
    EXPECT_EQ(platform.libraryLoadRequests(), (std::vector<std::string>{kJvm, kJvm}));
    EXPECT_EQ(platform.fileContent("C:\\App\\debug.txt"),
              "The chosen JVM: m_jvmPath=C:\\Java\\jre6\\bin\\client\\jvm.dll,m_javaBundle=jre,m_binJvmDir=client,"
              "m_comparableVersion=001.006.000.016.B2.D2.,m_javaHomePath=C:\\Java\\jre6,m_version=1.6.0_16,"
              "m_jrePath=C:\\Java\\jre6\\bin\\,m_acceptable=true\r\n"
              "The properties chosen: m_fullPathAndNameOfExe=C:\\App\\bin\\launcher.exe,m_selfHomePath=C:\\App,"
              "m_customJavaHomePath=,m_customBinJvmDir=,m_mainClass=com.example.Main,m_customJvmPath=,"
              "m_minJavaVersion=,m_maxJavaVersion=,m_trapConsoleCtrl=,m_jarsInClasspath=,m_libraryPath=,"
              "m_debugFile=debug.txt,m_callerDir=D:\\Work,m_javaSystemProperties[0]=-Dx=D:\\Work,"
              "m_javaSystemProperties[1]=-Xmx65536k,m_commandLineArguments[0]=a,m_commandLineArguments[1]=,"
              "m_commandLineArguments[2]=b,m_commandLineArguments[3]=,m_commandLineArguments[4]=,"
              "m_commandLineArguments[5]=,m_commandLineArguments[6]=c\r\n");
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
        installJre(machine);
        machine.forceInstanceLockResult(c.forced);
        if (c.heldElsewhere) machine.holdInstanceLock(kInstanceLockName);
        FakeJvm started;
        EXPECT_EQ(run(machine, {kExe}), c.exitCode);
        EXPECT_TRUE(machine.errorBoxes().empty());
        EXPECT_EQ(machine.openedFiles().empty(), c.exitCode == 1);
        EXPECT_EQ(started.record().mainCalls, c.exitCode == 0 ? 1 : 0);
    }
}

TEST_F(LauncherMainTest, MissingConfigurationShowsTheDefaultTextOnly) {
    EXPECT_EQ(failingRun(platform), "Error in Java launcher.");
    EXPECT_EQ(jvm.record().mainCalls, 0);
    EXPECT_TRUE(platform.libraryLoadRequests().empty());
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
            launcherMain(failing, 1, argv.data());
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
    EXPECT_EQ(launcherMain(platform, 0, nullptr), 0);
    EXPECT_EQ(jvm.record().mainArguments, std::vector<std::u16string>{u"x"});
}

TEST_F(LauncherMainTest, HomeFolderThatCannotBeEnteredKeepsTheCallersFolder) {
    platform.setExecutablePath("C:\\Gone\\launcher.exe");
    platform.addFile("C:\\Gone\\launcher.lap", "runova.main.class=M\nrunova.debug.file=debug.txt\n");
    struct NoFolderChange : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        bool setCurrentDirectory(const std::string&) override { return false; }
    } noChange(platform);
    EXPECT_EQ(run(noChange, {"C:\\Gone\\launcher.exe"}), 0);
    EXPECT_TRUE(platform.exists("D:\\Work\\debug.txt"));
    EXPECT_FALSE(platform.exists("C:\\Gone\\debug.txt"));
}

// Every place where the start-up, the configuration, JVM selection and the
// launch reach the platform or the JVM, made to fail in turn: each ends with
// exactly one box, its own text and exit code 1. Failures before the detail
// switch has been applied show the error text alone.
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
        // Only the .lap's own variable: selection reads the environment too.
        if (name == "X" && (fire(Fault::EnvironmentThrows) || fire(Fault::LateEnvironmentThrows))) {
            throw std::bad_alloc();
        }
        return PlatformWrapper::environmentVariable(name);
    }
    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override {
        if (fire(Fault::SelectionThrows)) throw std::bad_alloc();
        return PlatformWrapper::openLocalMachineKey(path, view);
    }
    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override {
        // The launch's load, after the one selection tries the library with.
        if (++m_loads == 2 && fire(Fault::LaunchThrows)) throw std::bad_alloc();
        return PlatformWrapper::loadLibrary(path);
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
    int m_loads = 0;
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
        {Fault::SelectionThrows, detailOn, detail + "Error getting JVM paths from registry."},
        {Fault::SelectionRaises, detailOn + "runova.min.java.version=99\n", detail + "No acceptable JVMs were found."},
        {Fault::LateEnvironmentThrows, detailOn + "-Dx=${FOUND_JAVA_HOME}${env.X}\n",
         detail + "Error getting value from property variable."},
        {Fault::LaunchThrows, detailOn, detail + "Error while launching program with JVM."},
        {Fault::LaunchRaises, detailOn, detail + "Cannot create Java VM."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        FakePlatform machine;
        machine.setExecutablePath(kExe);
        machine.addFolder("C:\\App\\lib");
        machine.addFile(kLap, c.lap);
        installJre(machine);
        FaultyPlatform faulty(machine, c.fault);
        FakeJvm::Script script;
        if (c.fault == Fault::LaunchRaises) script.createResult = JNI_ERR;
        FakeJvm scripted(script);
        std::vector<std::string> arguments{kExe};
        std::vector<char*> argv{arguments[0].data()};
        try {
            launcherMain(faulty, 1, argv.data());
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
    LauncherEndToEndTest() { platform.addFile("C:\\App\\lib\\app.jar"); }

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
