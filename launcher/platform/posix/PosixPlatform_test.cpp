#include "platform/posix/PosixPlatform.h"

#include "jvm/JavaHomeProbe.h"
#include "jvm/JVMLocator.h"
#include "jvm/JvmRootSource.h"
#include "jvm/SelectionSettings.h"
#include "platform/posix/ConsoleSignalRelay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A private temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        const char* const tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                            "/posix_platform_test.XXXXXX";
        if (::mkdtemp(&templ[0]) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = templ;
    }
    ~TempFolder() {
        const std::string command = "rm -rf '" + m_path + "'";
        [[maybe_unused]] const int result = std::system(command.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void makeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    ASSERT_TRUE(out) << path;
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* const old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// ---- Paths ---------------------------------------------------------------------

TEST(PosixPlatformPaths, Conventions) {
    PosixPlatform platform;
    EXPECT_EQ(platform.pathSeparator(), '/');
    EXPECT_EQ(platform.pathListSeparator(), ':');
    EXPECT_FALSE(platform.caseInsensitiveFileNames());
    EXPECT_EQ(platform.operatingSystem(), Platform::OperatingSystem::Posix);
    // No registry.
    EXPECT_EQ(platform.openLocalMachineKey("SOFTWARE\\JavaSoft\\JDK", Platform::RegistryView::OwnWidth), nullptr);
}

// ---- The JVM root on real folders ----------------------------------------------
// (JVM discovery's folder source, read through this backend: links, release
// files with Windows line ends, byte order, folder types.)

void makeRuntime(const std::string& home, const std::string& releaseText, bool withJavac) {
    makeFolder(home);
    writeFile(home + "/release", releaseText);
    makeFolder(home + "/bin");
    writeFile(home + "/bin/java", "");
    if (withJavac) {
        writeFile(home + "/bin/javac", "");
    }
    makeFolder(home + "/lib");
    makeFolder(home + "/lib/server");
    writeFile(home + "/lib/server/libjvm.so", "");
}

// "<home> <bundle> <version>" of each candidate, in order.
std::vector<std::string> jvmRoot(Platform& platform) {
    JavaHomeProbe homes(platform);
    JvmRootSource source(platform, homes);
    JVMRecordList list;
    source.addCandidates(list);
    std::vector<std::string> result;
    for (const JVMRecord& record : list) {
        result.push_back(record.m_javaHomePath + " " + record.m_javaBundle + " " + record.m_version);
    }
    return result;
}

class JvmRootFolder : public ::testing::Test {
protected:
    void SetUp() override {
        makeFolder(m_root.path() + "/jvm");
        m_jvmRoot = m_root.path() + "/jvm";
        makeRuntime(m_jvmRoot + "/b-jdk17", "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.1\"\n", true);
        makeRuntime(m_jvmRoot + "/a-jre11", "JAVA_VERSION=\"11.0.2\"\r\nOS_NAME=\"Linux\"\r\n", false);
        // Same version as b-jdk17 but later in byte order: not listed.
        makeRuntime(m_jvmRoot + "/c-dup", "JAVA_VERSION=\"17.0.1\"\n", true);
        // 'C' sorts before 'a' and 'b' in byte order.
        makeRuntime(m_jvmRoot + "/C-jdk21", "JAVA_VERSION=21\n", true);
        // Not installations: no release file, a release without a version, a file.
        makeFolder(m_jvmRoot + "/no-release");
        makeRuntime(m_jvmRoot + "/no-version", "IMPLEMENTOR=\"x\"\n", true);
        writeFile(m_jvmRoot + "/release", "JAVA_VERSION=\"99\"\n");
        // A link to an installation elsewhere counts, under the link's name.
        makeRuntime(m_root.path() + "/elsewhere", "JAVA_VERSION=\"1.8.0_392\"\n", false);
        ASSERT_EQ(::symlink((m_root.path() + "/elsewhere").c_str(), (m_jvmRoot + "/d-link").c_str()), 0);
    }

    TempFolder m_root;
    std::string m_jvmRoot;
    PosixPlatform m_platform;
};

TEST_F(JvmRootFolder, ListsJdksThenJresInByteOrder) {
    const ScopedEnv root("CASHVIGIL_JVM_ROOT", m_jvmRoot);
    EXPECT_THAT(jvmRoot(m_platform),
                ElementsAre(m_jvmRoot + "/C-jdk21 sdk 21", m_jvmRoot + "/b-jdk17 sdk 17.0.1",
                            m_jvmRoot + "/a-jre11 jre 11.0.2", m_jvmRoot + "/d-link jre 1.8.0_392"));
}

TEST_F(JvmRootFolder, TrailingSeparatorOfTheRootIsDropped) {
    const ScopedEnv root("CASHVIGIL_JVM_ROOT", m_jvmRoot + "/");
    EXPECT_EQ(jvmRoot(m_platform).front(), m_jvmRoot + "/C-jdk21 sdk 21");
}

TEST_F(JvmRootFolder, MissingRootGivesNoCandidates) {
    const ScopedEnv root("CASHVIGIL_JVM_ROOT", m_root.path() + "/missing");
    EXPECT_THAT(jvmRoot(m_platform), IsEmpty());
}

// The JavaSoft keys of old offered these homes as registry values of at most
// 259 characters; a folder source has no such limit.
TEST(JvmRootFolderPaths, LongHomesAreTaken) {
    TempFolder temp;
    const std::string root = temp.path();
    const std::string home = root + "/" + std::string(255, 'a');
    ASSERT_GT(home.size(), 260u);
    makeRuntime(home, "JAVA_VERSION=\"1.260\"\n", false);
    const ScopedEnv env("CASHVIGIL_JVM_ROOT", root);
    PosixPlatform platform;
    EXPECT_THAT(jvmRoot(platform), ElementsAre(home + " jre 1.260"));
}

// A broken link, a FIFO or a folder named libjvm.so is no JVM library: its
// runtime is ranked as not acceptable (never said to exist), hides no other
// runtime of its version, and a good runtime of a lower version is chosen.
TEST(JvmRootFolderLibraries, OnlyARegularFileCounts) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> spoils = {
        {"broken link", [](const std::string& l) { ASSERT_EQ(::symlink("/nonexistent/libjvm.so", l.c_str()), 0); }},
        {"FIFO", [](const std::string& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }},
        {"folder", [](const std::string& l) { makeFolder(l); }},
    };
    for (const auto& [name, spoil] : spoils) {
        TempFolder temp;
        const std::string root = temp.path();
        makeRuntime(root + "/a-jdk21", "JAVA_VERSION=\"21\"\n", true);
        makeRuntime(root + "/b-jdk17-odd", "JAVA_VERSION=\"17.0.15\"\n", true);
        makeRuntime(root + "/c-jdk17", "JAVA_VERSION=\"17.0.15\"\n", true);
        for (const char* odd : {"/a-jdk21", "/b-jdk17-odd"}) {
            const std::string library = root + odd + "/lib/server/libjvm.so";
            ASSERT_EQ(::unlink(library.c_str()), 0);
            spoil(library);
        }
        const ScopedEnv env("CASHVIGIL_JVM_ROOT", root);
        PosixPlatform platform;
        SelectionSettings settings;
        JVMLocator locator(settings, platform);
        JVMRecordList list;
        locator.locateJVMs(list);
        locator.separateClientServer(list);
        locator.determineVersions(list);
        std::vector<std::string> unacceptable;
        for (const JVMRecord& record : list) {
            if (!record.m_acceptable) unacceptable.push_back(record.m_javaHomePath + ": " + record.m_libraryProblem);
        }
        locator.removeUnacceptableVersions(list);
        ASSERT_EQ(list.size(), 1u) << name;
        EXPECT_EQ(list.front().m_javaHomePath, root + "/c-jdk17") << name;
        const std::string reason = ": not a regular file (a folder, a FIFO or a broken link)";
        EXPECT_THAT(unacceptable, ElementsAre(root + "/a-jdk21" + reason, root + "/b-jdk17-odd" + reason)) << name;
    }
}

// ---- Directory search --------------------------------------------------------

std::vector<std::string> names(const std::vector<Platform::DirectoryEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) {
        result.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    }
    return result;
}

TEST(PosixPlatformFindFiles, PatternsCaseAndOrder) {
    TempFolder temp;
    const std::string lib = temp / "lib";
    makeFolder(lib);
    for (const char* file : {"b.jar", "a.jar", "C.JAR", "x.jarx", "notes.txt", ".hidden.jar"}) {
        writeFile(lib + "/" + file, "");
    }
    makeFolder(lib + "/sub.jar");
    PosixPlatform platform;

    struct Case {
        std::string pattern;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {lib + "/*.jar", {".hidden.jar", "C.JAR", "a.jar", "b.jar", "sub.jar/"}},
        {lib + "/*.JAR", {".hidden.jar", "C.JAR", "a.jar", "b.jar", "sub.jar/"}},
        {lib + "/?.jar", {"C.JAR", "a.jar", "b.jar"}},
        {lib + "/*", {".hidden.jar", "C.JAR", "a.jar", "b.jar", "notes.txt", "sub.jar/", "x.jarx"}},
        {lib + "/*.zip", {}},
        {temp / "missing/*.jar", {}},
        // Without wildcards: exactly that path.
        {lib + "/a.jar", {"a.jar"}},
        {lib + "/sub.jar", {"sub.jar/"}},
        {lib, {"lib/"}},
        {lib + "/A.jar", {}},
        {lib + "/missing.jar", {}},
        {lib + "/", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(platform.findFiles(c.pattern)), c.expected) << c.pattern;
    }
}

TEST(PosixPlatformFindFiles, RelativeToTheCurrentFolder) {
    TempFolder temp;
    makeFolder(temp / "lib");
    writeFile(temp / "lib/app.jar", "");
    PosixPlatform platform;
    const std::string before = platform.currentDirectory();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(platform.setCurrentDirectory(temp.path()));
    char real[PATH_MAX];
    ASSERT_NE(::realpath(temp.path().c_str(), real), nullptr);
    EXPECT_EQ(platform.currentDirectory(), real);
    EXPECT_THAT(names(platform.findFiles("lib/*.jar")), ElementsAre("app.jar"));
    EXPECT_THAT(names(platform.findFiles("*")), ElementsAre("lib/"));
    EXPECT_THAT(names(platform.findFiles("lib")), ElementsAre("lib/"));
    EXPECT_TRUE(platform.setCurrentDirectory(before));
    EXPECT_FALSE(platform.setCurrentDirectory(temp / "missing"));
}

// ---- Files -------------------------------------------------------------------

TEST(PosixPlatformFiles, TextModeDropsCarriageReturnsBeforeLineFeeds) {
    TempFolder temp;
    PosixPlatform platform;
    struct Case {
        std::string raw;
        std::string text;
    };
    const Case cases[] = {
        {"a=1\r\nb=2\r\n", "a=1\nb=2\n"},
        {"a=1\nb=2", "a=1\nb=2"},
        {"lone\rcr\r", "lone\rcr\r"},
        {"\r\r\n\r\n", "\r\n\n"},
        // Line ends astride the pieces the file is read in.
        {std::string(65535, 'a') + "\r\nb", std::string(65535, 'a') + "\nb"},
        {std::string(65535, 'a') + "\rb", std::string(65535, 'a') + "\rb"},
        {std::string(65535, 'a') + "\r", std::string(65535, 'a') + "\r"},
        {std::string("nul\0byte\r\n", 10), std::string("nul\0byte\n", 9)},
        {"", ""},
    };
    for (const Case& c : cases) {
        writeFile(temp / "file.lap", c.raw);
        const auto stream = platform.openTextFile(temp / "file.lap");
        ASSERT_NE(stream, nullptr);
        std::ostringstream read;
        read << stream->rdbuf();
        EXPECT_EQ(read.str(), c.text);
    }
    EXPECT_EQ(platform.openTextFile(temp / "missing.lap"), nullptr);
    EXPECT_EQ(platform.openTextFile(temp.path()), nullptr);
}

// Bytes this process has read from files so far (Linux).
std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line)) {
        if (line.rfind("rchar: ", 0) == 0) {
            return std::stoull(line.substr(7));
        }
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

TEST(PosixPlatformFiles, ReadsOnlyAsMuchAsTheReaderTakes) {
    // A 256 MiB file that takes no disk space: the reader of the .lap stops
    // at its first over-long line and must not have read the rest.
    TempFolder temp;
    const std::string path = temp / "huge.lap";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 256 << 20), 0);
    ::close(fd);
    PosixPlatform platform;
    const std::uint64_t before = bytesReadSoFar();
    const auto stream = platform.openTextFile(path);
    ASSERT_NE(stream, nullptr);
    std::string line(5000, 'x');
    ASSERT_TRUE(stream->read(&line[0], static_cast<std::streamsize>(line.size())));
    EXPECT_EQ(line, std::string(5000, '\0'));
    EXPECT_LT(bytesReadSoFar() - before, 1u << 20);
}

TEST(PosixPlatformFiles, OnlyRegularFilesAreOpened) {
    TempFolder temp;
    const std::string fifo = temp / "fifo.lap";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (temp / "zero.lap").c_str()), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), (temp / "link-to-fifo.lap").c_str()), 0);
    makeFolder(temp / "folder.lap");
    writeFile(temp / "plain.lap", "a=b\n");
    ASSERT_EQ(::symlink((temp / "plain.lap").c_str(), (temp / "link.lap").c_str()), 0);

    // Should the open wait for a writer of the FIFO, this opens one after a
    // while, so that the test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; })) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
        }
    });
    PosixPlatform platform;
    struct Case {
        std::string name;
        bool opens;
    };
    const Case cases[] = {
        {"fifo.lap", false},  {"link-to-fifo.lap", false}, {"zero.lap", false},
        {"folder.lap", false}, {"plain.lap", true},        {"link.lap", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform.openTextFile(temp / c.name) != nullptr, c.opens) << c.name;
    }
    EXPECT_EQ(platform.openTextFile("/dev/null"), nullptr);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
}

TEST(PosixPlatformFiles, AppendCreatesThenAppends) {
    TempFolder temp;
    PosixPlatform platform;
    EXPECT_TRUE(platform.appendToFile(temp / "debug.txt", "one\n"));
    EXPECT_TRUE(platform.appendToFile(temp / "debug.txt", "two\n"));
    EXPECT_EQ(readFile(temp / "debug.txt"), "one\ntwo\n");
    // It holds every JVM option: readable by its owner only.
    struct stat info {};
    ASSERT_EQ(::stat((temp / "debug.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(platform.appendToFile(temp / "missing/debug.txt", "x\n"));
    EXPECT_FALSE(platform.appendToFile(temp.path(), "x\n"));
}

// The debug file and the selection report are written only to regular files
// (or a new one): a FIFO would hold the start in open() until a reader comes,
// and a pipe or a device is no place to keep them. Each case runs in a child
// under an alarm, so that an open that waits fails the test instead of
// hanging it, and a signal death shows as such.
TEST(PosixPlatformFiles, StatusBinaryReadsNewFilesFoldersReplaceAndRemove) {
    const TempFolder folder;
    PosixPlatform platform;
    const std::string file = folder.path() + "/a.bin";
    const std::string bytes("one\r\ntwo\0three\r", 15);

    // A new file: exactly its bytes, for its owner alone, and never over
    // anything of its name.
    EXPECT_TRUE(platform.writeNewFile(file, bytes));
    EXPECT_FALSE(platform.writeNewFile(file, "other"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(platform.writeNewFile(folder.path() + "/missing/x", "x"));
    EXPECT_FALSE(platform.isRegularFile(folder.path() + "/missing/x"));

    Platform::FileStatus status;
    ASSERT_TRUE(platform.fileStatus(file, status));
    EXPECT_EQ(status.size, bytes.size());
    EXPECT_EQ(status.modified, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
    EXPECT_FALSE(platform.fileStatus(folder.path(), status)) << "a folder";
    EXPECT_FALSE(platform.fileStatus(folder.path() + "/none", status));

    // Bytes as they are: no carriage return dropped, past a NUL.
    const std::unique_ptr<std::istream> in = platform.openBinaryFile(file);
    ASSERT_NE(in, nullptr);
    std::ostringstream read;
    read << in->rdbuf();
    EXPECT_EQ(read.str(), bytes);
    EXPECT_EQ(platform.openBinaryFile(folder.path()), nullptr);

    // Folders: created for the owner alone, an existing one is fine, a
    // file's name or a missing parent is not.
    const std::string sub = folder.path() + "/sub";
    EXPECT_TRUE(platform.createFolder(sub));
    EXPECT_TRUE(platform.createFolder(sub));
    ASSERT_EQ(::stat(sub.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(platform.createFolder(file));
    EXPECT_FALSE(platform.createFolder(folder.path() + "/no/such"));

    // Replacing: the target's content is the source's, a read-only target
    // included; the source's name is gone.
    const std::string target = sub + "/target";
    ASSERT_TRUE(platform.writeNewFile(target, "old"));
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_TRUE(platform.replaceFile(file, target));
    EXPECT_FALSE(platform.isRegularFile(file));
    ASSERT_TRUE(platform.fileStatus(target, status));
    EXPECT_EQ(status.size, bytes.size());
    EXPECT_FALSE(platform.replaceFile(file, target)) << "the source is gone";

    // Removing: a read-only file too; nothing there counts as removed; a
    // folder is not removed.
    EXPECT_TRUE(platform.removeFile(target));
    EXPECT_FALSE(platform.isRegularFile(target));
    EXPECT_TRUE(platform.removeFile(target));
    EXPECT_FALSE(platform.removeFile(sub));
}

TEST(PosixPlatformFilesDeathTest, AppendsOnlyToRegularFiles) {
    TempFolder temp;
    const std::string lonelyFifo = temp / "lonely.fifo";
    const std::string readFifo = temp / "read.fifo";
    ASSERT_EQ(::mkfifo(lonelyFifo.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(readFifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(lonelyFifo.c_str(), (temp / "link-to-fifo").c_str()), 0);
    writeFile(temp / "plain.txt", "one\n");
    ASSERT_EQ(::symlink((temp / "plain.txt").c_str(), (temp / "link.txt").c_str()), 0);
    // A reader that takes nothing: an append that reached the FIFO would
    // leave its text there.
    const int reader = ::open(readFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    struct Case {
        std::string path;
        bool appends;
    };
    const Case cases[] = {
        {lonelyFifo, false},       {readFifo, false},        {temp / "link-to-fifo", false},
        {"/dev/null", false},      {temp / "plain.txt", true}, {temp / "link.txt", true},
        {temp / "new.txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                ::alarm(20);
                PosixPlatform platform;
                const bool appended = platform.appendToFile(c.path, "two\n");
                std::_Exit(appended == c.appends ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "")
            << c.path;
    }
    char buffer[16];
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0) << "text reached the FIFO";
    ::close(reader);
    EXPECT_EQ(readFile(temp / "plain.txt"), "one\ntwo\ntwo\n");
    EXPECT_EQ(readFile(temp / "new.txt"), "two\n");
}

// A write to a pipe whose reader has gone fails; it never ends the launcher
// with SIGPIPE, whether it is a report (named as /dev/stdout, say) or the
// error line on standard error.
TEST(PosixPlatformFilesDeathTest, PipeWithoutReaderIsNoSignalDeath) {
    struct Case {
        const char* name;
        int target;  // the descriptor that becomes the pipe
    };
    for (const Case c : {Case{"report to /dev/stdout", STDOUT_FILENO}, Case{"error line", STDERR_FILENO}}) {
        EXPECT_EXIT(
            {
                int ends[2];
                if (::pipe(ends) != 0 || ::dup2(ends[1], c.target) < 0) std::_Exit(4);
                ::close(ends[0]);
                ::close(ends[1]);
                PosixPlatform platform;
                if (c.target == STDOUT_FILENO) {
                    if (platform.appendToFile("/dev/stdout", "report\n")) std::_Exit(3);
                } else {
                    platform.showErrorBox("launcher", "Error in Java launcher.");
                }
                // A signal held back meanwhile would end the process now.
                ::signal(SIGPIPE, SIG_DFL);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

// A process started with some of descriptors 0-2 closed gets /dev/null on
// them, so that no file opened later (the lock file) takes their number.
TEST(PosixPlatformProcess, ClosedStandardDescriptorsGetDevNull) {
    struct stat devNull {};
    ASSERT_EQ(::stat("/dev/null", &devNull), 0);
    for (const std::vector<int>& closed : {std::vector<int>{1}, {2}, {0, 1, 2}, {}}) {
        const pid_t child = ::fork();
        if (child == 0) {
            struct stat before[3] {};
            for (int fd = 0; fd <= 2; ++fd) ::fstat(fd, &before[fd]);
            for (const int fd : closed) ::close(fd);
            PosixPlatform::openClosedStandardDescriptors();
            for (int fd = 0; fd <= 2; ++fd) {
                struct stat info {};
                if (::fstat(fd, &info) != 0) ::_exit(10 + fd);
                const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
                const struct stat& expected = wasClosed ? devNull : before[fd];
                if (info.st_dev != expected.st_dev || info.st_ino != expected.st_ino) ::_exit(20 + fd);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "closed " << closed.size() << " descriptors";
    }
}

// ---- Single instance ---------------------------------------------------------

// Runs the lock call in a child process and returns its result.
Platform::InstanceLock lockInChild(const std::string& name) {
    const pid_t child = ::fork();
    if (child == 0) {
        PosixPlatform platform;
        ::_exit(static_cast<int>(platform.createInstanceLock(name)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<Platform::InstanceLock>(WEXITSTATUS(status));
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::chmod(m_runtime.path().c_str(), 0700), 0); }

    TempFolder m_runtime;
    std::string m_name = "CASHVIGIL-test-" + std::to_string(::getpid());
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstEnds) {
    const ScopedEnv env("XDG_RUNTIME_DIR", m_runtime.path());
    // A child holds the lock until told to end.
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        PosixPlatform platform;
        const char result = static_cast<char>(platform.createInstanceLock(m_name));
        [[maybe_unused]] ssize_t n = ::write(fromChild[1], &result, 1);
        char go = 0;
        n = ::read(toChild[0], &go, 1);
        ::_exit(0);
    }
    char result = -1;
    ASSERT_EQ(::read(fromChild[0], &result, 1), 1);
    EXPECT_EQ(static_cast<Platform::InstanceLock>(result), Platform::InstanceLock::Acquired);

    EXPECT_EQ(lockInChild(m_name), Platform::InstanceLock::AlreadyExists);
    PosixPlatform platform;
    EXPECT_EQ(platform.createInstanceLock(m_name), Platform::InstanceLock::AlreadyExists);
    // Another name is another lock.
    EXPECT_EQ(lockInChild(m_name + "-other"), Platform::InstanceLock::Acquired);

    const char go = 1;
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
        ::close(fd);
    }

    // The holder ended without unlocking: the OS released its lock.
    EXPECT_EQ(platform.createInstanceLock(m_name), Platform::InstanceLock::Acquired);
    EXPECT_EQ(lockInChild(m_name), Platform::InstanceLock::AlreadyExists);
    struct stat info {};
    ASSERT_EQ(::stat((m_runtime / ("." + m_name + ".lock")).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(InstanceLockTest, PlantedLinkIsRefused) {
    const ScopedEnv env("XDG_RUNTIME_DIR", m_runtime.path());
    writeFile(m_runtime / "target", "");
    ASSERT_EQ(::symlink((m_runtime / "target").c_str(), (m_runtime / ("." + m_name + ".lock")).c_str()),
              0);
    PosixPlatform platform;
    // Not another copy running: a lock that cannot be used, and why.
    EXPECT_EQ(platform.createInstanceLock(m_name), Platform::InstanceLock::Unusable);
    EXPECT_EQ(platform.instanceLockProblem(), m_runtime / ("." + m_name + ".lock") + " is a symbolic link");
    // A FIFO in its place is refused at once, not waited for.
    ASSERT_EQ(::unlink((m_runtime / ("." + m_name + ".lock")).c_str()), 0);
    ASSERT_EQ(::mkfifo((m_runtime / ("." + m_name + ".lock")).c_str(), 0600), 0);
    EXPECT_EQ(platform.createInstanceLock(m_name), Platform::InstanceLock::Unusable);
    EXPECT_EQ(platform.instanceLockProblem(), m_runtime / ("." + m_name + ".lock") + " is not a regular file");
}

TEST_F(InstanceLockTest, NameCannotLeaveTheFolder) {
    const ScopedEnv env("XDG_RUNTIME_DIR", m_runtime.path());
    makeFolder(m_runtime / "sub");
    PosixPlatform platform;
    EXPECT_EQ(platform.createInstanceLock("../sub/x"), Platform::InstanceLock::Acquired);
    EXPECT_TRUE(exists(m_runtime / "..._sub_x.lock"));
    EXPECT_FALSE(exists(m_runtime / "sub/x.lock"));
    EXPECT_EQ(platform.createInstanceLock(""), Platform::InstanceLock::Failed);
}

TEST_F(InstanceLockTest, SharedRuntimeFolderIsNotUsed) {
    // A runtime folder others may enter is passed over for the home folder.
    ASSERT_EQ(::chmod(m_runtime.path().c_str(), 0755), 0);
    const ScopedEnv env("XDG_RUNTIME_DIR", m_runtime.path());
    PosixPlatform platform;
    const Platform::InstanceLock result = platform.createInstanceLock(m_name);
    EXPECT_FALSE(exists(m_runtime / ("." + m_name + ".lock")));
    const passwd* const user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string homeLock = std::string(user->pw_dir) + "/." + m_name + ".lock";
    if (result == Platform::InstanceLock::Acquired) {
        EXPECT_TRUE(exists(homeLock));
        ::unlink(homeLock.c_str());
    } else {
        // A home that is not private (or missing) leaves no usable folder.
        EXPECT_EQ(result, Platform::InstanceLock::Failed);
    }
}

// ---- Process, memory, environment, text -------------------------------------

TEST(PosixPlatformProcess, ExecutablePathAndProcessId) {
    PosixPlatform platform;
    const std::string path = platform.executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_THAT(path, ::testing::EndsWith("/launcher_posix_test"));
    EXPECT_EQ(platform.processId(), static_cast<std::uint32_t>(::getpid()));
}

TEST(PosixPlatformProcess, ErrorBoxIsOneLineOnStandardError) {
    PosixPlatform platform;
    ::testing::internal::CaptureStderr();
    platform.showErrorBox("/opt/app/bin/launcher", "Error in Java launcher. Could not open file x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "/opt/app/bin/launcher: Error in Java launcher. Could not open file x\n");
}

void sayGoodbye() { std::fputs("exit-time clean-up ran\n", stderr); }

TEST(PosixPlatformProcessDeathTest, ExitRunsExitTimeCleanUp) {
    EXPECT_EXIT(
        {
            std::atexit(sayGoodbye);
            PosixPlatform platform;
            platform.exitProcess(3);
        },
        ::testing::ExitedWithCode(3), "exit-time clean-up ran");
}

// The memory limit of the process's control group: the smallest limit on
// the way from its group up to the root, in either cgroup version.
TEST(PosixPlatformMemory, ControlGroupLimit) {
    struct Case {
        const char* name;
        const char* selfCgroup;
        std::map<std::string, std::string> files;  // below /sys/fs/cgroup
        std::optional<std::uint64_t> limit;
    };
    const Case cases[] = {
        {"v2, a service unit's limit above the process's group", "0::/system.slice/pos.service/app\n",
         {{"/system.slice/pos.service/app/memory.max", "max\n"},
          {"/system.slice/pos.service/memory.max", "1073741824\n"},
          {"/system.slice/memory.max", "max\n"}},
         1073741824u},
        {"v2, the smallest along the path", "0::/a/b\n",
         {{"/a/b/memory.max", "2147483648\n"}, {"/a/memory.max", "536870912\n"}}, 536870912u},
        {"v2, no limit anywhere", "0::/user.slice\n", {{"/user.slice/memory.max", "max\n"}}, std::nullopt},
        {"v2, a container's namespace (its group is the root)", "0::/\n", {}, std::nullopt},
        {"v1, a container's own root", "12:pids:/docker/1f\n5:memory:/docker/1f\n",
         {{"/memory/memory.limit_in_bytes", "536870912\n"}}, 536870912u},
        {"v1, controllers shared in one line", "4:cpu,memory:/x\n", {{"/memory/x/memory.limit_in_bytes", "4096\n"}},
         4096u},
        {"v1 without the memory controller", "3:cpu:/x\n", {{"/memory/x/memory.limit_in_bytes", "4096\n"}},
         std::nullopt},
        {"unreadable", "garbage\n", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = [&](const std::string& path) -> std::optional<std::string> {
            const auto it = c.files.find(path);
            if (it == c.files.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(PosixPlatform::cgroupMemoryLimit(c.selfCgroup, read), c.limit) << c.name;
    }
}

TEST(PosixPlatformMemory, PlausibleFigures) {
    PosixPlatform platform;
    Platform::MemoryStatus status;
    ASSERT_TRUE(platform.memoryStatus(status));
    EXPECT_GE(status.totalPhysicalBytes, 64u * 1024 * 1024);
    EXPECT_GT(status.availablePhysicalBytes, 0u);
    EXPECT_LE(status.availablePhysicalBytes, status.totalPhysicalBytes);
    EXPECT_EQ(status.totalPhysicalBytes % 1024, 0u);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        const auto sysconfTotal = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
        EXPECT_NEAR(static_cast<double>(status.totalPhysicalBytes),
                    static_cast<double>(sysconfTotal), 0.01 * static_cast<double>(sysconfTotal));
    }
}

TEST(PosixPlatformEnvironment, SetEmptyAndUnset) {
    PosixPlatform platform;
    {
        const ScopedEnv env("CASHVIGIL_TEST_VALUE", "a=b c");
        EXPECT_EQ(platform.environmentVariable("CASHVIGIL_TEST_VALUE"), "a=b c");
    }
    EXPECT_EQ(platform.environmentVariable("CASHVIGIL_TEST_VALUE"), std::nullopt);
    const ScopedEnv empty("CASHVIGIL_TEST_VALUE", "");
    EXPECT_EQ(platform.environmentVariable("CASHVIGIL_TEST_VALUE"), std::string());
    // Names are case-sensitive on POSIX.
    EXPECT_EQ(platform.environmentVariable("cashvigil_test_value"), std::nullopt);
}

TEST(PosixPlatformText, Utf8Decoding) {
    PosixPlatform platform;
    struct Case {
        std::string narrow;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {"plain ASCII", u"plain ASCII"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xD0\x90\xD0\xA2\xD0\x9E\xD0\x9B", u"\u0410\u0422\u041E\u041B"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // Invalid: a stray byte, a cut sequence, overlong forms, surrogates,
        // values above U+10FFFF. The text around stays.
        {"a\xFF" "b", u"a\uFFFDb"},
        {"a\xE2\x82" "b", u"a\uFFFDb"},
        {"\xE2\x82", u"\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x80\xBF", u"\uFFFD\uFFFD"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform.narrowToUtf16(c.narrow), c.wide) << c.narrow;
    }
}

// ---- Dynamic libraries -------------------------------------------------------

// The path of a library this process has loaded, as the loader found it.
std::string loadedLibraryPath(const char* soname) {
    void* const handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return {};
    }
    link_map* map = nullptr;
    const int found = ::dlinfo(handle, RTLD_DI_LINKMAP, &map);
    const std::string path = found == 0 && map != nullptr ? map->l_name : "";
    ::dlclose(handle);
    return path;
}

// A copy of the first bytes of a file.
void copyPrefix(const std::string& from, const std::string& to, std::size_t bytes) {
    const std::string content = readFile(from);
    ASSERT_LT(bytes, content.size());
    writeFile(to, content.substr(0, bytes));
}

TEST(PosixPlatformLibraries, LoadAndLookUp) {
    PosixPlatform platform;
    const std::string libmPath = loadedLibraryPath("libm.so.6");
    ASSERT_FALSE(libmPath.empty());
    const auto libm = platform.loadLibrary(libmPath);
    ASSERT_NE(libm, nullptr);
    const auto cosine = reinterpret_cast<double (*)(double)>(libm->symbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(libm->symbol("JNI_CreateJavaVM"), nullptr);
    EXPECT_EQ(platform.loadLibrary("/nonexistent/libjvm.so"), nullptr);
    EXPECT_EQ(platform.loadLibrary(""), nullptr);
    TempFolder temp;
    writeFile(temp / "libjvm.so", "not a library");
    EXPECT_EQ(platform.loadLibrary(temp / "libjvm.so"), nullptr);
}

TEST(PosixPlatformLibraries, WidthIsReadFromTheHeaders) {
    PosixPlatform platform;
    TempFolder temp;
    std::string elf32("\x7F" "ELF\x01", 5);
    elf32 += std::string(48, '\0');
    writeFile(temp / "libjvm32.so", elf32);
    writeFile(temp / "text.so", "not a library");
    ASSERT_EQ(::mkfifo((temp / "fifo.so").c_str(), 0644), 0);
    struct Case {
        std::string path;
        unsigned width;
    };
    const Case cases[] = {
        {loadedLibraryPath("libm.so.6"), static_cast<unsigned>(sizeof(void*) * 8)},
        {temp / "libjvm32.so", 32},
        {temp / "text.so", 0},
        {temp / "fifo.so", 0},  // at once: a FIFO is not waited on
        {temp / "missing.so", 0},
        {temp.path(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform.libraryWidth(c.path), c.width) << c.path;
}

// The path loaded is the path the launcher tested: a bare file name is a
// file in the current folder, not a name for the system's library search.
TEST(PosixPlatformLibraries, BareFileNameIsAFileInTheCurrentFolder) {
    TempFolder temp;
    const std::string libmPath = loadedLibraryPath("libm.so.6");
    ASSERT_FALSE(libmPath.empty());
    ASSERT_EQ(::symlink(libmPath.c_str(), (temp / "libcvtest-bare.so").c_str()), 0);
    PosixPlatform platform;
    const std::string before = platform.currentDirectory();
    ASSERT_TRUE(platform.setCurrentDirectory(temp.path()));
    const auto library = platform.loadLibrary("libcvtest-bare.so");
    // A bare name of the system's search is no file here.
    const auto searched = platform.loadLibrary("libm.so.6");
    ASSERT_TRUE(platform.setCurrentDirectory(before));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->symbol("cos"), nullptr);
    EXPECT_EQ(searched, nullptr);
}

// The loader maps a library's segments straight from its file; touching a
// page past the end of a cut file would end the process with SIGBUS.
TEST(PosixPlatformLibraries, CutOrOddFileIsRefusedWithoutLoading) {
    TempFolder temp;
    const std::string libmPath = loadedLibraryPath("libm.so.6");
    ASSERT_FALSE(libmPath.empty());
    const std::size_t size = readFile(libmPath).size();
    PosixPlatform platform;
    for (const std::size_t bytes : {std::size_t{16}, std::size_t{64}, std::size_t{4096}, size / 2}) {
        const std::string cut = temp / ("cut-" + std::to_string(bytes) + ".so");
        copyPrefix(libmPath, cut, bytes);
        EXPECT_EQ(platform.loadLibrary(cut), nullptr) << bytes << " of " << size << " bytes";
    }
    ASSERT_EQ(::mkfifo((temp / "fifo.so").c_str(), 0644), 0);
    EXPECT_EQ(platform.loadLibrary(temp / "fifo.so"), nullptr);
    makeFolder(temp / "folder.so");
    EXPECT_EQ(platform.loadLibrary(temp / "folder.so"), nullptr);
    EXPECT_EQ(platform.loadLibrary("/dev/zero"), nullptr);
}

// ---- Console control ---------------------------------------------------------

struct Relayed {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> events;
    std::vector<std::thread::id> threads;
};

Relayed& relayed() {
    static Relayed instance;
    return instance;
}

bool recordEvent(std::uint32_t eventType) {
    Relayed& r = relayed();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.events.push_back(eventType);
    r.threads.push_back(std::this_thread::get_id());
    r.changed.notify_all();
    return true;
}

// Waits (with a generous limit) until the handler has seen that many events.
bool awaitEvents(std::size_t count) {
    Relayed& r = relayed();
    std::unique_lock<std::mutex> lock(r.mutex);
    return r.changed.wait_for(lock, std::chrono::seconds(30),
                              [&] { return r.events.size() >= count; });
}

bool isDefaultDisposition(int signalNumber) {
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

volatile sig_atomic_t g_earlierHandlerRan = 0;
void earlierHandler(int) { g_earlierHandlerRan = 1; }

struct sigaction dispositionOf(int signalNumber) {
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current;
}

// Puts a signal's disposition back at the end of a scope.
class ScopedDisposition {
public:
    explicit ScopedDisposition(int signalNumber) : m_signal(signalNumber), m_saved(dispositionOf(signalNumber)) {}
    ~ScopedDisposition() { ::sigaction(m_signal, &m_saved, nullptr); }
    ScopedDisposition(const ScopedDisposition&) = delete;
    ScopedDisposition& operator=(const ScopedDisposition&) = delete;

private:
    int m_signal;
    struct sigaction m_saved;
};

TEST(PosixPlatformConsole, SignalsReachTheHandlerOnAnotherThread) {
    const ScopedDisposition keepInt(SIGINT), keepHup(SIGHUP), keepTerm(SIGTERM);
    PosixPlatform platform;
    // Someone (the JVM, in the launcher) handled SIGINT before: taken over.
    struct sigaction earlier {};
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &earlier, nullptr), 0);
    ASSERT_NE(::signal(SIGHUP, SIG_DFL), SIG_ERR);
    ASSERT_NE(::signal(SIGTERM, SIG_DFL), SIG_ERR);

    ASSERT_TRUE(platform.setConsoleControlHandler(recordEvent, true));
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(awaitEvents(1));
    ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
    ASSERT_TRUE(awaitEvents(2));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(awaitEvents(3));
    {
        Relayed& r = relayed();
        const std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_THAT(r.events, ElementsAre(Platform::CtrlC, Platform::CtrlClose,
                                          Platform::CtrlShutdown));
        for (const auto& id : r.threads) {
            EXPECT_NE(id, std::this_thread::get_id());
        }
    }
    EXPECT_EQ(g_earlierHandlerRan, 0);

    // Removal gives each signal back what handled it before.
    EXPECT_TRUE(platform.setConsoleControlHandler(recordEvent, false));
    EXPECT_EQ(dispositionOf(SIGINT).sa_handler, earlierHandler);
    EXPECT_TRUE(isDefaultDisposition(SIGHUP));
    EXPECT_TRUE(isDefaultDisposition(SIGTERM));
    // Removing what is not registered changes nothing.
    EXPECT_FALSE(platform.setConsoleControlHandler(recordEvent, false));

    // Added again after removal, the relay still works.
    ASSERT_TRUE(platform.setConsoleControlHandler(recordEvent, true));
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(awaitEvents(4));
    // Added twice, removed once: what was there before the first comes back.
    ASSERT_TRUE(platform.setConsoleControlHandler(recordEvent, true));
    EXPECT_TRUE(platform.setConsoleControlHandler(recordEvent, false));
    EXPECT_EQ(dispositionOf(SIGINT).sa_handler, earlierHandler);
}

// A launcher started with a signal ignored (nohup ignores SIGHUP, a shell's
// background job SIGINT) keeps ignoring it with trapping on, as the JVM does
// with trapping off; the other signals are still relayed.
TEST(PosixPlatformConsole, IgnoredSignalStaysIgnored) {
    const ScopedDisposition keepInt(SIGINT), keepHup(SIGHUP), keepTerm(SIGTERM);
    ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);
    ASSERT_NE(::signal(SIGINT, SIG_IGN), SIG_ERR);
    ASSERT_NE(::signal(SIGTERM, SIG_DFL), SIG_ERR);
    PosixPlatform platform;
    std::size_t seen = 0;
    {
        Relayed& r = relayed();
        const std::lock_guard<std::mutex> lock(r.mutex);
        seen = r.events.size();
    }
    ASSERT_TRUE(platform.setConsoleControlHandler(recordEvent, true));
    EXPECT_EQ(dispositionOf(SIGHUP).sa_handler, SIG_IGN);
    EXPECT_EQ(dispositionOf(SIGINT).sa_handler, SIG_IGN);
    EXPECT_NE(dispositionOf(SIGTERM).sa_handler, SIG_DFL);
    // Ignored signals are dropped when sent; SIGTERM after them is the first
    // event the handler sees.
    ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(awaitEvents(seen + 1));
    EXPECT_TRUE(platform.setConsoleControlHandler(recordEvent, false));
    {
        Relayed& r = relayed();
        const std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_THAT(std::vector<std::uint32_t>(r.events.begin() + static_cast<std::ptrdiff_t>(seen), r.events.end()),
                    ElementsAre(Platform::CtrlShutdown));
    }
    EXPECT_EQ(dispositionOf(SIGHUP).sa_handler, SIG_IGN);
    EXPECT_EQ(dispositionOf(SIGINT).sa_handler, SIG_IGN);
    EXPECT_TRUE(isDefaultDisposition(SIGTERM));
}

// Two events in a row: the second is relayed while the first relay is still
// inside the handler (the Java program's initiateExit), as on Windows.
struct Overlap {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;     // relays that entered the handler so far
    int overlapped = 0;  // relays that met the other one inside it
    int left = 0;
};

Overlap& overlap() {
    static Overlap instance;
    return instance;
}

bool waitForCompany(std::uint32_t) {
    Overlap& o = overlap();
    std::unique_lock<std::mutex> lock(o.mutex);
    ++o.entered;
    o.changed.notify_all();
    // The first relay waits here for the second; relays one after the other
    // would meet only after the first has given up.
    if (o.changed.wait_for(lock, std::chrono::seconds(10), [&] { return o.entered >= 2; })) {
        ++o.overlapped;
    }
    ++o.left;
    o.changed.notify_all();
    return true;
}

TEST(PosixPlatformConsole, EachEventGetsItsOwnRelay) {
    const ScopedDisposition keepInt(SIGINT), keepHup(SIGHUP), keepTerm(SIGTERM);
    PosixPlatform platform;
    ASSERT_TRUE(platform.setConsoleControlHandler(waitForCompany, true));
    Overlap& o = overlap();
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    {
        std::unique_lock<std::mutex> lock(o.mutex);
        ASSERT_TRUE(o.changed.wait_for(lock, std::chrono::seconds(30), [&] { return o.entered >= 1; }));
    }
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    {
        std::unique_lock<std::mutex> lock(o.mutex);
        ASSERT_TRUE(o.changed.wait_for(lock, std::chrono::seconds(60), [&] { return o.left >= 2; }));
        EXPECT_EQ(o.overlapped, 2);
    }
    EXPECT_TRUE(platform.setConsoleControlHandler(waitForCompany, false));
}

TEST(PosixPlatformConsole, SignalMapping) {
    std::uint32_t event = 99;
    EXPECT_TRUE(ConsoleSignalRelay::eventForSignal(SIGINT, event));
    EXPECT_EQ(event, Platform::CtrlC);
    EXPECT_TRUE(ConsoleSignalRelay::eventForSignal(SIGHUP, event));
    EXPECT_EQ(event, Platform::CtrlClose);
    EXPECT_TRUE(ConsoleSignalRelay::eventForSignal(SIGTERM, event));
    EXPECT_EQ(event, Platform::CtrlShutdown);
    EXPECT_FALSE(ConsoleSignalRelay::eventForSignal(SIGQUIT, event));
    EXPECT_FALSE(ConsoleSignalRelay::eventForSignal(SIGUSR1, event));
}

bool refuseEvent(std::uint32_t) { return false; }

TEST(PosixPlatformConsoleDeathTest, UnhandledEventTakesTheDefaultCourse) {
    EXPECT_EXIT(
        {
            PosixPlatform platform;
            platform.setConsoleControlHandler(refuseEvent, true);
            ::raise(SIGTERM);
            // The relay thread ends the process; wait for it without end.
            for (;;) {
                ::pause();
            }
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(PosixPlatformConsoleDeathTest, RelayThreadDoesNotKeepTheProcessAlive) {
    EXPECT_EXIT(
        {
            PosixPlatform platform;
            platform.setConsoleControlHandler(recordEvent, true);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Child processes ---------------------------------------------------------

TEST(PosixPlatformChildren, ArgumentsInputAndOutputReachTheChildUnchanged) {
    PosixPlatform platform;
    TempFolder folder;
    Platform::ProcessRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", "for a in \"$@\"; do echo \"[$a]\"; done; echo input:; cat; exit 7", "sh",
                         "two words", "", "quote\"inside", "new\nline"};
    request.input = "request line 1\nline 2\n";
    request.outputFile = folder / "output.txt";
    auto child = platform.startProcess(request);
    ASSERT_NE(child, nullptr);
    int exitCode = -1;
    ASSERT_TRUE(child->wait(60000, exitCode));
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(readFile(request.outputFile),
              "[two words]\n[]\n[quote\"inside]\n[new\nline]\ninput:\nrequest line 1\nline 2\n");
    struct stat info {};
    ASSERT_EQ(::stat(request.outputFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new output file is its owner's alone";

    // Appended to; without a file the output goes nowhere, with a large
    // input it is all read.
    request.arguments = {"-c", "wc -c; exit 3"};
    request.input = std::string(1 << 20, 'x');
    child = platform.startProcess(request);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait(60000, exitCode));
    EXPECT_EQ(exitCode, 3);
    EXPECT_THAT(readFile(request.outputFile), ::testing::EndsWith("line 2\n1048576\n"));
    request.outputFile.clear();
    child = platform.startProcess(request);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait(60000, exitCode));
    EXPECT_EQ(exitCode, 3);
}

TEST(PosixPlatformChildren, OnlyTheStandardDescriptorsAreInheritedAndADetachedChildLeadsItsSession) {
    PosixPlatform platform;
    TempFolder folder;
    // A descriptor the launcher (or the JVM) left open on exec.
    const int open = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(open, 3);
    Platform::ProcessRequest request;
    request.program = "/bin/sh";
    const std::string fd = std::to_string(open);
    request.arguments = {"-c", "test -e /proc/self/fd/" + fd + " && echo inherited; echo session $(cut -d' ' -f6 /proc/$$/stat) "
                         "pid $$"};
    request.outputFile = folder / "output.txt";
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "attached");
        ::unlink(request.outputFile.c_str());
        request.detached = detached;
        auto child = platform.startProcess(request);
        ASSERT_NE(child, nullptr);
        int exitCode = -1;
        ASSERT_TRUE(child->wait(60000, exitCode));
        const std::string output = readFile(request.outputFile);
        EXPECT_EQ(output.find("inherited"), std::string::npos) << output;
        std::istringstream words(output);
        std::string word;
        long session = 0;
        long pid = 0;
        words >> word >> session >> word >> pid;
        if (detached) {
            EXPECT_EQ(session, pid) << output;
        } else {
            EXPECT_EQ(session, static_cast<long>(::getsid(0))) << output;
        }
    }
    ::close(open);
}

TEST(PosixPlatformChildren, ChildThatDoesNotEndIsKilledAndAMissingProgramNotStarted) {
    PosixPlatform platform;
    Platform::ProcessRequest request;
    request.program = "/bin/sleep";
    request.arguments = {"1000"};
    auto child = platform.startProcess(request);
    ASSERT_NE(child, nullptr);
    int exitCode = -1;
    EXPECT_FALSE(child->wait(100, exitCode));
    EXPECT_TRUE(child->kill());
    ASSERT_TRUE(child->wait(0, exitCode));
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    EXPECT_TRUE(child->kill()) << "a child that has ended is ended";

    // A child that reads none of its input is no signal death of the
    // launcher (the pipe's reader gone, SIGPIPE held back).
    request.program = "/bin/true";
    request.arguments.clear();
    request.input = std::string(1 << 20, 'x');
    child = platform.startProcess(request);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->wait(60000, exitCode));
    EXPECT_EQ(exitCode, 0);

    request.program = "/no/such/program";
    EXPECT_EQ(platform.startProcess(request), nullptr);
}

}  // namespace
}  // namespace launcher
