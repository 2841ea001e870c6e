#ifndef CASHVIGIL_LAUNCHER_JVM_STARTUPCACHE_H
#define CASHVIGIL_LAUNCHER_JVM_STARTUPCACHE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace launcher {

class Platform;
struct LaunchSettings;

// The start-up cache (runova.startup.cache=auto): a class-data archive of
// the application, written by the JVM at the end of one start and used by
// the next, kept per user in a folder of its own, one entry per key.
//
// The key is a digest of what decides whether an archive fits a start: the
// JVM library (path, size, modification time) and the runtime's version,
// the class path in order with each entry's size and modification time, and
// the JVM options that change what an archive may hold (heap size class, GC,
// module and agent options and the like).
//
// An entry is two files: the archive "<key>-<digest>.jsa" and its record
// "<key>.entry" (file name, size, digest). A start uses an entry only when
// the archive matches its record; an entry that does not is removed, and
// the start writes a new one. A new archive is written by the JVM under a
// name of its own ("<key>-<pid>-<random>.tmp"); once the JVM has ended
// normally it is checked, moved to its digest's name and then the record is
// moved over the old one: each step replaces a whole file, so a start that
// is killed, a full disk or two starts at once leave the old entry, no
// entry, or a whole new one. The record is written last, so an archive
// without a record is never used.
//
// How an archive is made follows the runtime. With a java program beside
// its JVM library (<home>/bin/java), the start that trains only has the JVM
// list the classes it loads ("<key>-<pid>-<random>.classlist", which costs
// little), and once the program has ended normally the launcher starts a
// copy of itself as the builder (StartupCacheBuilder), which has that java
// make a static archive of the list in the background (from Java 24 with
// the classes linked ahead of time) and finishes the entry as above; the
// start that trained ends at once. Without a java program (a trimmed
// image) the JVM of the start itself writes a dynamic archive at its end.
// While a start trains or a builder works on a key, both hold a lock of
// that key (lockName): another start then goes without the cache and does
// not train.
//
// Nothing the cache meets stops a start: any failure means a start without
// it, said in the debug file and the selection report only.
class StartupCache {
public:
    // The entries kept: the most recently written ones.
    static constexpr std::size_t kKeptEntries = 4;
    // The oldest Java version with dynamic class-data archives.
    static constexpr int kFirstArchivingVersion = 13;

    enum class Mode { Off, Auto };
    // How the archive of a training start is made.
    enum class Form {
        InProcess,  // the JVM writes a dynamic archive at its end
        Background  // the JVM lists its classes; the builder has java archive them
    };

    // The settings are not copied; prepare() adds options to their list.
    StartupCache(LaunchSettings& settings, Platform& platform);
    StartupCache(const StartupCache&) = delete;
    StartupCache& operator=(const StartupCache&) = delete;
    ~StartupCache();

    // The mode of runova.startup.cache: "off" (or empty) and "auto", in any
    // case. Throws LauncherError for another word.
    static Mode modeOf(const std::string& written);

    // Before the JVM is created: checks the mode, uses a valid entry or has
    // the JVM write one, and adds the options that takes. With the mode off
    // it does nothing at all.
    void prepare();

    // The JVM has ended normally (DestroyJavaVM returned, or the program
    // called System.exit) with this exit code: finishes the entry the JVM
    // wrote, when it wrote one and the code is 0; otherwise removes what it
    // wrote. Only the first call counts. Never throws.
    void finish(int exitCode) noexcept;

    // The JVM failed while writing the archive: removes what it wrote, says
    // why. Counts as finish(). Never throws.
    void abandon(const std::string& why) noexcept;

    // For the builder: the archive at temporary (in folder, of that key) is
    // being made; finish() and abandon() then finish or remove it as they
    // do a training start's.
    void adopt(const std::string& folder, const std::string& key, const std::string& temporary);

    // The name of the lock a start that trains and the builder hold for
    // this key.
    static std::string lockName(const std::string& key);

    // True when the JVM of this start writes its archive at its end (the
    // in-process form): what it prints then is held back.
    bool writesAtExit() const { return m_state == "training" && m_form == Form::InProcess; }

    // ---- What happened, for tests and reports ------------------------------

    const std::string& key() const { return m_key; }
    const std::string& keyText() const { return m_keyText; }
    const std::string& folder() const { return m_folder; }
    // "off", "unused", "used", "training", "written", "not written",
    // "building" (the builder was started)
    const std::string& state() const { return m_state; }
    // The options prepare() added, in order.
    const std::vector<std::string>& addedOptions() const { return m_added; }
    Form form() const { return m_form; }
    // The builder's request (StartupCacheBuilder), once the builder was
    // started.
    const std::string& builderRequest() const { return m_request; }

    // The feature version of a Java version text ("1.8.0_401" 8, "17.0.15"
    // 17, "25-ea" 25); 0 when it has none.
    static int featureVersion(const std::string& version);

    // The digest of a stream's bytes (XXH3, 64 bits) as 16 hex digits; empty
    // when the stream goes bad before its end.
    static std::string digestOf(std::istream& stream);

private:
    void plan();
    std::string runtimeVersion();
    // The runtime's own archive of its classes that the JVM maps with these
    // options.
    std::string baseArchive() const;
    std::string defaultFolder();
    bool ensureFolder(const std::string& path, int depth);
    std::string makeKeyText(const std::string& version);
    std::string classPath() const;
    std::string path(const std::string& name) const;
    // Checks the entry of this key; true when it can be used (m_archive set),
    // otherwise why not in reason ("" when there is none).
    bool validEntry(std::string& reason);
    void removeEntry();
    void finishWritten(int exitCode);
    void finishListed(int exitCode);
    // The java program beside the runtime's JVM library; empty without one.
    std::string javaProgram();
    // The arguments of java making the archive of the class list.
    std::vector<std::string> dumpArguments() const;
    void prune();
    std::string uniqueSuffix();
    void note(const std::string& text) noexcept;

    LaunchSettings& m_settings;
    Platform& m_platform;
    Mode m_mode = Mode::Off;
    std::string m_folder;
    std::string m_key;
    std::string m_keyText;
    std::string m_archive;    // the archive in use (used), or being written (training)
    std::string m_temporary;  // the name the JVM writes to (training)
    Form m_form = Form::InProcess;
    int m_feature = 0;        // the runtime's Java feature version
    std::string m_java;       // the java program that makes the archive (Background)
    std::string m_classList;  // the list the JVM writes (Background)
    std::string m_request;
    std::string m_state = "off";
    std::vector<std::string> m_added;
    std::atomic<bool> m_finished{false};
};

}  // namespace launcher

#endif
