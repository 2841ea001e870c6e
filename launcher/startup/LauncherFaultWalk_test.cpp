// Every platform call of whole starts, made to fail in turn.
//
// Each scenario is a start through launcherMain on an in-memory machine with
// a scripted JVM. A first run without a fault records the calls the start
// makes (every call passes through PlatformWrapper's one interception point,
// so a call added to the code later is walked as soon as it exists). Then,
// for every call k and every way that call can fail (each failure result its
// contract names, and a thrown std::bad_alloc), the same start runs again
// with call k failing that way, and must end as the launcher's rules say:
//
// - thrown: with the message of the innermost catch-all handler running at
//   the failing call (the error text alone in the outermost steps), exit
//   code 1 and exactly one box; a failure while the box itself is shown
//   ends the process with code 1 and changes nothing else;
// - a failure result: as the call's rule below says (a message, a silent end
//   with code 1), or else the start goes on as if nothing had failed.
//
// Never a crash, an exception out of main, a second box or another message.
#include "startup/LauncherMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "jvm/JVMRecord.h"
#include "jvm/LaunchSettings.h"
#include "jvm/RuntimeLayout.h"
#include "jvm/StartupCache.h"
#include "jvm/StartupCacheBuilder.h"
#include "jvm/testing/FakeJvm.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FaultInjectingPlatform.h"
#include "startup/ErrorReporter.h"
#include "startup/GuardScope.h"

namespace launcher {
namespace {

constexpr const char* kExe = "C:\\App\\bin\\launcher.exe";
constexpr const char* kLap = "C:\\App\\bin\\launcher.lap";
constexpr const char* kLoadingFile = "Error loading properties from configuration file.";

using Fault = FaultInjectingPlatform::Fault;

// ---- The machine ---------------------------------------------------------

void addJvm(FakePlatform& machine, const std::string& path) {
    machine.addFile(path);
    machine.addLibrary(path, {{"JNI_CreateJavaVM", reinterpret_cast<Platform::Symbol>(&FakeJvm::createJavaVM)}});
}

void addInstallation(FakePlatform& machine, const std::string& key, const std::string& version,
                     const std::string& home, const std::vector<std::string>& jvms) {
    machine.setRegistryString("SOFTWARE\\JavaSoft\\" + key + "\\" + version, "JavaHome", home);
    for (const std::string& jvm : jvms) addJvm(machine, home + jvm);
}

// A Linux launcher in /opt/app/bin started from /home/user.
void posixMachine(FakePlatform& machine) {
    machine.setOperatingSystem(Platform::OperatingSystem::Posix);
    machine.setExecutablePath("/opt/app/bin/launcher");
    machine.addFolder("/opt/app/bin");
    machine.addFolder("/home/user");
    machine.setCurrentFolder("/home/user");
}

// A launcher in C:\App\bin started from D:\Work, jars and native folders,
// an environment variable, and four registered installations (each a
// loadable JVM), so that losing any one of them still leaves a JVM.
void commonMachine(FakePlatform& machine) {
    machine.setExecutablePath(kExe);
    machine.addFolder("C:\\App\\bin");
    machine.addFolder("C:\\App\\native");
    machine.addFile("C:\\App\\lib\\a.jar");
    machine.addFile("C:\\App\\lib\\b.jar");
    machine.addFolder("D:\\Work");
    machine.setCurrentFolder("D:\\Work");
    machine.setEnvironmentVariable("APP_ARG", "from-env");
    addInstallation(machine, "Java Development Kit", "1.6.0_16", "C:\\Java\\jdk6",
                    {"\\jre\\bin\\client\\jvm.dll", "\\jre\\bin\\server\\jvm.dll"});
    addInstallation(machine, "Java Development Kit", "1.5.0_22", "C:\\Java\\jdk5", {"\\jre\\bin\\client\\jvm.dll"});
    addInstallation(machine, "Java Runtime Environment", "1.6.0_16", "C:\\Java\\jre6", {"\\bin\\client\\jvm.dll"});
    addInstallation(machine, "Java Runtime Environment", "1.6.0_20", "C:\\Java\\jre620",
                    {"\\bin\\client\\jvm.dll", "\\bin\\server\\jvm.dll"});
}

// Lines every scenario's .lap has: detail on first, then what a start uses.
const std::string kCommonLap =
    "runova.error.show.detail=yes\n"
    "runova.main.class=com.example.Main\n"
    "runova.classpath.jars.dir=${SELF_HOME}\\lib\n"
    "runova.library.path.dir=native\n"
    "runova.debug.file=${SELF_HOME}\\debug.txt\n"
    "runova.memory.max.total.percent=25\n"
    "runova.memory.init.available.percent=10\n"
    "runova.memory.max.upper.limit=1048576\n"
    "runova.sysprop.process.id=yes\n"
    "runova.trap.console.ctrl=yes\n"
    "runova.main.argument=${env.APP_ARG}\n"
    "-Dcaller=${CALLER_DIR}\n"
    "-Xss1m\n";

// ---- Expectations for failure results ------------------------------------

enum class Expect {
    GoesOn,          // the start ends as it does without the fault
    HandlerMessage,  // ends as a throw at that call would (the handler's message)
    Message,         // ends with this detail
    MessageBeginning,  // ends with a message that begins with the one of this detail
    SilentExit,      // exit code 1, no box
};

struct ResultRule {
    std::string call;
    const char* handler;  // innermost handler at the call; null: any
    Expect expect;
    std::string detail;   // for Message
    int result = -1;      // which failure result; -1: any
};

// What the launcher's rules give for calls whose failure result is not
// simply passed over.
std::vector<ResultRule> commonRules() {
    return {
        // Another copy runs, or the lock may not be opened: leave silently.
        {"createInstanceLock", nullptr, Expect::SilentExit, "", 1},
        {"createInstanceLock", nullptr, Expect::SilentExit, "", 2},
        // Without its own path the launcher looks for ".lap" in the caller's folder.
        {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"},
        {"openTextFile", kLoadingFile, Expect::Message, std::string("Could not open file ") + kLap},
        // The .lap cannot be read to its end: never applied as a shorter file.
        // (A release file that cannot be read is a runtime without a version.)
        {"TextFile::read", kLoadingFile, Expect::Message, kLoadingFile},
        // Heap sizing from a memory size that could not be read.
        {"memoryStatus", nullptr, Expect::HandlerMessage, ""},
        // A lock file that cannot serve: said, with its reason.
        {"createInstanceLock", nullptr, Expect::MessageBeginning,
         "Error in Java launcher. The single-instance lock cannot be used: ", 3},
        // Selection tries the library of the best runtime and takes the next
        // when it does not load; the launch names the library that does not.
        {"loadLibrary", "Error while locating the most appropriate JVM.", Expect::GoesOn, ""},
        {"DynamicLibrary::symbol", "Error while locating the most appropriate JVM.", Expect::GoesOn, ""},
        {"loadLibrary", nullptr, Expect::MessageBeginning, "Error while launching program with JVM. "},
        {"DynamicLibrary::symbol", nullptr, Expect::MessageBeginning, "Error while launching program with JVM. "},
        {"setConsoleControlHandler(add)", nullptr, Expect::Message, "Unable to catch console ctrl events."},
    };
}

struct Scenario {
    const char* name;
    std::function<void(FakePlatform&)> machine;
    FakeJvm::Script jvm;
    std::vector<ResultRule> rules;  // besides the common ones
    std::string exe = kExe;
    // The JVM writes the archive the start-up cache asks for at its end.
    bool writesArchive = false;
    // The launcher's arguments after its name.
    std::vector<std::string> arguments = {"first"};
    // What is wrong with the machine after the start; empty when nothing.
    std::function<std::string(FakePlatform&)> inspect = nullptr;
    // The exit code may be 0 or 1 whatever fails (the builder's, which
    // says only whether it wrote the entry), as long as no box is shown.
    bool exitCodeFree = false;
};

constexpr const char* kArchiveOption = "-XX:ArchiveClassesAtExit=";

constexpr const char* kClassListOption = "-XX:DumpLoadedClassList=";
constexpr const char* kCacheFolder = "/home/user/.cache/cashvigil/startup-cache";

// What a JVM given kArchiveOption (or kClassListOption) leaves at its end.
void writeArchive(FakePlatform& machine, const std::vector<std::string>& options) {
    for (const std::string& option : options) {
        if (option.rfind(kArchiveOption, 0) == 0) {
            machine.addFile(option.substr(std::string(kArchiveOption).size()), "archive of the classes");
        }
        if (option.rfind(kClassListOption, 0) == 0) {
            machine.addFile(option.substr(std::string(kClassListOption).size()), "com/example/Main id: 1\n");
        }
    }
}

// Every entry in the cache folder is whole: its record names an archive
// there of the size and digest it says.
std::string entriesWhole(FakePlatform& machine) {
    for (const std::string& name : machine.folderNames(kCacheFolder)) {
        if (name.size() < 6 || name.compare(name.size() - 6, 6, ".entry") != 0) continue;
        const std::string record = machine.fileContent(std::string(kCacheFolder) + "/" + name).value_or("");
        const auto field = [&](const std::string& word) {
            const std::string::size_type at = record.find("\n" + word + " ");
            if (at == std::string::npos) return std::string();
            const std::string::size_type start = at + word.size() + 2;
            return record.substr(start, record.find('\n', start) - start);
        };
        const std::optional<std::string> archive = machine.fileContent(std::string(kCacheFolder) + "/" + field("file"));
        if (!archive) return "the entry " + name + " names a missing archive";
        std::istringstream bytes(*archive);
        if (std::to_string(archive->size()) != field("size") || StartupCache::digestOf(bytes) != field("xxh3")) {
            return "the entry " + name + " does not match its archive";
        }
    }
    return std::string();
}

// The runtimes of cacheMachine with their java program, and a launcher
// that can start its builder (which runs on).
void withJava(FakePlatform& machine) {
    for (const char* home : {"/usr/lib/jvm/jdk-17", "/opt/jdk-17"}) machine.addFile(std::string(home) + "/bin/java");
    machine.addFile("/opt/app/bin/launcher", "launcher");
    machine.setProgramHandler([](const Platform::ProcessRequest&, FakePlatform&) { return std::nullopt; });
}

// A Linux machine whose JDK 17 is found under the JVM root, with the
// start-up cache on; with an entry there already when warm, one whose
// archive was cut short when damaged.
enum class CacheEntry { None, Whole, Damaged };
void cacheMachine(FakePlatform& machine, CacheEntry entry) {
    posixMachine(machine);
    machine.addFile("/opt/app/lib/a.jar", "jar");
    machine.setEnvironmentVariable("HOME", "/home/user");
    machine.setEnvironmentVariable("CASHVIGIL_LAUNCHER_REPORT", "/home/user/selection.txt");
    // The runtime under the JVM root (by its variable, and the default
    // root) and as JAVA_HOME: losing any one way to it still finds it; one
    // of the same version elsewhere is what is left when its release file
    // cannot be read.
    machine.setEnvironmentVariable("CASHVIGIL_JVM_ROOT", "/usr/lib/jvm");
    machine.setEnvironmentVariable("JAVA_HOME", "/opt/jdk-17/");
    const std::string library = "/usr/lib/jvm/jdk-17/lib/server/libjvm.so";
    for (const char* home : {"/usr/lib/jvm/jdk-17", "/opt/jdk-17"}) {
        machine.addFile(std::string(home) + "/release", "JAVA_VERSION=\"17.0.15\"\n");
        machine.addFile(std::string(home) + "/lib/server/classes.jsa", "the runtime's own archive");
        addJvm(machine, std::string(home) + "/lib/server/libjvm.so");
    }
    machine.addFile("/opt/app/bin/launcher.lap",
                    "runova.error.show.detail=yes\n"
                    "runova.main.class=com.example.Main\n"
                    "runova.classpath.jars.dir=${SELF_HOME}/lib\n"
                    "runova.debug.file=${SELF_HOME}/debug.txt\n"
                    "runova.startup.cache=auto\n"
                    "-Xmx256m\n");
    if (entry == CacheEntry::None) return;
    // The entry a training start of this same application leaves.
    JVMRecord record;
    record.m_jvmPath = library;
    LaunchSettings settings;
    settings.m_foundJvm = &record;
    settings.m_jarsInClasspath = ":/opt/app/lib/a.jar";
    settings.m_javaSystemProperties = {"-Xmx256m"};
    settings.m_startupCache = "auto";
    StartupCache training(settings, machine);
    training.prepare();
    writeArchive(machine, settings.m_javaSystemProperties);
    training.finish(0);
    if (training.state() != "written") throw std::logic_error("the warm machine has no entry");
    machine.releaseInstanceLocks();  // the training start has ended
    if (entry == CacheEntry::Damaged) {
        for (const std::string& name : machine.folderNames("/home/user/.cache/cashvigil/startup-cache")) {
            if (name.find(".jsa") != std::string::npos) {
                machine.addFile("/home/user/.cache/cashvigil/startup-cache/" + name, "archive");
            }
        }
    }
}

std::vector<Scenario> scenarios() {
    FakeJvm::Script reachesMain;
    FakeJvm::Script mainClassMissing;
    mainClassMissing.mainClass = FakeJvm::Lookup::FailsWithException;
    return {
        {"start-up cache, training start", [](FakePlatform& machine) { cacheMachine(machine, CacheEntry::None); },
         reachesMain,
         {{"openTextFile", kLoadingFile, Expect::Message, "Could not open file /opt/app/bin/launcher.lap"},
          {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"}},
         "/opt/app/bin/launcher", true},
        {"start-up cache, warm start", [](FakePlatform& machine) { cacheMachine(machine, CacheEntry::Whole); },
         reachesMain,
         {{"openTextFile", kLoadingFile, Expect::Message, "Could not open file /opt/app/bin/launcher.lap"},
          {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"}},
         "/opt/app/bin/launcher", true},
        {"start-up cache, damaged entry", [](FakePlatform& machine) { cacheMachine(machine, CacheEntry::Damaged); },
         reachesMain,
         {{"openTextFile", kLoadingFile, Expect::Message, "Could not open file /opt/app/bin/launcher.lap"},
          {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"}},
         "/opt/app/bin/launcher", true},
        {"start-up cache, training in the background",
         [](FakePlatform& machine) {
             cacheMachine(machine, CacheEntry::None);
             withJava(machine);
         },
         reachesMain,
         {{"openTextFile", kLoadingFile, Expect::Message, "Could not open file /opt/app/bin/launcher.lap"},
          {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"}},
         "/opt/app/bin/launcher", true, {"first"}, entriesWhole},
        {"start-up cache builder",
         [](FakePlatform& machine) {
             posixMachine(machine);
             machine.addFile("/opt/app/bin/launcher", "launcher");
             machine.addFile("/usr/lib/jvm/jdk-17/bin/java");
             StartupCacheBuilder::Request request;
             request.folder = kCacheFolder;
             request.key = "0123456789abcdef";
             request.classList = std::string(kCacheFolder) + "/0123456789abcdef-7-1.classlist";
             request.archive = std::string(kCacheFolder) + "/0123456789abcdef-7-1.jsa.tmp";
             request.debugFile = "/opt/app/bin/debug.txt";
             request.program = "/usr/lib/jvm/jdk-17/bin/java";
             request.arguments = {"-Xshare:dump", "-XX:SharedArchiveFile=" + request.archive};
             machine.addFile(request.classList, "com/example/Main id: 1\n");
             // An old entry of another key: pruning looks at it.
             std::istringstream other("archive of another key");
             const std::string digest = StartupCache::digestOf(other);
             const std::string otherArchive = "fedcba9876543210-" + digest + ".jsa";
             machine.addFile(std::string(kCacheFolder) + "/" + otherArchive, "archive of another key");
             machine.addFile(std::string(kCacheFolder) + "/fedcba9876543210.entry",
                             "cashvigil startup cache 1\nfile " + otherArchive + "\nsize 22\nxxh3 " + digest + "\n");
             machine.setStandardInput(request.text());
             const std::string archive = request.archive;
             machine.setProgramHandler([archive](const Platform::ProcessRequest&, FakePlatform& m) {
                 m.addFile(archive, "archive of the classes");
                 return std::optional<int>(0);
             });
         },
         reachesMain,
         {},
         "/opt/app/bin/launcher", false, {StartupCacheBuilder::kArgument},
         [](FakePlatform& machine) {
             if (!machine.errorBoxes().empty()) return std::string("the builder showed a box");
             return entriesWhole(machine);
         },
         true},
        {"registry search",
         [](FakePlatform& machine) {
             commonMachine(machine);
             machine.addFile(kLap, kCommonLap +
                                       "runova.min.java.version=1.5\n"
                                       "runova.java.bundle=prefer_jre\n"
                                       "-Dhome=${FOUND_JAVA_HOME}\n");
         },
         reachesMain,
         {}},
        {"configured JVM path",
         [](FakePlatform& machine) {
             commonMachine(machine);
             addJvm(machine, "C:\\Java\\Custom\\bin\\client\\jvm.dll");
             machine.addFile(kLap, kCommonLap + "runova.jvm.path=C:\\Java\\Custom\\bin\\client\\jvm.dll\n");
         },
         reachesMain,
         // Found when its line was applied, gone when the JVM is chosen.
         {{"findFiles", "Error while getting the JVM from the custom jvm path setting.", Expect::Message,
           "This JVM file could not be found: c:\\java\\custom\\bin\\client\\jvm.dll"}}},
        {"configured Java home",
         [](FakePlatform& machine) {
             commonMachine(machine);
             addJvm(machine, "C:\\Java\\Home\\bin\\client\\jvm.dll");
             addJvm(machine, "C:\\Java\\Home\\bin\\server\\jvm.dll");
             machine.addFile(kLap, kCommonLap +
                                       "runova.java.home.path=C:\\Java\\Home\n"
                                       "runova.bin.jvm.dir=prefer_server\n");
         },
         reachesMain,
         {}},
        {"the best runtime's library does not load",
         [](FakePlatform& machine) {
             commonMachine(machine);
             // Ranked first, but its jvm.dll is no library: the next
             // runtime in rank order starts.
             machine.setRegistryString("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0_30", "JavaHome",
                                       "C:\\Java\\jre630");
             machine.addFile("C:\\Java\\jre630\\bin\\client\\jvm.dll");
             machine.setEnvironmentVariable("CASHVIGIL_LAUNCHER_REPORT", "C:\\App\\selection.txt");
             machine.addFile(kLap, kCommonLap + "-Dhome=${FOUND_JAVA_HOME}\n");
         },
         reachesMain,
         {}},
        {"POSIX machine: the java on PATH, a list of roots, a memory limit",
         [](FakePlatform& machine) {
             posixMachine(machine);
             machine.setMemoryLimit(std::uint64_t{1} << 30);
             // Two roots, the second with a runtime below the version limit
             // and one that fits; the java on PATH and JAVA_HOME lead to
             // another that fits. All are ranked together, and losing any
             // one of them still leaves a JVM.
             machine.setEnvironmentVariable("CASHVIGIL_JVM_ROOT", "/opt/empty:/usr/lib/jvm");
             machine.addFolder("/opt/empty");
             machine.addFile("/usr/lib/jvm/jdk-11/release", "JAVA_VERSION=\"11.0.22\"\n");
             addJvm(machine, "/usr/lib/jvm/jdk-11/lib/server/libjvm.so");
             machine.addFile("/usr/lib/jvm/jdk-17/release", "JAVA_VERSION=\"17.0.15\"\n");
             addJvm(machine, "/usr/lib/jvm/jdk-17/lib/server/libjvm.so");
             machine.setEnvironmentVariable("JAVA_HOME", "/opt/jdk-21");
             machine.addFile("/opt/jdk-21/release", "JAVA_VERSION=\"21.0.1\"\n");
             machine.addFile("/opt/jdk-21/bin/java");
             addJvm(machine, "/opt/jdk-21/lib/server/libjvm.so");
             machine.addFile("/usr/bin/java");
             machine.setRealPath("/usr/bin/java", "/opt/jdk-21/bin/java");
             machine.setEnvironmentVariable("PATH", "/usr/local/bin:/usr/bin");
             machine.addFile("/opt/app/bin/launcher.lap",
                             "runova.error.show.detail=yes\n"
                             "runova.main.class=com.example.Main\n"
                             "runova.min.java.version=17\n"
                             "runova.java.rank.all.sources=yes\n"
                             "runova.memory.max.total.percent=50\n"
                             "runova.debug.file=${SELF_HOME}/debug.txt\n"
                             "-Dhome=${FOUND_JAVA_HOME}\n");
         },
         reachesMain,
         {{"openTextFile", kLoadingFile, Expect::Message, "Could not open file /opt/app/bin/launcher.lap"},
          {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"}},
         "/opt/app/bin/launcher"},
        {"main class missing",
         [](FakePlatform& machine) {
             commonMachine(machine);
             machine.addFile(kLap, kCommonLap);
         },
         mainClassMissing,
         {}},
        {"selection report",
         [](FakePlatform& machine) {
             commonMachine(machine);
             machine.setEnvironmentVariable("CASHVIGIL_LAUNCHER_REPORT", "C:\\App\\selection.txt");
             machine.addFile(kLap, kCommonLap + "runova.java.bundle=prefer_sdk\n");
         },
         reachesMain,
         {}},
        {"selection report of a failing start",
         [](FakePlatform& machine) {
             commonMachine(machine);
             machine.setEnvironmentVariable("CASHVIGIL_LAUNCHER_REPORT", "C:\\App\\selection.txt");
             machine.addFile(kLap, kCommonLap + "runova.min.java.version=99\n");
         },
         reachesMain,
         {}},
        {"sources of today",
         [](FakePlatform& machine) {
             commonMachine(machine);
             // Two homes under JavaSoft's key of Java 9 and later and one in
             // JAVA_HOME, each described by its release file.
             for (const auto& [version, home] : {std::pair<std::string, std::string>{"17", "C:\\Java\\jdk-17"},
                                                 {"21.0.1+12", "C:\\Java\\jdk-21\\"}}) {
                 machine.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\" + version, "JavaHome", home);
             }
             for (const char* home : {"C:\\Java\\jdk-17", "C:\\Java\\jdk-21", "C:\\Java\\jre-11"}) {
                 addJvm(machine, std::string(home) + "\\bin\\server\\jvm.dll");
                 machine.addFile(std::string(home) + "\\release", "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.9\"\n");
             }
             machine.addFile("C:\\Java\\jdk-17\\bin\\javac.exe");
             machine.setEnvironmentVariable("JAVA_HOME", "C:\\Java\\jre-11");
             // The Java 8 keys' only record is out of the version window.
             machine.addFile(kLap, kCommonLap + "runova.min.java.version=9\n");
         },
         reachesMain,
         {}},
        {"vendor keys and the other width's view",
         [](FakePlatform& machine) {
             commonMachine(machine);
             // An Adoptium installation (one sub-key per JVM, its path under
             // MSI) and an Azul one; a runtime only the other view lists.
             machine.setRegistryString("SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12\\hotspot\\MSI", "Path",
                                       "C:\\Java\\temurin-21");
             machine.setRegistryString("SOFTWARE\\Azul Systems\\Zulu\\zulu-11", "InstallationPath",
                                       "C:\\Java\\zulu-11");
             machine.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\Java\\jdk-17-other",
                                       Platform::RegistryView::OtherWidth);
             for (const char* home : {"C:\\Java\\temurin-21", "C:\\Java\\zulu-11"}) {
                 addJvm(machine, std::string(home) + "\\bin\\server\\jvm.dll");
                 machine.addFile(std::string(home) + "\\release", "JAVA_VERSION=\"21.0.1\"\n");
             }
             machine.setEnvironmentVariable("CASHVIGIL_LAUNCHER_REPORT", "C:\\App\\selection.txt");
             machine.addFile(kLap, kCommonLap + "runova.min.java.version=9\n");
         },
         reachesMain,
         {}},
        {"selection report naming the other width's runtimes",
         [](FakePlatform& machine) {
             commonMachine(machine);
             machine.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\Java\\jdk-17-other",
                                       Platform::RegistryView::OtherWidth);
             machine.setEnvironmentVariable("CASHVIGIL_LAUNCHER_REPORT", "C:\\App\\selection.txt");
             machine.addFile(kLap, kCommonLap + "runova.min.java.version=99\n");
         },
         reachesMain,
         {}},
        {"POSIX machine, JAVA_HOME and a report",
         [](FakePlatform& machine) {
             posixMachine(machine);
             // Ranked together: under the root a runtime below the version
             // limit, one that fits, a folder that is none; JAVA_HOME names
             // another that fits, outside the root.
             machine.addFile("/usr/lib/jvm/jdk-11/release", "JAVA_VERSION=\"11.0.22\"\n");
             addJvm(machine, "/usr/lib/jvm/jdk-11/lib/server/libjvm.so");
             machine.addFile("/usr/lib/jvm/jdk-17/release", "\xEF\xBB\xBFJAVA_VERSION=\"17.0.9\"\n");
             addJvm(machine, "/usr/lib/jvm/jdk-17/lib/server/libjvm.so");
             machine.addFolder("/usr/lib/jvm/not-a-runtime");
             machine.addFile("/opt/jdk-21/release", "JAVA_VERSION=\"21.0.1\"\n");
             machine.addFile("/opt/jdk-21/bin/javac");
             addJvm(machine, "/opt/jdk-21/lib/server/libjvm.so");
             machine.setEnvironmentVariable("JAVA_HOME", "/opt/jdk-21");
             machine.setEnvironmentVariable("CASHVIGIL_LAUNCHER_REPORT", "/home/user/selection.txt");
             machine.addFile("/opt/app/bin/launcher.lap",
                             "runova.error.show.detail=yes\n"
                             "runova.main.class=com.example.Main\n"
                             "runova.min.java.version=17\n"
                             "runova.java.rank.all.sources=yes\n"
                             "runova.debug.file=${SELF_HOME}/debug.txt\n"
                             "-Dhome=${FOUND_JAVA_HOME}\n");
         },
         reachesMain,
         {{"openTextFile", kLoadingFile, Expect::Message, "Could not open file /opt/app/bin/launcher.lap"},
          {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"}},
         "/opt/app/bin/launcher"},
        {"POSIX machine",
         [](FakePlatform& machine) {
             machine.setOperatingSystem(Platform::OperatingSystem::Posix);
             machine.setExecutablePath("/opt/app/bin/launcher");
             machine.addFolder("/opt/app/bin");
             machine.addFile("/opt/app/lib/a.jar");
             machine.addFolder("/home/user");
             machine.setCurrentFolder("/home/user");
             // The JVM root is named by its variable and is the default one
             // as well, and JAVA_HOME names a runtime in it: losing any one
             // of these still leaves a JVM.
             machine.setEnvironmentVariable("CASHVIGIL_JVM_ROOT", "/usr/lib/jvm");
             machine.setEnvironmentVariable("JAVA_HOME", "/usr/lib/jvm/jdk-17/");
             for (const char* home : {"/usr/lib/jvm/jdk-17", "/usr/lib/jvm/jre-8"}) {
                 machine.addFile(std::string(home) + "/release", "JAVA_VERSION=\"17.0.9\"\n");
             }
             machine.addFile("/usr/lib/jvm/jdk-17/bin/javac");
             addJvm(machine, "/usr/lib/jvm/jdk-17/lib/server/libjvm.so");
             addJvm(machine, "/usr/lib/jvm/jre-8/lib/" + RuntimeLayout::jdkArchitectureName() + "/server/libjvm.so");
             machine.addFolder("/usr/lib/jvm/not-a-runtime");
             machine.addFile("/opt/app/bin/launcher.lap",
                             "runova.error.show.detail=yes\n"
                             "runova.main.class=com.example.Main\n"
                             "runova.classpath.jars.dir=${SELF_HOME}/lib\n"
                             "runova.debug.file=${SELF_HOME}/debug.txt\n"
                             "runova.memory.max.total.percent=25\n"
                             "runova.trap.console.ctrl=yes\n"
                             "-Dhome=${FOUND_JAVA_HOME}\n");
         },
         reachesMain,
         {{"openTextFile", kLoadingFile, Expect::Message, "Could not open file /opt/app/bin/launcher.lap"},
          {"executablePath", GuardScope::kErrorTextAlone, Expect::Message, "Could not open file .lap"}},
         "/opt/app/bin/launcher"},
    };
}

// ---- Running a start -----------------------------------------------------

struct Outcome {
    int exitCode = -1;
    std::vector<FakePlatform::ErrorBox> boxes;
    std::string escaped;  // what escaped launcherMain other than the process end
    std::string inspected;  // what the scenario found wrong with the machine after it
};

// The state of the launcher at the failing call.
struct AtFault {
    std::string call;
    const char* handler = nullptr;
    std::string errorText;
    bool showDetail = false;
};

Outcome start(const Scenario& scenario, Fault fault, std::vector<FaultInjectingPlatform::Record>* calls,
              AtFault* at) {
    FakePlatform machine;
    scenario.machine(machine);
    FakeJvm::Script script = scenario.jvm;
    if (scenario.writesArchive) {
        script.atDestroy = [&machine](const std::vector<std::string>& options) { writeArchive(machine, options); };
    }
    FakeJvm jvm(script);
    FaultInjectingPlatform platform(machine, fault, [at](const FaultInjectingPlatform::Record& record) {
        if (at == nullptr) return;
        at->call = record.name;
        at->handler = GuardScope::innermost();
        const ErrorReporter& reporter = ErrorReporter::current();
        at->errorText = reporter.errorText();
        at->showDetail = reporter.showDetail();
    });
    std::string program = scenario.exe;
    std::vector<std::string> arguments = scenario.arguments;
    std::vector<char*> argv = {program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    Outcome outcome;
    try {
        outcome.exitCode = launcherMain(platform, static_cast<int>(argv.size()), argv.data());
    } catch (const ProcessExit& exit) {
        outcome.exitCode = exit.exitCode;
    } catch (const std::exception& e) {
        outcome.escaped = e.what();
    } catch (...) {
        outcome.escaped = "an exception of unknown type";
    }
    outcome.boxes = machine.errorBoxes();
    if (scenario.inspect) outcome.inspected = scenario.inspect(machine);
    if (calls != nullptr) *calls = platform.calls();
    return outcome;
}

std::string boxText(const AtFault& at, const std::string& detail) {
    return at.showDetail ? at.errorText + " " + detail : at.errorText;
}

std::string describe(const Outcome& outcome) {
    std::ostringstream text;
    text << "exit " << outcome.exitCode;
    for (const auto& box : outcome.boxes) text << ", box [" << box.caption << "] \"" << box.text << "\"";
    if (!outcome.escaped.empty()) text << ", escaped: " << outcome.escaped;
    return text.str();
}

// Checks one faulted start; returns what is wrong with it, or nothing.
std::string check(const Scenario& scenario, const Outcome& baseline, const Outcome& outcome, const AtFault& at,
                  int result, const std::vector<ResultRule>& rules, const std::string& exe) {
    if (!outcome.escaped.empty()) return "an exception escaped the launcher: " + outcome.escaped;
    if (!outcome.inspected.empty()) return outcome.inspected;
    if (scenario.exitCodeFree) {
        return outcome.boxes.empty() && (outcome.exitCode == 0 || outcome.exitCode == 1)
                   ? std::string()
                   : std::string("expected exit 0 or 1 and no box");
    }
    if (outcome.boxes.size() > 1) return "more than one box";
    const auto endsWith = [&](int exitCode, const char* text) -> std::string {
        const bool box = text != nullptr;
        if (outcome.exitCode != exitCode || outcome.boxes.size() != (box ? 1u : 0u) ||
            (box && (outcome.boxes[0].text != text || outcome.boxes[0].caption != exe))) {
            return std::string("expected exit ") + std::to_string(exitCode) +
                   (box ? std::string(", box \"") + text + "\"" : std::string(", no box"));
        }
        return std::string();
    };

    const std::string handler = at.handler != nullptr ? at.handler : "";
    if (handler == GuardScope::kReporting) {
        // The box is being shown: it may go missing or lose its caption, the
        // message and the exit code stay.
        if (outcome.exitCode != 1) return "a failure while reporting changed the exit code";
        if (!outcome.boxes.empty() && (baseline.boxes.empty() || outcome.boxes[0].text != baseline.boxes[0].text)) {
            return "a failure while reporting changed the message";
        }
        return std::string();
    }
    if (at.handler == nullptr) return "the call ran outside every catch-all handler";
    if (handler == GuardScope::kPassedOver) {
        // Code that passes its failures over: the start ends as without them.
        if (outcome.exitCode != baseline.exitCode || outcome.boxes.size() != baseline.boxes.size() ||
            (!outcome.boxes.empty() && outcome.boxes[0].text != baseline.boxes[0].text)) {
            return "a failure passed over changed the end of the start: expected " + describe(baseline);
        }
        return std::string();
    }
    const std::string handlerText = handler == GuardScope::kErrorTextAlone ? at.errorText : boxText(at, handler);

    if (result == FaultInjectingPlatform::kThrow) return endsWith(1, handlerText.c_str());

    for (const ResultRule& rule : rules) {
        if (rule.call != at.call || (rule.result >= 0 && rule.result != result)) continue;
        if (rule.handler != nullptr && rule.handler != handler) continue;
        switch (rule.expect) {
            case Expect::HandlerMessage:
                return endsWith(1, handlerText.c_str());
            case Expect::Message:
                return endsWith(1, boxText(at, rule.detail).c_str());
            case Expect::MessageBeginning: {
                const std::string beginning = at.showDetail ? boxText(at, rule.detail) : at.errorText;
                if (outcome.exitCode != 1 || outcome.boxes.size() != 1 || outcome.boxes[0].caption != exe ||
                    outcome.boxes[0].text.compare(0, beginning.size(), beginning) != 0) {
                    return "expected exit 1, a box beginning \"" + beginning + "\"";
                }
                return std::string();
            }
            case Expect::SilentExit:
                return endsWith(1, nullptr);
            case Expect::GoesOn:
                break;
        }
        break;
    }
    // The start goes on as if nothing had failed.
    if (outcome.exitCode != baseline.exitCode || outcome.boxes.size() != baseline.boxes.size() ||
        (!outcome.boxes.empty() && outcome.boxes[0].text != baseline.boxes[0].text)) {
        return "expected the start to go on and end as without the fault: " + describe(baseline);
    }
    return std::string();
}

TEST(LauncherFaultWalk, EveryPlatformCallFailingInEveryWayEndsAsTheRulesSay) {
    std::size_t pairs = 0;
    std::map<std::string, std::size_t> pairsByCall;
    std::vector<std::string> findings;
    for (const Scenario& scenario : scenarios()) {
        std::vector<FaultInjectingPlatform::Record> calls;
        const Outcome baseline = start(scenario, Fault{}, &calls, nullptr);
        ASSERT_TRUE(baseline.escaped.empty()) << scenario.name << ": " << baseline.escaped;
        ASSERT_TRUE(baseline.inspected.empty()) << scenario.name << ": " << baseline.inspected;
        ASSERT_LE(baseline.boxes.size(), 1u) << scenario.name;
        ASSERT_GT(calls.size(), 20u) << scenario.name;
        std::vector<ResultRule> rules = scenario.rules;
        for (ResultRule& rule : commonRules()) rules.push_back(rule);

        for (std::size_t k = 1; k <= calls.size(); ++k) {
            const FaultInjectingPlatform::Record& call = calls[k - 1];
            if (!call.mayFail) continue;
            for (int result = FaultInjectingPlatform::kThrow; result < call.failureResults; ++result) {
                if (result == -1) continue;  // between kThrow and the first failure result
                AtFault at;
                const Outcome outcome = start(scenario, Fault{k, result}, nullptr, &at);
                ++pairs;
                ++pairsByCall[call.name];
                const std::string wrong = at.call == call.name
                                              ? check(scenario, baseline, outcome, at, result, rules, scenario.exe)
                                              : "the start made other calls than without the fault";
                if (!wrong.empty()) {
                    std::ostringstream finding;
                    finding << scenario.name << ": call " << k << " " << call.name << " ("
                            << (result == FaultInjectingPlatform::kThrow ? std::string("throws")
                                                                          : "failure result " + std::to_string(result))
                            << ", handler \"" << (at.handler != nullptr ? at.handler : "none") << "\"): " << wrong
                            << "; got " << describe(outcome);
                    findings.push_back(finding.str());
                }
            }
        }
    }
    for (const std::string& finding : findings) ADD_FAILURE() << finding;

    std::ostringstream summary;
    summary << pairs << " (call, failure) pairs walked:";
    for (const auto& [name, count] : pairsByCall) summary << " " << name << " " << count << ",";
    std::cout << summary.str() << "\n";
    ::testing::Test::RecordProperty("pairs", static_cast<int>(pairs));
}

}  // namespace
}  // namespace launcher
