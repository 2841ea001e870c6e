#ifndef CASHVIGIL_LAUNCHER_JVM_JVMLOCATOR_H
#define CASHVIGIL_LAUNCHER_JVM_JVMLOCATOR_H

#include <optional>
#include <string>

#include "jvm/JVMRecord.h"

namespace launcher {

class Platform;
class Properties;

// Decides which JVM library the launcher loads. Sources, in order: a
// configured library path, a configured Java home (with the JVM kind wish),
// and the registry's installations ranked by version, bundle and kind.
//
// The returned record, like every candidate, lives until the process ends:
// Properties::m_foundJvm keeps referring to it.
class JVMLocator {
public:
    JVMLocator(const Properties& properties, Platform& platform);
    JVMLocator(const JVMLocator&) = delete;
    JVMLocator& operator=(const JVMLocator&) = delete;

    // Never returns without a record: ends the process with a message when
    // no JVM fits.
    const JVMRecord& locateMostAppropriateJVM();

    std::optional<JVMRecord> getJVMFromCustomJvmPath();
    std::optional<JVMRecord> getJVMFromCustomJavaHome();
    std::optional<JVMRecord> getJVMFromJavaHome(const std::string& javaHome,
                                                const std::string& binJvmDir);

    // Frees every record selection has handed out so far. Only for programs
    // that select many times in one process and must not keep every run's
    // records (the fuzz targets); every m_foundJvm set before dangles.
    static void releaseSelectedRecords();

    // The registry candidates' steps, each changing the list in place.
    void locateJVMs(JVMRecordList& candidates);
    void separateClientServer(JVMRecordList& candidates);
    void determineVersions(JVMRecordList& candidates);
    void removeUnacceptableVersions(JVMRecordList& candidates);

private:
    const Properties& m_properties;
    Platform& m_platform;
};

}  // namespace launcher

#endif
