/*
 * Plays launcher starts against a fake machine: prepare() covers a start up to the JVM's creation,
 * a file added by the test takes the place of what the JVM writes, and finish() marks the JVM's
 * end. The fixture copies m_settings into m_launch for each start, so added options show up
 * against the untouched original, while the cache folder carries entries from one start to the
 * next. Without a java program beside the runtime, the JVM writes the archive itself. With one, as
 * in the second fixture, the start only lists classes and leaves the archive to a separate builder
 * process.
 */
#include "jvm/StartupCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "jvm/JVMRecord.h"
#include "jvm/LaunchSettings.h"
#include "jvm/StartupCacheBuilder.h"
#include "platform/fake/FakePlatform.h"
#include "startup/LauncherError.h"

namespace launcher {
namespace {

constexpr const char* kLibrary = "/usr/lib/jvm/jdk-17/lib/server/libjvm.so";
constexpr const char* kFolder = "/home/user/.cache/cashvigil/startup-cache";

// A Linux machine with a JDK 17, two jars and a user whose HOME is set.
class StartupCacheTest : public ::testing::Test {
public:
    StartupCacheTest() {
        m_machine.setOperatingSystem(Platform::OperatingSystem::Posix);
        m_machine.addFile(kLibrary, "library");
        // The archive lies beside the JVM library, and the cache builds on it: a test below
        // removes this file and the cache then stays unused.
        m_machine.addFile("/usr/lib/jvm/jdk-17/lib/server/classes.jsa", "the runtime's own archive");
        m_machine.addFile("/usr/lib/jvm/jdk-17/release", "JAVA_VERSION=\"17.0.15\"\n");
        m_machine.addFile("/opt/app/lib/a.jar", "jar a");
        m_machine.addFile("/opt/app/lib/b.jar", "jar b");
        m_machine.addFolder("/home/user");
        m_machine.setEnvironmentVariable("HOME", "/home/user");
        m_record.m_jvmPath = kLibrary;
        // A pointer into the fixture, which copies of the settings share. A later change to
        // m_record therefore reaches the next start without touching m_settings.
        m_settings.m_foundJvm = &m_record;
        // The leading separator lets the jars be appended to a main jar as they are:
        // "/opt/app/lib/main.jar" and this text join into one class path of three jars.
        m_settings.m_jarsInClasspath = ":/opt/app/lib/a.jar:/opt/app/lib/b.jar";
        // The order counts, because tests overwrite entry 0 to change the process id and entry 1
        // to change the heap size.
        m_settings.m_javaSystemProperties = {"-Dprocess.id=100", "-Xmx512m"};
        m_settings.m_startupCache = "auto";
    }

    // One start up to the JVM's creation; the cache is left for finish().
    std::unique_ptr<StartupCache> prepare() {
        // A new process: the locks of the one before are gone.
        m_machine.releaseInstanceLocks();
        // Starting from a clean copy keeps the options of one start from piling up in the next. It
        // also means that archiveToWrite() speaks only of the latest start.
        m_launch = m_settings;
        auto cache = std::make_unique<StartupCache>(m_launch, m_machine);
        cache->prepare();
        return cache;
    }

    // The name the JVM is told to write its archive to; empty when none.
    std::string archiveToWrite() const {
        const std::string prefix = "-XX:ArchiveClassesAtExit=";
        // rfind with position 0 can match only at the start of the option, so this is a prefix
        // test. It looks in m_launch, where the cache has put its options.
        for (const std::string& option : m_launch.m_javaSystemProperties) {
            if (option.rfind(prefix, 0) == 0) return option.substr(prefix.size());
        }
        return std::string();
    }

    // A whole start: the JVM writes its archive, ends with this code.
    std::string start(int exitCode = 0, const std::string& archive = "archive bytes") {
        auto cache = prepare();
        // A start that found a usable entry, or stays without the cache, has nothing to finish and
        // returns its state at once. When training, the archive has to be in place before finish()
        // looks for it.
        if (cache->state() == "training") {
            m_machine.addFile(archiveToWrite(), archive);
            cache->finish(exitCode);
        }
        return cache->state();
    }

    std::vector<std::string> names() const { return m_machine.folderNames(kFolder); }

    // Gives the first name with ".jsa" anywhere in it, so the answer means something only while
    // the folder holds a single archive. Empty when there is none.
    std::string onlyArchive() const {
        for (const std::string& name : names()) {
            if (name.find(".jsa") != std::string::npos) return std::string(kFolder) + "/" + name;
        }
        return std::string();
    }

    FakePlatform m_machine;
    JVMRecord m_record;
    // What a start is given; tests change this one before prepare(), since changes to m_launch are
    // overwritten there.
    LaunchSettings m_settings;
    LaunchSettings m_launch;
};

// Letter case is ignored and an empty setting means off, but near misses such as "auto " with its
// trailing blank throw instead of quietly switching the cache off. ADD_FAILURE lets the loop go
// on, so each wrongly accepted word is reported.
TEST_F(StartupCacheTest, ModeWords) {
    for (const char* off : {"", "off", "OFF", "Off"}) EXPECT_EQ(StartupCache::modeOf(off), StartupCache::Mode::Off);
    for (const char* on : {"auto", "AUTO", "Auto"}) EXPECT_EQ(StartupCache::modeOf(on), StartupCache::Mode::Auto);
    for (const char* bad : {"on", "yes", "true", "auto ", "automatic", "0"}) {
        try {
            StartupCache::modeOf(bad);
            ADD_FAILURE() << bad;
        } catch (const LauncherError& error) {
            EXPECT_STREQ(error.what(), "Desired start-up cache setting is not correct.");
        }
    }
}

// The old scheme puts a 1 in front, so "1.8.0_401" is 8, while "25-ea" and "21.0.1+12" end their
// number at the first other character. Text without a leading number, and a number too large for
// an int, give 0, which means the version is unknown.
TEST_F(StartupCacheTest, FeatureVersions) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"1.8.0_401", 8}, {"17.0.15", 17}, {"17", 17}, {"25-ea", 25}, {"21.0.1+12", 21},
        {"13", 13},       {"", 0},         {"x17", 0}, {"99999999999", 0}};
    for (const auto& [text, feature] : cases) EXPECT_EQ(StartupCache::featureVersion(text), feature) << text;
}

TEST_F(StartupCacheTest, OffChangesNothingAndTouchesNothing) {
    m_settings.m_startupCache = "off";
    const auto cache = prepare();
    EXPECT_EQ(m_launch.m_javaSystemProperties, m_settings.m_javaSystemProperties);
    // No file opened means that off is decided before the runtime's version or any jar is looked
    // at.
    EXPECT_TRUE(m_machine.openedFiles().empty());
    EXPECT_FALSE(m_machine.exists("/home/user/.cache"));
}

TEST_F(StartupCacheTest, TrainingThenUse) {
    auto cache = prepare();
    ASSERT_EQ(cache->state(), "training");
    const std::string temporary = archiveToWrite();
    EXPECT_EQ(temporary.rfind(std::string(kFolder) + "/" + cache->key() + "-", 0), 0u) << temporary;
    EXPECT_NE(temporary.find("-4242-"), std::string::npos) << "the process id in the name";
    // The vectors are compared whole, so order counts and no further option may slip in. The log
    // option keeps the JVM's own messages about its archive out of the program's output.
    EXPECT_EQ(cache->addedOptions(), (std::vector<std::string>{"-XX:ArchiveClassesAtExit=" + temporary, "-Xlog:cds*=off"}));
    m_machine.addFile(temporary, "archive bytes");
    cache->finish(0);
    EXPECT_EQ(cache->state(), "written");
    EXPECT_FALSE(m_machine.exists(temporary));
    ASSERT_EQ(names().size(), 2u);

    // A second start with the same settings: it finds the entry the first one left and points the
    // JVM at the archive's final name instead of training again.
    const auto warm = prepare();
    EXPECT_EQ(warm->state(), "used");
    EXPECT_EQ(warm->addedOptions(), (std::vector<std::string>{"-XX:SharedArchiveFile=" + onlyArchive(), "-Xlog:cds*=off"}));
}

// A key that misses something here would offer the JVM an archive that no longer fits. A key that
// takes in too much, such as the process id, would be new at every start, and no entry would ever
// be used twice.
TEST_F(StartupCacheTest, KeyFollowsWhatDecidesWhetherAnArchiveFits) {
    struct Case {
        const char* change;
        std::function<void(StartupCacheTest&)> apply;
        bool newKey;
    };
    // The heap counts only by whether compressed pointers still work, which ends at about 32 GB by
    // default. 512m and 3000000k, nearly 2.9 GB, lie on the same side and share a key; 64g lies
    // beyond.
    const std::vector<Case> cases = {
        {"a jar rewritten", [](StartupCacheTest& t) { t.m_machine.setModified("/opt/app/lib/a.jar", 99); }, true},
        {"a jar of another size", [](StartupCacheTest& t) { t.m_machine.addFile("/opt/app/lib/b.jar", "jar bb"); }, true},
        {"jars in another order",
         [](StartupCacheTest& t) { t.m_settings.m_jarsInClasspath = ":/opt/app/lib/b.jar:/opt/app/lib/a.jar"; }, true},
        {"a class-path option",
         [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties.push_back("-Djava.class.path=/opt/x.jar"); }, true},
        {"the JVM library rewritten", [](StartupCacheTest& t) { t.m_machine.setModified(kLibrary, 77); }, true},
        {"another runtime version",
         [](StartupCacheTest& t) { t.m_machine.addFile("/usr/lib/jvm/jdk-17/release", "JAVA_VERSION=\"17.0.16\"\n"); },
         true},
        {"another GC", [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties.push_back("-XX:+UseSerialGC"); }, true},
        {"a module option",
         [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties.push_back("--add-modules=java.sql"); }, true},
        {"a heap beyond compressed pointers",
         [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties[1] = "-Xmx64g"; }, true},
        {"another small heap", [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties[1] = "-Xmx3000000k"; }, false},
        {"another process id", [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties[0] = "-Dprocess.id=7"; }, false},
        {"an initial heap and a stack size",
         [](StartupCacheTest& t) {
             t.m_settings.m_javaSystemProperties.push_back("-Xms64m");
             t.m_settings.m_javaSystemProperties.push_back("-Xss1m");
         },
         false},
        {"a system property", [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties.push_back("-Dapp.x=1"); }, false},
    };
    const LaunchSettings original = m_settings;
    for (const Case& c : cases) {
        m_settings = original;
        m_machine.addFile("/opt/app/lib/a.jar", "jar a");
        m_machine.addFile("/opt/app/lib/b.jar", "jar b");
        m_machine.addFile("/usr/lib/jvm/jdk-17/release", "JAVA_VERSION=\"17.0.15\"\n");
        m_machine.addFile(kLibrary, "library");
        // The base key is taken anew for each case, after the files are put back. Whatever an
        // earlier case may have left behind, such as a modification time, is then in both keys and
        // cannot pass for this case's change.
        const std::string base = prepare()->key();
        ASSERT_EQ(base.size(), 16u);
        EXPECT_EQ(prepare()->key(), base) << "the same start, the same key";
        c.apply(*this);
        EXPECT_EQ(prepare()->key() != base, c.newKey) << c.change;
    }
}

TEST_F(StartupCacheTest, EntryThatDoesNotMatchItsRecordIsRemovedAndWrittenAgain) {
    struct Damage {
        const char* name;
        std::function<void(StartupCacheTest&, const std::string& archive, const std::string& record)> apply;
    };
    // "ARCHIVE BYTES" is as long as "archive bytes", so a check of the size alone would let it
    // through. In the last case, replacing zero characters is an insertion: "file x" becomes "file
    // ../x", a name that leads out of the folder.
    const std::vector<Damage> damages = {
        {"truncated", [](StartupCacheTest& t, const std::string& a, const std::string&) { t.m_machine.addFile(a, "archive"); }},
        {"zero length", [](StartupCacheTest& t, const std::string& a, const std::string&) { t.m_machine.addFile(a, ""); }},
        {"same size, other bytes",
         [](StartupCacheTest& t, const std::string& a, const std::string&) { t.m_machine.addFile(a, "ARCHIVE BYTES"); }},
        {"archive missing", [](StartupCacheTest& t, const std::string& a, const std::string&) { t.m_machine.removeFile(a); }},
        {"record of another program",
         [](StartupCacheTest& t, const std::string&, const std::string& r) { t.m_machine.addFile(r, "garbage\n"); }},
        {"record cut short",
         [](StartupCacheTest& t, const std::string&, const std::string& r) {
             t.m_machine.addFile(r, t.m_machine.fileContent(r)->substr(0, 40));
         }},
        {"record naming a file elsewhere",
         [](StartupCacheTest& t, const std::string&, const std::string& r) {
             std::string text = *t.m_machine.fileContent(r);
             text.replace(text.find("file ") + 5, 0, "../");
             t.m_machine.addFile(r, text);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Expecting "written" relies on the folder being empty, which the clean-up at the loop's
        // end sees to; with an old entry still there, this start would use it instead.
        ASSERT_EQ(start(), "written");
        const std::string archive = onlyArchive();
        // The key has to be read before the damage is done: this prepare() still meets the good
        // entry, while the same call afterwards would already reject and remove it.
        const std::string record = std::string(kFolder) + "/" + prepare()->key() + ".entry";
        ASSERT_TRUE(m_machine.exists(record));
        damage.apply(*this, archive, record);
        // One start does both: it throws out the bad entry and trains for a new one. Record and
        // archive go together, even when only one of them was damaged.
        const auto cache = prepare();
        EXPECT_EQ(cache->state(), "training");
        EXPECT_FALSE(m_machine.exists(record)) << "a rejected entry is removed";
        EXPECT_FALSE(m_machine.exists(archive));
        m_machine.addFile(archiveToWrite(), "archive bytes");
        cache->finish(0);
        EXPECT_EQ(cache->state(), "written");
        EXPECT_EQ(prepare()->state(), "used");
        for (const std::string& name : names()) m_machine.removeFile(std::string(kFolder) + "/" + name);
    }
}

// In the second case start() still adds the file, only without bytes, so an archive of zero length
// counts as no archive.
TEST_F(StartupCacheTest, OnlyANormalEndWithAnArchiveMakesAnEntry) {
    // Another exit code: what the JVM wrote goes.
    EXPECT_EQ(start(3), "not written");
    EXPECT_TRUE(names().empty());
    // No archive at the end (the JVM could not write it).
    EXPECT_EQ(start(0, ""), "not written");
    EXPECT_TRUE(names().empty());
    // The folder read-only by the end: the archive cannot be moved.
    {
        auto cache = prepare();
        m_machine.addFile(archiveToWrite(), "archive bytes");
        // Sealed only after training began and the archive was written, so that the end of the
        // start is what fails. Sealed any earlier, prepare() would not have trained at all.
        m_machine.setFolderReadOnly(kFolder, true);
        cache->finish(0);
        EXPECT_EQ(cache->state(), "not written");
        m_machine.setFolderReadOnly(kFolder, false);
        // Only a record is ruled out here, not every file: a folder that takes no changes may also
        // keep what would otherwise be deleted.
        for (const std::string& name : names()) EXPECT_EQ(name.find(".entry"), std::string::npos) << name;
    }
    // Only the first end counts.
    {
        auto cache = prepare();
        cache->finish(3);
        // The archive is put in place between the two calls, so the second finish() would have all
        // it needs for an entry if it counted.
        m_machine.addFile(archiveToWrite(), "archive bytes");
        cache->finish(0);
        EXPECT_EQ(cache->state(), "not written");
    }
}

// The options must stay as they were, or the JVM would be told to write where nothing can be
// written. The folder is added first so that there is something to make read-only.
TEST_F(StartupCacheTest, FolderThatCannotBeWrittenMeansNoCacheOptions) {
    m_machine.addFolder(kFolder);
    m_machine.setFolderReadOnly(kFolder, true);
    const auto cache = prepare();
    EXPECT_EQ(cache->state(), "unused");
    EXPECT_EQ(m_launch.m_javaSystemProperties, m_settings.m_javaSystemProperties);
    m_settings.m_startupCacheDir = "/opt/app/lib/a.jar/cache";  // below a file
    EXPECT_EQ(prepare()->state(), "unused");
    EXPECT_EQ(m_launch.m_javaSystemProperties, m_settings.m_javaSystemProperties);
}

TEST_F(StartupCacheTest, WhenTheCacheKeepsOutOfTheWay) {
    struct Case {
        const char* name;
        std::function<void(StartupCacheTest&)> apply;
    };
    // Two cases turn on the kind of archive the runtime has: classes.jsa alone serves neither a
    // 64g heap nor compact object headers. Where the options already name an archive or switch
    // sharing off, that choice stands.
    const std::vector<Case> cases = {
        {"Java 11", [](StartupCacheTest& t) { t.m_machine.addFile("/usr/lib/jvm/jdk-17/release", "JAVA_VERSION=\"11.0.2\"\n"); }},
        {"no version known",
         [](StartupCacheTest& t) { t.m_machine.addFile("/usr/lib/jvm/jdk-17/release", "IMPLEMENTOR=\"x\"\n"); }},
        {"the .lap's own archive",
         [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties.push_back("-XX:SharedArchiveFile=/x.jsa"); }},
        {"sharing off", [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties.push_back("-Xshare:off"); }},
        {"no HOME", [](StartupCacheTest& t) { t.m_machine.unsetEnvironmentVariable("HOME"); }},
        // The JVM would refuse to start: no archive of its own to build on.
        {"a runtime without its own archive",
         [](StartupCacheTest& t) { t.m_machine.removeFile("/usr/lib/jvm/jdk-17/lib/server/classes.jsa"); }},
        {"a large heap, and the runtime has no archive for it",
         [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties[1] = "-Xmx64g"; }},
        {"compact headers, and the runtime has no archive for them",
         [](StartupCacheTest& t) { t.m_settings.m_javaSystemProperties.push_back("-XX:+UseCompactObjectHeaders"); }},
    };
    for (const Case& c : cases) {
        const LaunchSettings saved = m_settings;
        c.apply(*this);
        const auto cache = prepare();
        EXPECT_EQ(cache->state(), "unused") << c.name;
        // Compared with the settings after the change, so an option the case itself added must
        // still be there, with nothing beside it.
        EXPECT_EQ(m_launch.m_javaSystemProperties, m_settings.m_javaSystemProperties) << c.name;
        m_settings = saved;
        // Restoring m_settings does not bring back files or variables, so what the cases overwrite
        // or remove on the machine is put back by hand.
        m_machine.addFile("/usr/lib/jvm/jdk-17/release", "JAVA_VERSION=\"17.0.15\"\n");
        m_machine.addFile("/usr/lib/jvm/jdk-17/lib/server/classes.jsa", "the runtime's own archive");
        m_machine.setEnvironmentVariable("HOME", "/home/user");
    }
    // The same 64g heap that was turned away above now trains, which shows that the missing
    // archive was the reason and not the heap's size.
    m_machine.addFile("/usr/lib/jvm/jdk-17/lib/server/classes_nocoops.jsa", "for large heaps");
    m_settings.m_javaSystemProperties[1] = "-Xmx64g";
    EXPECT_EQ(prepare()->state(), "training") << "a large heap with its archive";
    m_settings.m_javaSystemProperties[1] = "-Xmx512m";
    // The record's version when the runtime has no release file.
    m_machine.removeFile("/usr/lib/jvm/jdk-17/release");
    m_record.m_version = "21.0.1";
    EXPECT_EQ(prepare()->state(), "training");
}

// XDG_CACHE_HOME comes before HOME, but only when it is absolute. A folder named in the settings
// is used as it is, with no "cashvigil/startup-cache" below it and without its trailing slash:
// "/srv/cache/" becomes "/srv/cache".
TEST_F(StartupCacheTest, DefaultFolders) {
    m_machine.addFolder("/var/cache/u");
    m_machine.setEnvironmentVariable("XDG_CACHE_HOME", "/var/cache/u");
    EXPECT_EQ(prepare()->folder(), "/var/cache/u/cashvigil/startup-cache");
    m_machine.setEnvironmentVariable("XDG_CACHE_HOME", "relative/cache");  // ignored, as the XDG rules say
    EXPECT_EQ(prepare()->folder(), kFolder);
    m_settings.m_startupCacheDir = "/srv/cache/";
    EXPECT_EQ(prepare()->folder(), "/srv/cache");
}

// This fake keeps its default system, which follows the Windows rules for paths. The settings
// carry no JVM options, so training does not depend on a heap size being given. prepare() also has
// to create the two missing folders below LOCALAPPDATA.
TEST_F(StartupCacheTest, WindowsFolderUnderLocalAppData) {
    FakePlatform windows;
    windows.addFile("C:\\Java\\jdk-17\\bin\\server\\jvm.dll", "library");
    windows.addFile("C:\\Java\\jdk-17\\release", "JAVA_VERSION=\"17.0.9\"\n");
    windows.addFile("C:\\Java\\jdk-17\\bin\\server\\classes.jsa", "the runtime's own archive");
    windows.addFolder("C:\\Users\\u\\AppData\\Local");
    windows.setEnvironmentVariable("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    m_record.m_jvmPath = "C:\\Java\\jdk-17\\bin\\server\\jvm.dll";
    LaunchSettings settings;
    settings.m_foundJvm = &m_record;
    settings.m_startupCache = "auto";
    StartupCache cache(settings, windows);
    cache.prepare();
    EXPECT_EQ(cache.state(), "training");
    EXPECT_EQ(cache.folder(), "C:\\Users\\u\\AppData\\Local\\Cashvigil\\startup-cache");
    EXPECT_TRUE(windows.isFolder("C:\\Users\\u\\AppData\\Local\\Cashvigil\\startup-cache"));
}

TEST_F(StartupCacheTest, FewMostRecentEntriesAreKept) {
    std::vector<std::string> keys;
    for (int i = 0; i < 7; ++i) {
        // A different value each round, 100m to 106m, gives each start its own key; with a key
        // used before, start() would return "used" instead of "written".
        m_settings.m_javaSystemProperties = {"-XX:MaxMetaspaceSize=" + std::to_string(100 + i) + "m"};
        ASSERT_EQ(start(), "written");
        keys.push_back(prepare()->key());
    }
    std::vector<std::string> records;
    for (const std::string& name : names()) {
        // A record is named "<key>.entry", so its first 16 characters are the key.
        if (name.find(".entry") != std::string::npos) records.push_back(name.substr(0, 16));
    }
    EXPECT_EQ(records.size(), StartupCache::kKeptEntries);
    // Walks the newest keys only: if 4 were kept, i would run from 3 to 6. The subtraction is
    // unsigned, so kKeptEntries must not exceed the 7 starts made above, and must be smaller for
    // anything to be dropped.
    for (std::size_t i = keys.size() - StartupCache::kKeptEntries; i < keys.size(); ++i) {
        EXPECT_NE(std::find(records.begin(), records.end(), keys[i]), records.end()) << "entry " << i;
    }
}

TEST_F(StartupCacheTest, DigestReadsTheWholeStreamOrNothing) {
    std::istringstream a("archive bytes");
    std::istringstream b("archive bytes");
    std::istringstream c("archive byteS");
    const std::string digest = StartupCache::digestOf(a);
    EXPECT_EQ(digest.size(), 16u);
    EXPECT_EQ(StartupCache::digestOf(b), digest);
    EXPECT_NE(StartupCache::digestOf(c), digest);
    std::istringstream bad("x");
    // A stream that fails while being read gives an empty digest, not one of the part read so far,
    // so a failed read cannot pass for a real digest of 16 characters.
    bad.setstate(std::ios::badbit);
    EXPECT_EQ(StartupCache::digestOf(bad), "");
}


// ---- With a java program beside the runtime: trained in the background ------

class BackgroundStartupCacheTest : public StartupCacheTest {
public:
    // The java file is what moves the cache to its background form. The builder is the launcher
    // itself, so its own path must be known. The handler returns no exit code, which means a child
    // that started and is still running; with no handler at all, starting fails.
    BackgroundStartupCacheTest() {
        m_machine.addFile("/usr/lib/jvm/jdk-17/bin/java", "java");
        m_machine.setExecutablePath("/opt/app/bin/launcher");
        m_machine.addFile("/opt/app/bin/launcher", "launcher");
        m_machine.setProgramHandler([](const Platform::ProcessRequest&, FakePlatform&) { return std::nullopt; });
    }

    // Empty when the start trains in the other form, which has the JVM write an archive and not a
    // list.
    std::string classListToWrite() const {
        const std::string prefix = "-XX:DumpLoadedClassList=";
        for (const std::string& option : m_launch.m_javaSystemProperties) {
            if (option.rfind(prefix, 0) == 0) return option.substr(prefix.size());
        }
        return std::string();
    }
};

TEST_F(BackgroundStartupCacheTest, TrainingListsClassesAndStartsTheBuilderAfterANormalEnd) {
    // One option of each kind: the collector decides whether the archive fits and must reach the
    // builder's java. The debug agent must not, because with suspend=y that java would wait for a
    // debugger. The class path must arrive as -cp, in front of the jars.
    m_settings.m_javaSystemProperties.push_back("-XX:+UseSerialGC");
    m_settings.m_javaSystemProperties.push_back("-agentlib:jdwp=transport=dt_socket,server=y,suspend=y");
    m_settings.m_javaSystemProperties.push_back("-Djava.class.path=/opt/app/lib/main.jar");
    m_settings.m_debugFile = "/opt/app/debug.txt";
    auto cache = prepare();
    ASSERT_EQ(cache->state(), "training");
    EXPECT_EQ(cache->form(), StartupCache::Form::Background);
    EXPECT_FALSE(cache->writesAtExit()) << "nothing is held back at the JVM's end";
    const std::string list = classListToWrite();
    EXPECT_EQ(list.rfind(std::string(kFolder) + "/" + cache->key() + "-4242-", 0), 0u) << list;
    EXPECT_EQ(cache->addedOptions(), (std::vector<std::string>{"-XX:DumpLoadedClassList=" + list, "-Xlog:cds*=off"}));
    EXPECT_TRUE(m_machine.processRequests().empty()) << "nothing starts before the program's end";

    // Written before finish(), as the JVM would have done by its end; an empty list would start no
    // builder.
    m_machine.addFile(list, "java/lang/Object id: 0\napp/Main id: 1\n");
    cache->finish(0);
    EXPECT_EQ(cache->state(), "building");
    ASSERT_EQ(m_machine.processRequests().size(), 1u);
    const Platform::ProcessRequest& builder = m_machine.processRequests()[0];
    EXPECT_EQ(builder.program, "/opt/app/bin/launcher");
    EXPECT_EQ(builder.arguments, std::vector<std::string>{StartupCacheBuilder::kArgument});
    // Detached, because the builder goes on after the launcher has ended. Its work arrives on
    // standard input, and the only argument tells the launcher to act as the builder.
    EXPECT_TRUE(builder.detached);
    EXPECT_EQ(builder.outputFile, "");
    EXPECT_EQ(builder.input, cache->builderRequest());
    // Read back with the builder's own parser, so the side that writes the request and the side
    // that accepts it are checked against each other.
    const auto request = StartupCacheBuilder::Request::parse(builder.input, '/');
    ASSERT_TRUE(request);
    EXPECT_EQ(request->folder, kFolder);
    EXPECT_EQ(request->key, cache->key());
    EXPECT_EQ(request->classList, list);
    EXPECT_EQ(request->debugFile, "/opt/app/debug.txt");
    EXPECT_EQ(request->program, "/usr/lib/jvm/jdk-17/bin/java");
    EXPECT_EQ(request->limitSeconds, StartupCacheBuilder::kTimeLimitSeconds);
    // The options that decide whether the archive fits, the class path the
    // JVM was given; not the cache's own options, agents or properties.
    EXPECT_EQ(request->arguments,
              (std::vector<std::string>{"-Xshare:dump", "-XX:SharedClassListFile=" + list,
                                        "-XX:SharedArchiveFile=" + request->archive, "-Xlog:cds*=off", "-Xmx512m",
                                        "-XX:+UseSerialGC", "-cp",
                                        "/opt/app/lib/main.jar:/opt/app/lib/a.jar:/opt/app/lib/b.jar"}));
    EXPECT_TRUE(m_machine.exists(list)) << "the list is the builder's now";
}

TEST_F(BackgroundStartupCacheTest, AheadOfTimeLinkingFromJava24) {
    // The version is taken from the release file and not from the folder's name, so the runtime
    // under jdk-17 counts as Java 25 here.
    m_machine.addFile("/usr/lib/jvm/jdk-17/release", "JAVA_VERSION=\"25.0.1\"\n");
    auto cache = prepare();
    ASSERT_EQ(cache->state(), "training");
    EXPECT_EQ(cache->addedOptions(), (std::vector<std::string>{"-XX:DumpLoadedClassList=" + classListToWrite(),
                                                              "-Xlog:cds*=off", "-Xlog:aot*=off"}));
    m_machine.addFile(classListToWrite(), "app/Main id: 1\n");
    cache->finish(0);
    const auto request = StartupCacheBuilder::Request::parse(cache->builderRequest(), '/');
    ASSERT_TRUE(request);
    // Class linking is asked for only in the builder's java, where the archive is made; the exact
    // list above shows that the training JVM does not get it.
    EXPECT_NE(std::find(request->arguments.begin(), request->arguments.end(), "-XX:+AOTClassLinking"),
              request->arguments.end());
    EXPECT_NE(std::find(request->arguments.begin(), request->arguments.end(), "-Xlog:aot*=off"),
              request->arguments.end());
}

TEST_F(BackgroundStartupCacheTest, NoBuilderWithoutANormalEndAListOrAProgramToStart) {
    struct Case {
        const char* name;
        int exitCode;
        const char* list;
        std::function<void(BackgroundStartupCacheTest&)> apply;
    };
    const std::vector<Case> cases = {
        {"another exit code", 3, "app/Main id: 1\n", nullptr},
        {"an empty list", 0, "", nullptr},
        {"the builder cannot be started", 0, "app/Main id: 1\n",
         [](BackgroundStartupCacheTest& t) { t.m_machine.setProgramHandler(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before finish(), which is where the builder is started. The handler is set
        // again at the end of each round, since the last case takes it away.
        if (c.apply) c.apply(*this);
        auto cache = prepare();
        ASSERT_EQ(cache->state(), "training");
        // The list's name is known only after prepare(), because it is read from the options added
        // there.
        m_machine.addFile(classListToWrite(), c.list);
        cache->finish(c.exitCode);
        EXPECT_EQ(cache->state(), "not written");
        EXPECT_TRUE(names().empty()) << "the list is removed";
        m_machine.setProgramHandler([](const Platform::ProcessRequest&, FakePlatform&) { return std::nullopt; });
    }
}

TEST_F(BackgroundStartupCacheTest, StartWhileAnotherTrainsOrBuildsGoesWithoutAndDoesNotTrain) {
    const std::string key = prepare()->key();
    // The lock taken by the first prepare() is dropped before another process is made to hold it.
    // The fixture's prepare() cannot be used from here on, since it would release that lock too,
    // so the start is written out by hand.
    m_machine.releaseInstanceLocks();
    m_machine.holdInstanceLock(StartupCache::lockName(key));
    m_launch = m_settings;
    StartupCache cache(m_launch, m_machine);
    cache.prepare();
    EXPECT_EQ(cache.state(), "unused");
    EXPECT_EQ(m_launch.m_javaSystemProperties, m_settings.m_javaSystemProperties);
}

// With no java to start, a builder could not make the archive, so the JVM is told to write it at
// its own end, and writesAtExit() says so.
TEST_F(BackgroundStartupCacheTest, RuntimeWithoutJavaTrainsInProcess) {
    m_machine.removeFile("/usr/lib/jvm/jdk-17/bin/java");
    auto cache = prepare();
    EXPECT_EQ(cache->state(), "training");
    EXPECT_EQ(cache->form(), StartupCache::Form::InProcess);
    EXPECT_TRUE(cache->writesAtExit());
    EXPECT_FALSE(archiveToWrite().empty());
}

}  // namespace
}  // namespace launcher
