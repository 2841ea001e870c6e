#ifndef CASHVIGIL_LAUNCHER_JVM_JVMLOCATOR_H
#define CASHVIGIL_LAUNCHER_JVM_JVMLOCATOR_H

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jvm/JVMRecord.h"
#include "jvm/JavaHomeProbe.h"
#include "jvm/JvmSource.h"
#include "jvm/SelectionSettings.h"

namespace launcher {

class Platform;
class SelectionReport;

// Decides which JVM library the launcher loads. Sources, in order: a
// configured library path, a configured Java home (with the JVM kind wish),
// and the installed runtimes ranked by version, bundle and kind.
//
// The installed runtimes come from the JavaSoft keys of Java 8 and earlier
// (Windows; the JVM root folders on POSIX). Only when those give no
// acceptable JVM are the sources of today consulted and ranked in the same
// way: JavaSoft's keys of Java 9 and later and the vendors' keys (Windows),
// then JAVA_HOME, then (POSIX) the java on PATH. With m_rankAllSources all
// of them are ranked together, the JavaSoft records first.
//
// Of the ranked runtimes, the best whose library loads is chosen (see
// chooseInstalledJVM); a runtime of the added sources whose library cannot
// be loaded by this launcher is not acceptable to begin with.
//
// The returned record, like every candidate, lives until the process ends:
// Properties::m_foundJvm keeps referring to it.
class JVMLocator {
public:
    JVMLocator(const SelectionSettings& settings, Platform& platform);
    ~JVMLocator();
    JVMLocator(const JVMLocator&) = delete;
    JVMLocator& operator=(const JVMLocator&) = delete;

    // Never returns without a record: ends the process with a message when
    // no JVM fits.
    const JVMRecord& locateMostAppropriateJVM();

    std::optional<JVMRecord> getJVMFromCustomJvmPath();
    std::optional<JVMRecord> getJVMFromCustomJavaHome();
    std::optional<JVMRecord> getJVMFromJavaHome(const std::string& javaHome,
                                                const std::string& binJvmDir);

    // The installed candidates, each "<library>: <reason>", whose library
    // did not load when selection tried it, in the order tried.
    const std::vector<std::string>& loadFailures() const { return m_loadFailures; }

    // Frees every record selection has handed out so far. Only for programs
    // that select many times in one process and must not keep every run's
    // records (the fuzz targets); every m_foundJvm set before dangles.
    static void releaseSelectedRecords();

    // Ranks the installed runtimes into the list and returns the best one
    // whose library loads (tried in rank order, each loaded and unloaded
    // again); the best one when none loads, for the launch to say why; null
    // when none is acceptable. The list owns the result.
    const JVMRecord* chooseInstalledJVM(JVMRecordList& candidates);

    // The candidates of the JavaSoft keys of Java 8 and earlier (the JVM
    // root folder on POSIX), and those of the sources of today.
    void locateJVMs(JVMRecordList& candidates);
    void locateJVMsOfToday(JVMRecordList& candidates);

    // The ranking steps, each changing the list in place.
    void separateClientServer(JVMRecordList& candidates);
    void determineVersions(JVMRecordList& candidates);
    void removeUnacceptableVersions(JVMRecordList& candidates);

private:
    // checkLibraryWidth: the records' library widths are read (see
    // JVMRecord::m_checkLibraryWidth).
    void addFrom(JvmSource& source, JVMRecordList& candidates, bool checkLibraryWidth);
    // Sets the record's JVM kind and library; a library of the other width
    // makes a record that reads it unacceptable.
    void setKind(JVMRecord& record, const char* binJvmDir);
    void rank(JVMRecordList& candidates);
    // Loads the library and unloads it again: empty when it loads and
    // exports JNI_CreateJavaVM, else why not.
    std::string loadFailure(const std::string& jvmPath);
    void reportOtherWidth();
    bool windows() const;

    const SelectionSettings& m_settings;
    Platform& m_platform;
    JavaHomeProbe m_homes;
    std::unique_ptr<SelectionReport> m_report;  // null: no report asked for
    std::set<std::string> m_seenHomes;          // every candidate's home, for the report
    std::vector<std::string> m_loadFailures;
};

}  // namespace launcher

#endif
