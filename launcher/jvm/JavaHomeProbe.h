#ifndef CASHVIGIL_LAUNCHER_JVM_JAVAHOMEPROBE_H
#define CASHVIGIL_LAUNCHER_JVM_JAVAHOMEPROBE_H

#include <cstddef>
#include <map>
#include <string>

#include "jvm/JVMRecord.h"
#include "jvm/RuntimeLayout.h"

namespace launcher {

class Platform;

// What discovery learns about one Java home folder.
struct JavaHomeFacts {
    bool hasRelease = false;     // its release file could be read
    std::string releaseVersion;  // the release file's JAVA_VERSION; empty without one
    bool hasJavac = false;       // bin/javac is there: a JDK
    // The first kinds folder of the home's layouts that holds a client or a
    // server JVM library this launcher can load (JVMRecord::whyNotLoadable);
    // without one, the first holding any JVM library; without any, the
    // first one tried.
    std::string kindsFolder;
    bool hasJvmLibrary = false;  // a library this launcher can load
};

// Looks at Java homes for the sources of discovery, each home once per start
// however many sources name it: the release file is read once, the layouts
// are probed once.
class JavaHomeProbe {
public:
    explicit JavaHomeProbe(Platform& platform);
    JavaHomeProbe(const JavaHomeProbe&) = delete;
    JavaHomeProbe& operator=(const JavaHomeProbe&) = delete;

    const JavaHomeFacts& inspect(const std::string& javaHome);

    // A candidate for a home: bundle "sdk" or "jre" as given, or by the
    // presence of javac when bundle is empty; the version of the release
    // file, or fallbackVersion without one; the kinds folder found.
    JVMRecord candidate(const std::string& javaHome, const std::string& bundle,
                        const std::string& fallbackVersion, const std::string& source);

    // The homes read so far.
    std::size_t homesInspected() const { return m_facts.size(); }

    // Splits a version as a release file or a registry key name writes it
    // into its numbers, which rank, and its pre-release part: "25-ea+5" is
    // 25 with "-ea", "11.0.2+9" is 11.0.2 (a build number does not rank).
    static void splitVersion(const std::string& written, std::string& version, std::string& preRelease);

    // A version from a registry key name: the name up to a "+" (17.0.9+9
    // is 17.0.9; its build number would not rank as a number), empty when
    // the name does not start with a digit (zulu-17).
    static std::string versionFromKeyName(const std::string& name);

private:
    Platform& m_platform;
    RuntimeLayout m_layout;
    std::map<std::string, JavaHomeFacts> m_facts;
};

}  // namespace launcher

#endif
