// End-to-end tests of the launcher program on the real JDKs of this machine.
// Each test lays out an application of its own in a temporary folder: a copy
// of the launcher (it finds its .lap from its own path), the .lap, the test
// jars, a private XDG_RUNTIME_DIR for the single-instance lock, and a JVM root
// (CASHVIGIL_JVM_ROOT) of links to the JDKs installed in /usr/lib/jvm.
#include "LauncherProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

namespace launcher::e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

constexpr auto kLimit = 120s;  // generous: JVMs start slowly under sanitizers
// The JDK's name for this processor, the <arch> of a Java 8 runtime's lib/.
#if defined(__x86_64__)
const std::string kArch = "amd64";
#elif defined(__aarch64__)
const std::string kArch = "aarch64";
#else
#error "add the JDK's name for this processor"
#endif
const char* const kProbeJni = "com/cashvigil/e2e/Probe";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void makeFolder(const std::string& path, mode_t mode = 0755) {
    if (::mkdir(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot create " + path);
    }
}

void link(const std::string& target, const std::string& path) {
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot link " + path);
    }
}

std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* const dir = ::opendir(folder.c_str())) {
        while (const dirent* const entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string releaseVersion(const std::string& home) {
    std::istringstream lines(readFile(home + "/release"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("JAVA_VERSION=", 0) == 0) {
            std::string version = line.substr(13);
            version.erase(std::remove(version.begin(), version.end(), '"'), version.end());
            return version;
        }
    }
    return {};
}

// Numeric order of dotted versions (17.0.15 < 25.0.3).
bool versionLess(const std::string& a, const std::string& b) {
    std::istringstream sa(a);
    std::istringstream sb(b);
    std::string ta;
    std::string tb;
    while (true) {
        const bool hasA = static_cast<bool>(std::getline(sa, ta, '.'));
        const bool hasB = static_cast<bool>(std::getline(sb, tb, '.'));
        if (!hasA || !hasB) {
            return !hasA && hasB;
        }
        const long na = std::atol(ta.c_str());
        const long nb = std::atol(tb.c_str());
        if (na != nb) {
            return na < nb;
        }
    }
}

// "key=value" lines of the probe's output.
std::map<std::string, std::string> probeValues(const std::string& out) {
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return values;
}

struct Jdk {
    std::string name;     // folder name in the JVM root
    std::string version;  // JAVA_VERSION
};

class LauncherE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // Capitals on purpose: a configured JVM library path must keep its
        // letter case on Linux.
        for (int attempt = 0;; ++attempt) {
            m_root = "/tmp/Launcher-E2E-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            if (::mkdir(m_root.c_str(), 0700) == 0) {
                break;
            }
            ASSERT_EQ(errno, EEXIST);
        }
        m_home = m_root + "/app";
        m_exe = m_home + "/bin/launcher";
        m_jvms = m_root + "/jvms";
        m_caller = m_root + "/caller";
        m_runtime = m_root + "/runtime";
        makeFolder(m_home);
        makeFolder(m_home + "/bin");
        makeFolder(m_home + "/lib");
        makeFolder(m_root + "/runtime", 0700);
        makeFolder(m_jvms);
        makeFolder(m_caller);
        writeFile(m_exe, readFile(E2E_LAUNCHER_PATH));
        ASSERT_EQ(::chmod(m_exe.c_str(), 0755), 0);
        for (const char* jar : {"probe.jar", "helper.jar"}) {
            writeFile(m_home + "/lib/" + jar, readFile(std::string(E2E_JAR_DIR) + "/" + jar));
        }
        // The real JDKs, as links; the launcher must not see anything else.
        const std::string installed = "/usr/lib/jvm";
        for (const std::string& name : folderNames(installed)) {
            const std::string home = installed + "/" + name;
            if (isFile(home + "/release") && isFile(home + "/lib/server/libjvm.so")) {
                link(home, m_jvms + "/" + name);
                if (isFile(home + "/bin/javac")) {
                    m_jdks.push_back({name, releaseVersion(home)});
                }
            }
        }
        ASSERT_FALSE(m_jdks.empty()) << "no JDK found in /usr/lib/jvm";
        m_newest = m_jdks.front();
        m_oldest = m_jdks.front();
        for (const Jdk& jdk : m_jdks) {
            if (versionLess(m_newest.version, jdk.version)) m_newest = jdk;
            if (versionLess(jdk.version, m_oldest.version)) m_oldest = jdk;
        }
    }

    void TearDown() override {
        const std::string command = "rm -rf '" + m_root + "'";
        [[maybe_unused]] const int result = std::system(command.c_str());
    }

    // A JRE made from the oldest JDK: everything but javac.
    std::string addJre() {
        const std::string jdkHome = "/usr/lib/jvm/" + m_oldest.name;
        const std::string jre = m_jvms + "/zz-jre";
        makeFolder(jre);
        for (const std::string& name : folderNames(jdkHome)) {
            if (name != "bin") {
                link(jdkHome + "/" + name, jre + "/" + name);
            }
        }
        makeFolder(jre + "/bin");
        link(jdkHome + "/bin/java", jre + "/bin/java");
        return jre;
    }

    // A Java 8 JRE's layout (lib/<arch>/server/libjvm.so) in a folder of its
    // own, whose libjvm.so is the oldest JDK's (a link: the JVM finds its
    // own files from the library's real path).
    std::string makeJre8(const std::string& home) {
        makeFolder(home);
        writeFile(home + "/release", "JAVA_VERSION=\"1.8.0_401\"\nOS_NAME=\"Linux\"\n");
        makeFolder(home + "/bin");
        makeFolder(home + "/lib");
        makeFolder(home + "/lib/" + kArch);
        makeFolder(home + "/lib/" + kArch + "/server");
        const std::string library = home + "/lib/" + kArch + "/server/libjvm.so";
        link("/usr/lib/jvm/" + m_oldest.name + "/lib/server/libjvm.so", library);
        return library;
    }

    // The lines every test's .lap starts with.
    static std::string baseLap() {
        return "runova.main.class=com.cashvigil.e2e.Probe\n"
               "runova.classpath.jars.dir=${SELF_HOME}/lib\n"
               "runova.error.show.detail=true\n";
    }

    void writeLap(const std::string& text) { writeFile(m_exe + ".lap", text); }

    LauncherProcess::Options options(std::vector<std::string> arguments = {}) const {
        LauncherProcess::Options o;
        o.executable = m_exe;
        o.arguments = std::move(arguments);
        o.workingDirectory = m_caller;
        // JAVA_HOME and the report as the test sets them, not as the caller's.
        // The start-up cache's default folder inside the test's own folder,
        // never the user's.
        o.environment = {{"XDG_RUNTIME_DIR", m_runtime},
                         {"CASHVIGIL_JVM_ROOT", m_jvms},
                         {"JAVA_HOME", ""},
                         {"XDG_CACHE_HOME", m_root + "/xdg-cache"},
                         {"HOME", m_root},
                         {"CASHVIGIL_LAUNCHER_REPORT", m_report}};
        return o;
    }

    // Runs the launcher to its end.
    std::unique_ptr<LauncherProcess> run(std::vector<std::string> arguments = {}) {
        auto process = std::make_unique<LauncherProcess>(options(std::move(arguments)));
        EXPECT_TRUE(process->waitForExit(kLimit)) << "the launcher did not end in time";
        return process;
    }

    // The one line the launcher writes to standard error for a failure.
    std::string errorLine(const std::string& detail) const {
        return m_exe + ": Error in Java launcher. " + detail + "\n";
    }

    std::string m_root;
    std::string m_home;
    std::string m_exe;
    std::string m_jvms;
    std::string m_caller;
    std::string m_runtime;                        // the single-instance lock's folder
    std::string m_report;                         // empty: no selection report
    std::vector<Jdk> m_jdks;
    Jdk m_newest;
    Jdk m_oldest;
};

TEST_F(LauncherE2E, StartedFromAnotherFolderRunsMainWithWhatTheLapAsks) {
    writeLap(baseLap() +
             "# options, variables, heap and arguments\n"
             "-De2e.option=${CALLER_DIR}|${env.E2E_VALUE}|${FOUND_JAVA_HOME}\n"
             "runova.memory.max.lower.limit=65536\n"
             "runova.memory.max.upper.limit=65536\n"
             "runova.main.argument=from-lap\n"
             "runova.debug.file=${SELF_HOME}/debug.txt\n");
    auto o = options({"one", "", "two words"});
    o.environment.emplace_back("E2E_VALUE", "v1");
    LauncherProcess process(o);
    ASSERT_TRUE(process.waitForExit(kLimit));
    EXPECT_EQ(process.exitCode(), 0) << process.err();
    const auto values = probeValues(process.out());
    EXPECT_EQ(values.count("main"), 1u);
    EXPECT_EQ(values.at("argc"), "3");
    EXPECT_EQ(values.at("arg0"), "one");
    EXPECT_EQ(values.at("arg1"), "two words");
    EXPECT_EQ(values.at("arg2"), "from-lap");
    EXPECT_EQ(values.at("helper"), "helper");
    EXPECT_EQ(values.at("classpath"),
              ":" + m_home + "/lib/helper.jar:" + m_home + "/lib/probe.jar");
    EXPECT_EQ(values.at("option"), m_caller + "|v1|" + m_jvms + "/" + m_newest.name);
    const long long maxMemory = std::atoll(values.at("maxmemory").c_str());
    EXPECT_LE(maxMemory, 64LL * 1024 * 1024);
    EXPECT_GT(maxMemory, 32LL * 1024 * 1024);
    EXPECT_EQ(values.at("javaversion"), m_newest.version);
    EXPECT_THAT(process.out(), HasSubstr("main=end\n"));

    // The debug file: two lines per start.
    const std::string debug = readFile(m_home + "/debug.txt");
    std::istringstream lines(debug);
    std::string chosen;
    std::string properties;
    std::string extra;
    ASSERT_TRUE(std::getline(lines, chosen));
    ASSERT_TRUE(std::getline(lines, properties));
    EXPECT_FALSE(std::getline(lines, extra)) << extra;
    EXPECT_THAT(chosen, StartsWith("The chosen JVM: m_jvmPath=" + m_jvms + "/" + m_newest.name +
                                   "/lib/server/libjvm.so,m_javaBundle=sdk,m_binJvmDir=server,"));
    EXPECT_THAT(properties, StartsWith("The properties chosen: m_fullPathAndNameOfExe=" + m_exe +
                                       ",m_selfHomePath=" + m_home + ","));
    EXPECT_THAT(properties, HasSubstr(",m_callerDir=" + m_caller + ","));
    EXPECT_THAT(properties, HasSubstr(",m_commandLineArguments[0]=one,"));

    // A second start appends two more lines.
    auto again = run();
    EXPECT_EQ(again->exitCode(), 0) << again->err();
    const std::string twice = readFile(m_home + "/debug.txt");
    EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 4);
}

TEST_F(LauncherE2E, ConfiguredJvmPathOrJavaHome) {
    const std::string home = m_jvms + "/" + m_oldest.name;
    for (const std::string& line :
         {"runova.jvm.path=" + home + "/lib/server/libjvm.so", "runova.java.home.path=" + home}) {
        writeLap(baseLap() + line + "\n");
        auto process = run();
        EXPECT_EQ(process->exitCode(), 0) << line << "\n" << process->err();
        EXPECT_EQ(probeValues(process->out())["javaversion"], m_oldest.version) << line;
    }
}

TEST_F(LauncherE2E, Jre8LayoutUnderTheJvmRootAndAsConfiguredHome) {
    const std::string root = m_root + "/jre8-root";
    makeFolder(root);
    const std::string library = makeJre8(root + "/jre1.8.0_401");
    auto o = options();
    for (auto& [name, value] : o.environment) {
        if (name == "CASHVIGIL_JVM_ROOT") value = root;
    }
    const std::string reportFile = m_root + "/report.txt";
    o.environment.emplace_back("CASHVIGIL_LAUNCHER_REPORT", reportFile);
    for (const std::string& line : {std::string(), "runova.java.home.path=" + root + "/jre1.8.0_401\n"}) {
        writeLap(baseLap() + line + "runova.debug.file=debug.txt\n");
        ::unlink((m_home + "/debug.txt").c_str());
        LauncherProcess process(o);
        ASSERT_TRUE(process.waitForExit(kLimit));
        EXPECT_EQ(process.exitCode(), 0) << line << process.err();
        EXPECT_EQ(probeValues(process.out())["javaversion"], m_oldest.version) << line;
        EXPECT_THAT(readFile(m_home + "/debug.txt"), StartsWith("The chosen JVM: m_jvmPath=" + library)) << line;
    }
    // The report of the first start: the root's one candidate, chosen.
    EXPECT_THAT(readFile(reportFile),
                HasSubstr("source: folder " + root + ": 1 candidate\ncandidate: folder " + root + "; home " + root +
                          "/jre1.8.0_401; version 1.8.0_401; JRE; server JVM " + library +
                          " exists; key 001.008.000.401.B2.D1.; acceptable\nchosen: " + library));
}

TEST_F(LauncherE2E, JavaHomeWhenTheJvmRootHasNothing) {
    const std::string empty = m_root + "/empty-root";
    makeFolder(empty);
    auto o = options();
    for (auto& [name, value] : o.environment) {
        if (name == "CASHVIGIL_JVM_ROOT") value = empty;
        if (name == "JAVA_HOME") value = "/usr/lib/jvm/" + m_oldest.name + "/";
    }
    writeLap(baseLap() + "-De2e.option=${FOUND_JAVA_HOME}\n");
    LauncherProcess process(o);
    ASSERT_TRUE(process.waitForExit(kLimit));
    EXPECT_EQ(process.exitCode(), 0) << process.err();
    EXPECT_EQ(probeValues(process.out())["javaversion"], m_oldest.version);
    EXPECT_EQ(probeValues(process.out())["option"], "/usr/lib/jvm/" + m_oldest.name);
    // Without it, and with no java on PATH, nothing is found.
    for (auto& [name, value] : o.environment) {
        if (name == "JAVA_HOME") value = "";
    }
    o.environment.emplace_back("PATH", m_root + "/no-java-here");
    LauncherProcess without(o);
    ASSERT_TRUE(without.waitForExit(kLimit));
    EXPECT_EQ(without.exitCode(), 1);
    EXPECT_EQ(without.err(), errorLine("No acceptable JVMs were found."));
}

// With an empty JVM root and no JAVA_HOME, the runtime behind the first
// java on PATH starts the program: Debian's /usr/bin/java leads through
// /etc/alternatives to a JDK's bin/java.
TEST_F(LauncherE2E, RuntimeBehindTheJavaOnPathWhenNothingElseIsFound) {
    char resolved[PATH_MAX];
    if (::realpath("/usr/bin/java", resolved) == nullptr) GTEST_SKIP() << "no /usr/bin/java here";
    const std::string java = resolved;
    const std::string home = java.substr(0, java.size() - std::string("/bin/java").size());
    const std::string empty = m_root + "/empty-root";
    makeFolder(empty);
    auto o = options();
    for (auto& [name, value] : o.environment) {
        if (name == "CASHVIGIL_JVM_ROOT") value = empty;
    }
    o.environment.emplace_back("PATH", m_root + "/no-java-here:/usr/bin");
    o.environment.emplace_back("CASHVIGIL_LAUNCHER_REPORT", m_root + "/report.txt");
    writeLap(baseLap() + "-De2e.option=${FOUND_JAVA_HOME}\n");
    LauncherProcess process(o);
    ASSERT_TRUE(process.waitForExit(kLimit));
    EXPECT_EQ(process.exitCode(), 0) << process.err();
    EXPECT_EQ(probeValues(process.out())["option"], home);
    EXPECT_THAT(readFile(m_root + "/report.txt"),
                HasSubstr("source: the java on PATH (/usr/bin/java -> " + java + "): 1 candidate\n"));
}

TEST_F(LauncherE2E, VersionLimitsBundleAndKindWishes) {
    const std::string jre = addJre();
    struct Case {
        std::string lines;
        std::string version;  // expected Java version, or empty for a failure
        std::string detail;   // expected failure detail
    };
    std::vector<Case> cases = {
        {"runova.min.java.version=" + m_newest.version + "\n", m_newest.version, ""},
        {"runova.max.java.version=" + m_oldest.version + "\n", m_oldest.version, ""},
        {"runova.min.java.version=999\n", "", "No acceptable JVMs were found."},
        {"runova.java.bundle=SDK\n", m_newest.version, ""},
        {"runova.java.bundle=require_jre\n", m_oldest.version, ""},
        {"runova.bin.jvm.dir=server\n", m_newest.version, ""},
        {"runova.bin.jvm.dir=prefer_client\n", m_newest.version, ""},
        {"runova.bin.jvm.dir=require_client\n", "", "No acceptable JVMs were found."},
        {"runova.java.bundle=bogus\n", "", "Desired Java bundle settings are not correct."},
        {"runova.bin.jvm.dir=sever\n", "", "Desired JVM settings are not correct."},
    };
    for (const Case& c : cases) {
        writeLap(baseLap() + c.lines + "runova.debug.file=debug.txt\n");
        ::unlink((m_home + "/debug.txt").c_str());
        auto process = run();
        if (c.version.empty()) {
            EXPECT_EQ(process->exitCode(), 1) << c.lines;
            EXPECT_EQ(process->err(), errorLine(c.detail)) << c.lines;
            EXPECT_EQ(process->out(), "") << c.lines;
        } else {
            EXPECT_EQ(process->exitCode(), 0) << c.lines << process->err();
            EXPECT_EQ(probeValues(process->out())["javaversion"], c.version) << c.lines;
        }
    }
    // The JRE wish picked the JRE record, not the JDK of the same version.
    writeLap(baseLap() + "runova.java.bundle=jre\nrunova.debug.file=debug.txt\n");
    ::unlink((m_home + "/debug.txt").c_str());
    auto process = run();
    EXPECT_EQ(process->exitCode(), 0) << process->err();
    EXPECT_THAT(readFile(m_home + "/debug.txt"),
                StartsWith("The chosen JVM: m_jvmPath=" + jre + "/lib/server/libjvm.so,m_javaBundle=jre,"));
}

TEST_F(LauncherE2E, ExceptionOutOfMainEndsWithExitCodeOne) {
    writeLap(baseLap() + "-De2e.mode=throw\n");
    auto process = run();
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_THAT(process->err(), HasSubstr("java.lang.IllegalStateException: boom from main"));
    EXPECT_THAT(process->err(),
                HasSubstr(errorLine(std::string("Error occured while calling main method in Java class ") +
                                    kProbeJni)));
}

TEST_F(LauncherE2E, MissingMainClassIsReported) {
    writeLap(baseLap() + "runova.main.class=com.cashvigil.e2e.Nope\n");
    auto process = run();
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_THAT(process->err(), HasSubstr("java.lang.NoClassDefFoundError: com/cashvigil/e2e/Nope"));
    EXPECT_THAT(process->err(),
                HasSubstr(errorLine("Error occurred while attempting to find Java class com/cashvigil/e2e/Nope")));
}

TEST_F(LauncherE2E, TrappedSignalsCallInitiateExitAndJavaDecides) {
    // The Java program decides to end with System.exit(0).
    writeLap(baseLap() + "-De2e.mode=wait\n-De2e.onexit=exit\nrunova.trap.console.ctrl=yes\n");
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        LauncherProcess process(options());
        ASSERT_TRUE(process.waitForLine("ready", kLimit)) << process.out() << process.err();
        process.sendSignal(signalNumber);
        ASSERT_TRUE(process.waitForExit(kLimit)) << signalNumber << process.out() << process.err();
        EXPECT_EQ(process.exitCode(), 0) << signalNumber << process.err();
        EXPECT_THAT(process.out(), HasSubstr("initiateExit=0\n")) << signalNumber;
        EXPECT_THAT(process.out(), Not(HasSubstr("main=end"))) << signalNumber;
    }
}

// A launcher started with a signal ignored keeps ignoring it with trapping
// on, as the JVM does with trapping off: closing the terminal of a launcher
// started under nohup does not end the application.
TEST_F(LauncherE2E, SignalIgnoredAtStartStaysIgnored) {
    writeLap(baseLap() + "-De2e.mode=wait\nrunova.trap.console.ctrl=yes\n");
    for (const int ignored : {SIGHUP, SIGINT}) {
        auto o = options();
        o.ignoredSignals = {ignored};
        LauncherProcess process(o);
        ASSERT_TRUE(process.waitForLine("ready", kLimit)) << process.out() << process.err();
        // The relay is in place before main runs.
        EXPECT_NE(process.ignoredSignalMask() & (std::uint64_t{1} << (ignored - 1)), 0u) << ignored;
        // The ignored signal is dropped when sent: SIGTERM is the one event.
        process.sendSignal(ignored);
        process.sendSignal(SIGTERM);
        ASSERT_TRUE(process.waitForExit(kLimit)) << process.out() << process.err();
        EXPECT_EQ(process.exitCode(), 0) << ignored << process.err();
        const std::string out = process.out();
        std::size_t calls = 0;
        for (std::size_t at = out.find("initiateExit=0\n"); at != std::string::npos;
             at = out.find("initiateExit=0\n", at + 1)) {
            ++calls;
        }
        EXPECT_EQ(calls, 1u) << ignored << "\n" << out;
    }
}

// When main returns right after initiateExit, the relay thread may still be
// detaching from the JVM when DestroyJavaVM runs, and the JVM may then block it
// in DetachCurrentThread for good. The launch must end all the same: this hung
// about one start in ten while the launch waited for its relays. Repeated to
// make such a race show.
TEST_F(LauncherE2E, MainReturningAfterInitiateExitEndsNormally) {
    writeLap(baseLap() + "-De2e.mode=wait\nrunova.trap.console.ctrl=yes\n");
    for (int run = 0; run < 20; ++run) {
        LauncherProcess process(options());
        ASSERT_TRUE(process.waitForLine("ready", kLimit)) << process.out() << process.err();
        process.sendSignal(SIGINT);
        ASSERT_TRUE(process.waitForExit(60s)) << "run " << run << "\n" << process.out() << process.err();
        EXPECT_EQ(process.exitCode(), 0) << process.err();
        EXPECT_THAT(process.out(), HasSubstr("initiateExit=0\nmain=end\n"));
    }
}

TEST_F(LauncherE2E, UntrappedCtrlCTakesItsDefaultCourse) {
    writeLap(baseLap() + "-De2e.mode=wait\nrunova.trap.console.ctrl=no\n");
    LauncherProcess process(options());
    ASSERT_TRUE(process.waitForLine("ready", kLimit)) << process.out() << process.err();
    process.sendSignal(SIGINT);
    ASSERT_TRUE(process.waitForExit(kLimit));
    // The JVM's own handling ends the process: killed by SIGINT, or 130.
    EXPECT_TRUE(process.terminatingSignal() == SIGINT || process.exitCode() == 128 + SIGINT)
        << process.exitCode() << " " << process.terminatingSignal();
    EXPECT_THAT(process.out(), Not(HasSubstr("initiateExit")));
    EXPECT_THAT(process.out(), Not(HasSubstr("main=end")));
}

TEST_F(LauncherE2E, SecondCopyExitsAtOnceAndSilently) {
    writeLap(baseLap() + "-De2e.mode=wait\n-De2e.onexit=exit\nrunova.trap.console.ctrl=yes\n");
    LauncherProcess first(options());
    ASSERT_TRUE(first.waitForLine("ready", kLimit)) << first.out() << first.err();
    // The second copy must not even read its .lap.
    writeLap("this is not read\n");
    {
        auto second = run({"x"});
        EXPECT_EQ(second->exitCode(), 1);
        EXPECT_EQ(second->out(), "");
        EXPECT_EQ(second->err(), "");
    }
    first.sendSignal(SIGINT);
    ASSERT_TRUE(first.waitForExit(kLimit)) << first.out() << first.err();
    EXPECT_EQ(first.exitCode(), 0) << first.out() << first.err();
}

// Started with standard output or error closed (launcher >&-, as some
// service managers and scripts start programs), the launcher's lock file
// must not take over the stream: the Java program's output, the JVM's
// messages and the error line go nowhere rather than into the lock file.
TEST_F(LauncherE2E, ClosedStandardStreamIsNotTakenOverByTheLockFile) {
    const std::string lockFile = m_root + "/runtime/.CASHVIGIL-3B271A14-272E-4e22-94B1-75D8824653C4.lock";
    struct Case {
        const char* name;
        int closed;
        const char* mainClass;
        int exitCode;
    };
    const Case cases[] = {
        {"standard output closed, a normal run", STDOUT_FILENO, "com.cashvigil.e2e.Probe", 0},
        {"standard error closed, a failed start", STDERR_FILENO, "com.cashvigil.e2e.Nope", 1},
    };
    for (const Case& c : cases) {
        writeLap(baseLap() + "runova.main.class=" + c.mainClass + "\n");
        LauncherProcess::Options o = options();
        o.closedDescriptors = {c.closed};
        LauncherProcess process(o);
        ASSERT_TRUE(process.waitForExit(kLimit)) << c.name;
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.name << process.out() << process.err();
        struct stat info {};
        ASSERT_EQ(::stat(lockFile.c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_size, 0) << c.name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
    }
}

// A real JVM refusing its options ends the process itself from inside its
// creation: the launcher's message follows the JVM's own lines, with the
// JVM's text as the detail.
TEST_F(LauncherE2E, JvmRefusingItsOptionsEndsWithTheCreationMessage) {
    writeLap(baseLap() + "-Xms2g\n-Xmx1g\n");
    auto process = run();
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_THAT(process->err(),
                EndsWith(errorLine("Cannot create Java VM. Error occurred during initialization of VM Initial heap "
                                   "size set to a larger value than the maximum heap size")));
    // The JVM's own lines still go where the JVM writes them.
    EXPECT_THAT(process->out() + process->err(), HasSubstr("Initial heap size set to a larger value than the maximum "
                                                           "heap size\n"));
}

// One odd runtime under the JVM root, whose version outranks every real
// one, never stops the start: it is passed over (before it is chosen, or
// when its library does not load) and the best real JDK starts.
TEST_F(LauncherE2E, OddRuntimeIsPassedOverForTheBestGoodOne) {
    // An ELF header for 64-bit ARM (e_machine 183), the rest of the file cut.
    std::string arm64(64, '\0');
    arm64.replace(0, 4, "\x7F" "ELF");
    arm64[4] = 2;  // 64-bit
    arm64[5] = 1;  // little-endian
    arm64[18] = static_cast<char>(183);
    const std::string home = m_jvms + "/zz-odd-99";
    const std::string library = home + "/lib/server/libjvm.so";
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a text file as libjvm.so", [&] { writeFile(library, "not a library\n"); }},
        {"a library for another processor", [&] { writeFile(library, arm64); }},
        {"a broken link", [&] { link(home + "/lib/server/gone.so", library); }},
        {"a folder", [&] { makeFolder(library); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(library.c_str(), 0600), 0); }},
    };
    writeLap(baseLap());
    for (const auto& [name, spoil] : cases) {
        makeFolder(home);
        writeFile(home + "/release", "JAVA_VERSION=\"99\"\n");
        makeFolder(home + "/bin");
        writeFile(home + "/bin/javac", "");
        makeFolder(home + "/lib");
        makeFolder(home + "/lib/server");
        spoil();
        auto process = run();
        EXPECT_EQ(process->exitCode(), 0) << name << ": " << process->err();
        EXPECT_EQ(probeValues(process->out())["javaversion"], m_newest.version) << name;
        const std::string command = "rm -rf '" + home + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
}

TEST_F(LauncherE2E, MissingLapShowsTheDefaultTextAlone) {
    auto process = run();
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_EQ(process->err(), m_exe + ": Error in Java launcher.\n");
    EXPECT_EQ(process->out(), "");
}

// A .lap that is no regular file is refused at once: a FIFO would hang the
// launcher (and keep its single-instance lock) for good, /dev/zero would be
// read until memory runs out.
TEST_F(LauncherE2E, LapThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string lap = m_exe + ".lap";
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(lap.c_str(), 0644), 0); }},
        {"link to /dev/zero", [&] { link("/dev/zero", lap); }},
        {"folder", [&] { makeFolder(lap); }},
    };
    for (const auto& [name, make] : cases) {
        make();
        auto process = run();
        EXPECT_EQ(process->exitCode(), 1) << name;
        EXPECT_EQ(process->err(), m_exe + ": Error in Java launcher.\n") << name;
        if (::unlink(lap.c_str()) != 0) {
            ::rmdir(lap.c_str());
        }
    }
}

// The JVM library loaded is the file the launcher tested: a bare file name
// names a file in the home, not a library of the system's search path.
TEST_F(LauncherE2E, BareJvmLibraryNameIsAFileInTheHome) {
    link(m_jvms + "/" + m_oldest.name + "/lib/server/libjvm.so", m_home + "/libjvm.so");
    writeLap(baseLap() + "runova.jvm.path=libjvm.so\n");
    auto process = run();
    EXPECT_EQ(process->exitCode(), 0) << process->err();
    EXPECT_EQ(probeValues(process->out())["javaversion"], m_oldest.version);
}

// A damaged runtime whose JVM library was cut short ends with the launch's
// message, not with SIGBUS inside the loader.
TEST_F(LauncherE2E, CutJvmLibraryEndsWithTheLaunchMessage) {
    const std::string library = readFile(m_jvms + "/" + m_oldest.name + "/lib/server/libjvm.so");
    ASSERT_GT(library.size(), 2u << 20);
    makeFolder(m_home + "/cut");
    writeLap(baseLap() + "runova.jvm.path=${SELF_HOME}/cut/libjvm.so\n");
    for (const std::size_t bytes : {std::size_t{4096}, std::size_t{1} << 20, library.size() / 2}) {
        writeFile(m_home + "/cut/libjvm.so", library.substr(0, bytes));
        auto process = run();
        EXPECT_EQ(process->terminatingSignal(), 0) << bytes;
        EXPECT_EQ(process->exitCode(), 1) << bytes;
        // The library and why it did not load follow the launch's message.
        const std::string path = m_home + "/cut/libjvm.so";
        EXPECT_EQ(process->err(), errorLine("Error while launching program with JVM. " + path +
                                            " could not be loaded: " + path +
                                            ": not a regular file, or a library cut short (its segments reach "
                                            "past its end)"))
            << bytes;
    }
}

TEST_F(LauncherE2E, JarFolderMissingOrEmpty) {
    makeFolder(m_home + "/empty");
    for (const std::string folder : {"${SELF_HOME}/missing", "${SELF_HOME}/empty", ""}) {
        writeLap("runova.main.class=com.cashvigil.e2e.Probe\nrunova.error.show.detail=true\n"
                 "runova.classpath.jars.dir=" + folder + "\n");
        auto process = run();
        EXPECT_EQ(process->exitCode(), 1) << folder;
        EXPECT_THAT(process->err(), Not(HasSubstr("Segmentation")));
        EXPECT_THAT(process->err(), StartsWith("")) << folder;
        const std::string lastLine = process->err().substr(
            process->err().rfind('\n', process->err().size() - 2) + 1);
        EXPECT_THAT(lastLine, StartsWith(m_exe + ": Error in Java launcher. ")) << folder;
    }
    // With an explicit class path a missing jar folder just adds nothing.
    writeLap(baseLap() + "runova.classpath.jars.dir=${SELF_HOME}/missing\n"
                         "-Djava.class.path=lib/probe.jar:lib/helper.jar\n");
    // baseLap's own jar folder adds the jars after the configured class path.
    auto process = run();
    EXPECT_EQ(process->exitCode(), 0) << process->err();
    EXPECT_EQ(probeValues(process->out())["classpath"],
              "lib/probe.jar:lib/helper.jar:" + m_home + "/lib/helper.jar:" + m_home + "/lib/probe.jar");
}

TEST_F(LauncherE2E, UnterminatedReferenceStaysAsWritten) {
    writeLap(baseLap() + "-De2e.option=${SELF_HOME\n");
    auto process = run();
    EXPECT_EQ(process->exitCode(), 0) << process->err();
    EXPECT_EQ(probeValues(process->out())["option"], "${SELF_HOME");
}

// Input the launcher cannot use ends with a message and exit code 1 (or, where
// the input is still usable, a normal run), never a crash or a hang.
TEST_F(LauncherE2E, BadInputNeverCrashesOrHangs) {
    std::string garbage;
    unsigned state = 12345;
    for (int i = 0; i < 65536; ++i) {
        state = state * 1103515245u + 12345u;
        garbage += static_cast<char>(state >> 16);
    }
    struct Case {
        std::string name;
        std::string lap;
        bool mayRun;  // the input may also be taken as usable
    };
    const std::vector<Case> cases = {
        {"line over 4999 characters", baseLap() + "-De2e.option=" + std::string(6000, 'x') + "\n", true},
        {"line over 4999 characters first", "-De2e.option=" + std::string(20000, 'y') + "\n" + baseLap(), true},
        {"binary garbage", garbage, false},
        {"binary garbage after the keys", baseLap() + garbage, true},
        {"version limit of 100 characters", baseLap() + "runova.min.java.version=" + std::string(100, '1') + "\n", false},
        {"version limit of 300 characters", baseLap() + "runova.max.java.version=1." + std::string(298, '9') + "\n", true},
        {"version limit without a token", baseLap() + "runova.max.java.version=._.\n", true},
        {"bundle word", baseLap() + "runova.java.bundle=jdk\n", false},
        {"kind word", baseLap() + "runova.bin.jvm.dir=hotspot\n", false},
    };
    for (const Case& c : cases) {
        writeLap(c.lap);
        auto process = run();
        ASSERT_TRUE(process->exited()) << c.name;
        EXPECT_EQ(process->terminatingSignal(), 0) << c.name;
        if (process->exitCode() == 0 && c.mayRun) {
            continue;
        }
        EXPECT_EQ(process->exitCode(), 1) << c.name << "\n" << process->err();
        EXPECT_THAT(process->err(), HasSubstr(m_exe + ": ")) << c.name;
        EXPECT_THAT(process->err(), Not(HasSubstr("AddressSanitizer"))) << c.name;
        EXPECT_THAT(process->err(), Not(HasSubstr("runtime error"))) << c.name;
    }
}

// ---- The start-up cache ------------------------------------------------------

// Each case runs on every JDK here (17, and 25 where installed): a JDK that
// is not installed is not tried.
class StartupCacheE2E : public LauncherE2E {
protected:
    void SetUp() override {
        LauncherE2E::SetUp();
        m_report = m_root + "/report.txt";
        m_cache = m_root + "/xdg-cache/cashvigil/startup-cache";
        std::set<std::string> seen;
        for (const Jdk& jdk : m_jdks) {
#if defined(__SANITIZE_ADDRESS__)
            // HotSpot 25's archive writer copies 32 bytes at a time past the
            // end of its own symbols (ArchiveBuilder::make_shallow_copy):
            // the launcher's AddressSanitizer stops such a JVM at its end.
            if (!versionLess(jdk.version, "25")) {
                std::cout << "[   INFO   ] " << jdk.name
                          << ": not tried under AddressSanitizer (the JVM's own over-read while it writes an archive)\n";
                continue;
            }
#endif
            char resolved[PATH_MAX];
            const std::string home = "/usr/lib/jvm/" + jdk.name;
            if (::realpath(home.c_str(), resolved) != nullptr && seen.insert(resolved).second) {
                m_homes.push_back(resolved);
            }
        }
    }

    void TearDown() override {
        // No builder may be left working in a folder that goes.
        settle();
        LauncherE2E::TearDown();
    }

    // Waits until no builder of this test's launcher runs any more (a
    // start that has ended has started its builder already). True when it
    // got there.
    bool settle() {
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (builders().empty()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // A copy of the runtime (as links) without bin/java, as a trimmed image.
    std::string withoutJava(const std::string& home) {
        const std::string trimmed = m_root + "/trimmed-" + std::to_string(++m_trimmed);
        makeFolder(trimmed);
        for (const std::string& name : folderNames(home)) {
            if (name != "bin") link(home + "/" + name, trimmed + "/" + name);
        }
        makeFolder(trimmed + "/bin");
        for (const std::string& name : folderNames(home + "/bin")) {
            if (name != "java") link(home + "/bin/" + name, trimmed + "/bin/" + name);
        }
        return trimmed;
    }

    // The builders of this test's launcher now running: their process ids.
    std::vector<pid_t> builders() const {
        std::vector<pid_t> found;
        for (const std::string& name : folderNames("/proc")) {
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string command = readFile("/proc/" + name + "/cmdline");
            if (command == m_exe + std::string(1, '\0') + "--cashvigil-startup-cache-builder" + std::string(1, '\0')) {
                found.push_back(static_cast<pid_t>(std::stol(name)));
            }
        }
        return found;
    }

    // What the builder of the last training start said once it has ended.
    std::string afterBuilder() {
        EXPECT_TRUE(settle()) << "the builder did not end in time";
        return joined(notes());
    }

    // The .lap of a start on that runtime with the cache on.
    void writeCacheLap(const std::string& home, const std::string& more = std::string()) {
        writeLap(baseLap() + "runova.java.home.path=" + home + "\nrunova.startup.cache=auto\n" + more);
    }

    // What the starts since the last call said about the cache, one line each.
    std::vector<std::string> notes() {
        std::vector<std::string> lines;
        std::istringstream report(readFile(m_report));
        std::string line;
        while (std::getline(report, line)) {
            const std::size_t at = line.find("): ");
            if (line.rfind("start-up cache of process ", 0) == 0) lines.push_back(line.substr(line.find(": ") + 2));
            static_cast<void>(at);
        }
        writeFile(m_report, "");
        return lines;
    }

    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }

    // The entries of the cache folder: names ending in .entry.
    std::vector<std::string> entries() const {
        std::vector<std::string> found;
        for (const std::string& name : folderNames(m_cache)) {
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".entry") == 0) found.push_back(name);
        }
        return found;
    }

    // The archive of the one entry there.
    std::string archive() const {
        for (const std::string& name : folderNames(m_cache)) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jsa") == 0) return m_cache + "/" + name;
        }
        return std::string();
    }

    // A start that must print what the probe prints without the cache.
    std::string startPrintsAsWithout(const std::string& without, const std::string& what) {
        auto process = run();
        EXPECT_TRUE(process->exited()) << what;
        EXPECT_EQ(process->terminatingSignal(), 0) << what;
        EXPECT_EQ(process->exitCode(), 0) << what << "\n" << process->err();
        EXPECT_EQ(process->out(), without) << what;
        EXPECT_EQ(process->err(), "") << what;
        return joined(notes());
    }

    // The output of a start with the cache off.
    std::string outputWithout(const std::string& home) {
        writeLap(baseLap() + "runova.java.home.path=" + home + "\n");
        auto process = run();
        EXPECT_EQ(process->exitCode(), 0) << process->err();
        notes();
        return process->out();
    }

    std::string m_cache;
    std::vector<std::string> m_homes;
    int m_trimmed = 0;
};

TEST_F(StartupCacheE2E, FirstStartWritesTheEntryLaterStartsUseIt) {
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string without = outputWithout(home);
        EXPECT_TRUE(folderNames(m_cache).empty()) << "the cache is off by default";
        writeCacheLap(home);
        // The start that trains only lists its classes and ends; the
        // builder it leaves makes the archive.
        const std::string first = startPrintsAsWithout(without, "training start");
        EXPECT_THAT(first, HasSubstr("no entry; training: the JVM lists the classes it loads"));
        EXPECT_THAT(first, HasSubstr("building in the background: " + home + "/bin/java makes "));
        EXPECT_THAT(first, Not(HasSubstr("written ")));
        EXPECT_THAT(afterBuilder(), HasSubstr("written " + m_cache + "/"));
        ASSERT_EQ(entries().size(), 1u) << first;
        for (int warm = 0; warm < 2; ++warm) {
            EXPECT_THAT(startPrintsAsWithout(without, "warm start"), HasSubstr("used " + archive()));
        }
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
    }
}

TEST_F(StartupCacheE2E, DamagedArchiveIsRejectedNeverMappedAndWrittenAgain) {
    // OpenJDK 17 given a truncated dynamic archive dies of SIGBUS.
    struct Damage {
        const char* name;
        std::function<std::string(const std::string&)> content;
    };
    const std::vector<Damage> damages = {
        {"truncated", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
        {"zero length", [](const std::string&) { return std::string(); }},
        {"foreign bytes of the same size",
         [](const std::string& whole) {
             std::string foreign = whole;
             for (std::size_t i = 0; i < foreign.size(); i += 7) foreign[i] = static_cast<char>(foreign[i] ^ 0x5a);
             return foreign;
         }},
        {"an archive of another application",
         [](const std::string& whole) { return whole; }},  // replaced below by the other key's archive
    };
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string without = outputWithout(home);
        writeCacheLap(home);
        startPrintsAsWithout(without, "training start");
        settle();
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.name);
            const std::string path = archive();
            ASSERT_FALSE(path.empty());
            std::string content = damage.content(readFile(path));
            if (std::string(damage.name) == "an archive of another application") {
                // A whole archive of another key, put in this one's place.
                writeCacheLap(home, "-XX:+UseSerialGC\n");
                EXPECT_EQ(run()->exitCode(), 0);
                settle();
                std::string other;
                for (const std::string& name : folderNames(m_cache)) {
                    if (m_cache + "/" + name != path && name.find(".jsa") != std::string::npos) other = m_cache + "/" + name;
                }
                ASSERT_FALSE(other.empty());
                content = readFile(other);
                writeCacheLap(home);
            }
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
            writeFile(path, content);
            const std::string said = startPrintsAsWithout(without, "start with the damaged archive");
            EXPECT_THAT(said, HasSubstr("entry rejected: the archive"));
            EXPECT_THAT(afterBuilder(), HasSubstr("written "));
            EXPECT_THAT(startPrintsAsWithout(without, "next start"), HasSubstr("used "));
        }
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
    }
}

TEST_F(StartupCacheE2E, ChangedJarMakesANewKeyAndTheNextStartIsWarmAgain) {
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string without = outputWithout(home);
        writeCacheLap(home);
        startPrintsAsWithout(without, "training start");
        settle();
        EXPECT_THAT(startPrintsAsWithout(without, "warm start"), HasSubstr("used "));
        // The same classes, rewritten: another modification time.
        const std::string jar = m_home + "/lib/helper.jar";
        const std::string content = readFile(jar);
        const std::time_t when = 1000000000 + 1000 * static_cast<std::time_t>(&home - &m_homes[0]);
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        writeFile(jar, content);
        ASSERT_EQ(::utimensat(AT_FDCWD, jar.c_str(), times, 0), 0);
        const std::string changed = startPrintsAsWithout(without, "start after the change");
        EXPECT_THAT(changed, HasSubstr("no entry; training"));
        EXPECT_THAT(afterBuilder(), HasSubstr("written "));
        EXPECT_EQ(entries().size(), 2u);
        EXPECT_THAT(startPrintsAsWithout(without, "warm again"), HasSubstr("used "));
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
    }
}

TEST_F(StartupCacheE2E, FolderThatCannotBeCreatedOrWrittenMeansAStartWithoutIt) {
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string without = outputWithout(home);
        // Below a regular file: the folder cannot be created.
        writeFile(m_root + "/plain-file", "x");
        writeCacheLap(home, "runova.startup.cache.dir=" + m_root + "/plain-file/cache\n");
        EXPECT_THAT(startPrintsAsWithout(without, "folder cannot be created"),
                    HasSubstr("not written: the folder cannot be created"));
        // A folder nothing may be written in, root included (immutable).
        const std::string locked = m_root + "/locked";
        makeFolder(locked);
        if (std::system(("chattr +i '" + locked + "' 2>/dev/null").c_str()) != 0) {
            std::cout << "[   INFO   ] chattr +i is not available here: the read-only folder is not tried\n";
            continue;
        }
        writeCacheLap(home, "runova.startup.cache.dir=" + locked + "\n");
        const std::string said = startPrintsAsWithout(without, "read-only folder");
        EXPECT_EQ(std::system(("chattr -i '" + locked + "'").c_str()), 0);
        EXPECT_THAT(said, HasSubstr("not written: nothing can be written in the folder"));
        EXPECT_TRUE(folderNames(locked).empty());
        ::rmdir(locked.c_str());
    }
}

TEST_F(StartupCacheE2E, FolderRemovedWhileTheProgramRuns) {
    // The JVM cannot write its archive at its end: it would say so and end
    // with code 1, after the program has done its work.
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        writeCacheLap(home, "-De2e.mode=wait\nrunova.trap.console.ctrl=yes\n");
        LauncherProcess start(options());
        ASSERT_TRUE(start.waitForLine("ready", kLimit)) << start.err();
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
        start.sendSignal(SIGINT);
        ASSERT_TRUE(start.waitForExit(kLimit));
        EXPECT_EQ(start.terminatingSignal(), 0);
        EXPECT_EQ(start.exitCode(), 0) << start.err();
        EXPECT_THAT(start.out(), EndsWith("initiateExit=0\nmain=end\n"));
        EXPECT_EQ(start.err(), "");
        EXPECT_THAT(joined(notes()), HasSubstr("not written: the JVM listed no classes"));
    }
}

TEST_F(StartupCacheE2E, TwoStartsWritingAtOnceLeaveOneWholeEntry) {
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string without = outputWithout(home);
        writeCacheLap(home);
        for (int round = 0; round < 2; ++round) {
            // Two installs (each its own lock) sharing one user's cache.
            std::vector<std::unique_ptr<LauncherProcess>> starts;
            for (int i = 0; i < 2; ++i) {
                LauncherProcess::Options o = options();
                const std::string runtime = m_root + "/runtime-" + std::to_string(&home - &m_homes[0]) + "-" +
                                            std::to_string(round) + std::to_string(i);
                makeFolder(runtime, 0700);
                for (auto& variable : o.environment) {
                    if (variable.first == "XDG_RUNTIME_DIR") variable.second = runtime;
                }
                starts.push_back(std::make_unique<LauncherProcess>(o));
            }
            for (auto& start : starts) {
                ASSERT_TRUE(start->waitForExit(kLimit));
                EXPECT_EQ(start->exitCode(), 0) << start->err();
                EXPECT_EQ(start->out(), without);
                EXPECT_EQ(start->err(), "");
            }
            settle();
            notes();
            ASSERT_EQ(entries().size(), 1u);
            EXPECT_THAT(startPrintsAsWithout(without, "after two at once"), HasSubstr("used "));
            EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
        }
    }
}

TEST_F(StartupCacheE2E, RuntimeWithoutJavaProgram) {
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string trimmed = withoutJava(home);
        const std::string without = outputWithout(trimmed);
        writeCacheLap(trimmed);
        // The JVM of the start itself writes a dynamic archive at its end.
        const std::string training = startPrintsAsWithout(without, "training start");
        EXPECT_THAT(training, HasSubstr("the runtime has no java program to make one in the background"));
        EXPECT_THAT(training, HasSubstr("written "));
        EXPECT_THAT(startPrintsAsWithout(without, "warm start"), HasSubstr("used "));
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
    }
}

TEST_F(StartupCacheE2E, RuntimeWithoutItsOwnArchive) {
    // A trimmed image made without the runtime's own class-data archive: a
    // JVM told to write one of the application would refuse to start.
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string trimmed = m_root + "/no-archive-" + std::to_string(&home - &m_homes[0]);
        makeFolder(trimmed);
        for (const std::string& name : folderNames(home)) {
            if (name != "lib") link(home + "/" + name, trimmed + "/" + name);
        }
        makeFolder(trimmed + "/lib");
        for (const std::string& name : folderNames(home + "/lib")) {
            if (name != "server") link(home + "/lib/" + name, trimmed + "/lib/" + name);
        }
        // A copy: the JVM finds its home from its library's real path.
        makeFolder(trimmed + "/lib/server");
        writeFile(trimmed + "/lib/server/libjvm.so", readFile(home + "/lib/server/libjvm.so"));
        const std::string without = outputWithout(trimmed);
        writeCacheLap(trimmed);
        EXPECT_THAT(startPrintsAsWithout(without, "start"), HasSubstr("not used: the runtime has no archive of its own"));
        EXPECT_TRUE(folderNames(m_cache).empty());
    }
}

TEST_F(StartupCacheE2E, BuilderKilledWhileTheArchiveIsMadeLeavesNoEntry) {
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        const std::string without = outputWithout(home);
        writeCacheLap(home);
        // Killed, with its java, from the moment java has written into the
        // archive until the entry is whole; a builder that was done before
        // is tried again.
        bool killed = false;
        for (int attempt = 0; attempt < 10 && !killed; ++attempt) {
            EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
            startPrintsAsWithout(without, "training start");
            const auto deadline = std::chrono::steady_clock::now() + kLimit;
            bool whole = false;
            while (!killed && !whole && std::chrono::steady_clock::now() < deadline) {
                const std::vector<pid_t> running = builders();
                for (const std::string& name : folderNames(m_cache)) {
                    struct stat info {};
                    const std::string path = m_cache + "/" + name;
                    whole = whole || name.find(".entry") != std::string::npos;
                    const bool written = name.find(".jsa.tmp") != std::string::npos &&
                                         ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
                    if (written && !whole && running.size() == 1) {
                        // The builder leads its own session: its group holds java too.
                        EXPECT_EQ(::kill(-running[0], SIGKILL), 0);
                        killed = true;
                        break;
                    }
                }
                if (running.empty()) break;
            }
            if (killed) {
                ASSERT_TRUE(settle());
                notes();
                // A builder that wrote its record just before the signal
                // came leaves a whole entry, which the next start uses.
                if (!entries().empty()) {
                    EXPECT_THAT(startPrintsAsWithout(without, "start after the late kill"), HasSubstr("used "));
                    killed = false;
                }
            }
        }
        ASSERT_TRUE(killed) << "no builder could be killed while java made its archive";
        EXPECT_TRUE(entries().empty()) << "an entry of a killed builder";
        // Its lock died with it: the next start trains again.
        const std::string next = startPrintsAsWithout(without, "start after the killed builder");
        EXPECT_THAT(next, HasSubstr("no entry; training"));
        EXPECT_THAT(afterBuilder(), HasSubstr("written "));
        EXPECT_THAT(startPrintsAsWithout(without, "warm start"), HasSubstr("used "));
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
    }
}

TEST_F(StartupCacheE2E, StartKilledWhileTheArchiveIsWrittenLeavesNoEntry) {
    // The JVM of the start itself writes the archive on a runtime without java.
    for (const std::string& runtime : m_homes) {
        SCOPED_TRACE(runtime);
        const std::string home = withoutJava(runtime);
        const std::string without = outputWithout(home);
        writeCacheLap(home);
        // Killed from the moment the JVM has written into its archive (the
        // file it was given is no longer empty, or has been moved to its
        // digest's name) until the entry is whole (its record is there).
        // The JVM writes a small archive quickly: a start whose entry was
        // whole before the kill is tried again.
        bool killed = false;
        for (int attempt = 0; attempt < 10 && !killed; ++attempt) {
            EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
            LauncherProcess start(options());
            bool whole = false;
            const auto deadline = std::chrono::steady_clock::now() + kLimit / 2;
            while (!killed && !whole && std::chrono::steady_clock::now() < deadline) {
                for (const std::string& name : folderNames(m_cache)) {
                    struct stat info {};
                    const std::string path = m_cache + "/" + name;
                    const bool written = name.find(".jsa") != std::string::npos ||
                                         (name.find(".tmp") != std::string::npos && ::stat(path.c_str(), &info) == 0 &&
                                          info.st_size > 0);
                    whole = whole || name.find(".entry") != std::string::npos;
                    if (written && !whole) {
                        start.sendSignal(SIGKILL);
                        killed = true;
                        break;
                    }
                }
            }
            ASSERT_TRUE(start.waitForExit(kLimit));
            // A start that ended on its own before the signal came (its
            // record written just after the look) is tried again.
            if (killed && start.terminatingSignal() != SIGKILL) {
                EXPECT_EQ(start.exitCode(), 0) << start.err();
                killed = false;
                whole = true;
            }
            // So is one killed on its way out, its entry whole: the next
            // start uses it.
            if (killed && !entries().empty()) {
                notes();
                EXPECT_THAT(startPrintsAsWithout(without, "start after the late kill"), HasSubstr("used "));
                killed = false;
                whole = true;
            }
            if (!killed && !whole) break;  // the JVM wrote nothing at all
        }
        ASSERT_TRUE(killed) << "no start could be killed while the JVM wrote its archive";
        notes();
        EXPECT_TRUE(entries().empty()) << "an entry of a killed start";
        const std::string next = startPrintsAsWithout(without, "start after the killed one");
        EXPECT_THAT(next, HasSubstr("no entry; the JVM writes"));
        EXPECT_THAT(next, HasSubstr("written "));
        EXPECT_THAT(startPrintsAsWithout(without, "warm start"), HasSubstr("used "));
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
    }
}

TEST_F(StartupCacheE2E, ProgramEndingThroughSystemExit) {
    for (const std::string& home : m_homes) {
        SCOPED_TRACE(home);
        // Exit code 0: the JVM writes its archive at System.exit, the exit
        // hook finishes the entry.
        writeCacheLap(home, "-De2e.mode=exit\n");
        auto first = run();
        EXPECT_EQ(first->exitCode(), 0) << first->err();
        EXPECT_THAT(first->out(), HasSubstr("main=end"));
        EXPECT_THAT(joined(notes()), HasSubstr("building in the background"));
        EXPECT_THAT(afterBuilder(), HasSubstr("written "));
        auto warm = run();
        EXPECT_EQ(warm->exitCode(), 0);
        EXPECT_EQ(warm->out(), first->out());
        EXPECT_THAT(joined(notes()), HasSubstr("used "));
        EXPECT_EQ(std::system(("rm -rf '" + m_cache + "'").c_str()), 0);
        // Another exit code: the program's code, and no entry.
        writeCacheLap(home, "-De2e.mode=exit\n-De2e.exitcode=3\n");
        auto failing = run();
        EXPECT_EQ(failing->exitCode(), 3);
        EXPECT_THAT(joined(notes()), HasSubstr("not written: the program ended with exit code 3"));
        EXPECT_TRUE(entries().empty());
        for (const std::string& name : folderNames(m_cache)) ADD_FAILURE() << "left behind: " << name;
    }
}

TEST_F(StartupCacheE2E, UnknownWordEndsWithItsMessage) {
    writeLap(baseLap() + "runova.startup.cache=sometimes\n");
    auto process = run();
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_EQ(process->out(), "");
    EXPECT_THAT(process->err(), HasSubstr(errorLine("Desired start-up cache setting is not correct.")));
}

}  // namespace
}  // namespace launcher::e2e
