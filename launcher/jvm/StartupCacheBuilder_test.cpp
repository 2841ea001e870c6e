/*
 * Runs the background builder on a fake machine: a request goes in on standard input, a scripted
 * java plays the program that writes the archive, and the folder, the locks and the started
 * processes are checked afterwards. The fixture starts from a request that is accepted as it is,
 * so a test changes one thing about it. That request becomes text only inside run(), so changes to
 * m_request and the call to java() must come first. Unacceptable requests are tried on the parser
 * alone and once through a whole run.
 */
#include "jvm/StartupCacheBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jvm/JVMRecord.h"
#include "jvm/LaunchSettings.h"
#include "jvm/StartupCache.h"
#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

constexpr const char* kFolder = "/home/user/.cache/cashvigil/startup-cache";
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kJava = "/usr/lib/jvm/jdk-17/bin/java";

class StartupCacheBuilderTest : public ::testing::Test {
public:
    StartupCacheBuilderTest() {
        m_machine.setOperatingSystem(Platform::OperatingSystem::Posix);
        m_machine.addFile(kJava, "java");
        m_machine.addFolder(kFolder);
        m_request.folder = kFolder;
        m_request.key = kKey;
        // List and archive share the key and the "-7-1" stem but must be two different files. The
        // ".tmp" ending matters as well: a half-written archive never carries the final ".jsa"
        // name.
        m_request.classList = std::string(kFolder) + "/" + kKey + "-7-1.classlist";
        m_request.archive = std::string(kFolder) + "/" + kKey + "-7-1.jsa.tmp";
        m_request.program = kJava;
        // Must follow the assignment of m_request.archive, or java would be told an empty path.
        m_request.arguments = {"-Xshare:dump", "-XX:SharedArchiveFile=" + m_request.archive};
        m_machine.addFile(m_request.classList, "app/Main id: 1\n");
    }

    // The java that makes the archive: writes these bytes (none: nothing)
    // and ends with this code (none: never by itself).
    void java(const std::string& bytes, std::optional<int> exitCode) {
        // The bytes and the exit code are captured by value because the handler runs long after
        // java() has returned. The archive's path is read from m_request only when the program
        // starts. An empty exit code leaves the child running, so the builder has to kill it at
        // its time limit.
        m_machine.setProgramHandler([this, bytes, exitCode](const Platform::ProcessRequest& request, FakePlatform& m) {
            m_javaRequests.push_back(request);
            if (!bytes.empty()) m.addFile(m_request.archive, bytes);
            return exitCode;
        });
    }

    int run() {
        m_machine.setStandardInput(m_request.text());
        return StartupCacheBuilder(m_machine, std::chrono::milliseconds(100)).run();
    }

    std::vector<std::string> names() const { return m_machine.folderNames(kFolder); }

    FakePlatform m_machine;
    StartupCacheBuilder::Request m_request;
    std::vector<Platform::ProcessRequest> m_javaRequests;
};

// The debug file and the class path contain spaces, so a text form that split its values at spaces
// would fail here. Comparing text() on both sides covers the written fields at once, without
// naming them.
TEST_F(StartupCacheBuilderTest, RequestSurvivesItsTextAndNamesOnlyFilesOfItsKey) {
    m_request.debugFile = "/opt/app/debug file.txt";
    m_request.arguments.push_back("-cp");
    m_request.arguments.push_back("/opt/a b.jar:/opt/c.jar");
    const auto parsed = StartupCacheBuilder::Request::parse(m_request.text(), '/');
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->text(), m_request.text());

    struct Case {
        const char* name;
        std::function<std::string(std::string)> change;
    };
    const std::string folder = kFolder;
    const std::vector<Case> refused = {
        {"empty", [](std::string) { return std::string(); }},
        {"another header", [](std::string t) { return "x" + t; }},
        {"cut short", [](std::string t) { return t.substr(0, t.size() / 2); }},
        {"no end", [](std::string t) { return t.substr(0, t.rfind("end\n")); }},
        {"an unknown word", [](std::string t) { return t.insert(t.find("key "), "remove /etc/passwd\n"); }},
        {"a key that is no key", [](std::string t) { return t.replace(t.find(kKey), 16, "../../../../etc/"); }},
        {"a list outside the folder",
         [folder](std::string t) { return t.replace(t.find("list ") + 5, folder.size(), "/tmp"); }},
        {"an archive in a sub-folder",
         [](std::string t) { return t.insert(t.find("-7-1.jsa.tmp"), "/../../x"); }},
        {"a program that is no runtime's java",
         [](std::string t) { return t.replace(t.find("program ") + 8, std::string(kJava).size(), "/bin/sh"); }},
        {"a program named like java elsewhere",
         [](std::string t) { return t.insert(t.find("program ") + 8 + std::string(kJava).size(), "-x"); }},
        {"no time limit", [](std::string t) { return t.replace(t.find("limit ") + 6, 3, "0"); }},
        {"a time limit that is no number", [](std::string t) { return t.replace(t.find("limit ") + 6, 3, "1e9"); }},
    };
    // Every change gets a freshly written valid text, so one refusal cannot hide another. The two
    // limit cases overwrite three characters and give exactly "0" and "1e9" only while the default
    // limit has three digits.
    for (const Case& c : refused) {
        EXPECT_FALSE(StartupCacheBuilder::Request::parse(c.change(m_request.text()), '/')) << c.name;
    }
}

TEST_F(StartupCacheBuilderTest, WholeArchiveBecomesTheEntryTheNextStartUses) {
    m_machine.addFolder("/opt/app");
    m_request.debugFile = "/opt/app/debug.txt";
    java("archive bytes", 0);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(m_javaRequests.size(), 1u);
    EXPECT_EQ(m_javaRequests[0].program, kJava);
    EXPECT_EQ(m_javaRequests[0].arguments, m_request.arguments);
    EXPECT_EQ(m_javaRequests[0].outputFile, "/opt/app/debug.txt") << "java's output goes to the debug file";
    EXPECT_FALSE(m_javaRequests[0].detached);
    EXPECT_FALSE(m_machine.exists(m_request.classList));
    EXPECT_FALSE(m_machine.exists(m_request.archive));
    // What remains is the record and the archive under its final name; the class list and the
    // temporary archive were checked above to be gone.
    ASSERT_EQ(names().size(), 2u);
    EXPECT_TRUE(m_machine.exists(std::string(kFolder) + "/" + kKey + ".entry"));
    EXPECT_NE(m_machine.fileContent("/opt/app/debug.txt").value_or("").find("Start-up cache: written "), std::string::npos);
    EXPECT_EQ(m_machine.instanceLockRequests(), std::vector<std::string>{StartupCache::lockName(kKey)});
    EXPECT_TRUE(m_machine.errorBoxes().empty());
}

TEST_F(StartupCacheBuilderTest, NoEntryUnlessJavaEndsWellWithinItsTimeAndWroteAnArchive) {
    struct Case {
        const char* name;
        std::function<void(StartupCacheBuilderTest&)> apply;
        // How many children this case adds to the machine's count of killed ones: 1 only where
        // java never ends by itself.
        int killed;
    };
    const std::vector<Case> cases = {
        {"java fails", [](StartupCacheBuilderTest& t) { t.java("half an archive", 1); }, 0},
        {"java takes too long", [](StartupCacheBuilderTest& t) { t.java("half an archive", std::nullopt); }, 1},
        {"java writes nothing", [](StartupCacheBuilderTest& t) { t.java("", 0); }, 0},
        {"java cannot be started", [](StartupCacheBuilderTest& t) { t.m_machine.setProgramHandler(nullptr); }, 0},
        {"the start that trained never lets go of its lock",
         [](StartupCacheBuilderTest& t) {
             t.java("archive bytes", 0);
             t.m_machine.holdInstanceLock(StartupCache::lockName(kKey));
         },
         0},
        {"the folder is read-only by now",
         [](StartupCacheBuilderTest& t) {
             t.java("archive bytes", 0);
             t.m_machine.setFolderReadOnly(kFolder, true);
         },
         0},
    };
    // The machine counts kills over its whole life, so the expected number is a running total: 0
    // after the first case, 1 after the second, and still 1 after the last.
    int killed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one machine. A lock left held by the case before would make the
        // read-only case fail for the wrong reason, and the class list has to be put back for each
        // run.
        m_machine.releaseInstanceLocks();
        m_machine.setFolderReadOnly(kFolder, false);
        m_machine.addFile(m_request.classList, "app/Main id: 1\n");
        c.apply(*this);
        EXPECT_EQ(run(), 1);
        killed += c.killed;
        EXPECT_EQ(m_machine.killedChildren(), killed);
        for (const std::string& name : names()) {
            EXPECT_EQ(name.find(".entry"), std::string::npos) << name;
            // Only an archive under its final name would be used.
            EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, ".jsa") == 0) << name;
        }
        // The folder must be writable again before the leftovers can be deleted. names() returns a
        // copy, so removing files inside the loop is fine.
        m_machine.setFolderReadOnly(kFolder, false);
        for (const std::string& name : names()) m_machine.removeFile(std::string(kFolder) + "/" + name);
    }
}

// java() is set up to succeed, so an empty list of java requests shows that the text was refused
// before anything was started. run() is not used because it would put the valid request on
// standard input.
TEST_F(StartupCacheBuilderTest, RequestThatIsNoneOfOursDoesNothing) {
    java("archive bytes", 0);
    m_machine.setStandardInput("rm -rf /\n");
    EXPECT_EQ(StartupCacheBuilder(m_machine).run(), 1);
    EXPECT_TRUE(m_javaRequests.empty());
    EXPECT_TRUE(m_machine.exists(m_request.classList));
    EXPECT_TRUE(m_machine.instanceLockRequests().empty());
}

}  // namespace
}  // namespace launcher
