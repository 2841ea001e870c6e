#ifndef CASHVIGIL_LAUNCHER_JVM_JVMROOTSOURCE_H
#define CASHVIGIL_LAUNCHER_JVM_JVMROOTSOURCE_H

#include <string>
#include <vector>

#include "jvm/JvmSource.h"

namespace launcher {

class JavaHomeProbe;
class Platform;

// A folder that holds a POSIX system's Java runtimes, one per sub-folder:
// /usr/lib/jvm, or each folder of the list the environment variable
// CASHVIGIL_JVM_ROOT names (separated as path lists are, ':'), one source per
// root, in the list's order. It takes the place of the registry's JavaSoft
// keys there:
//   - each sub-folder (or link to one) whose release file names a
//     JAVA_VERSION is one installation of that version;
//   - one with bin/javac is a JDK ("sdk"), any other a JRE ("jre");
//   - the JDKs come first, then the JREs, each in byte order of the folder
//     names; of two folders of the same bundle and version only the first
//     that has a JVM library counts (Debian links java-1.17.0-openjdk-amd64
//     to java-17-openjdk-amd64); a folder without one hides nothing;
//   - the home is the folder's path below the root as listed (the link, not
//     its target); the kinds folder is the first of the home's layouts that
//     holds a JVM library (RuntimeLayout).
class JvmRootSource final : public JvmSource {
public:
    static constexpr const char* kDefaultRoot = "/usr/lib/jvm";
    static constexpr const char* kRootVariable = "CASHVIGIL_JVM_ROOT";

    // The first root of the list.
    JvmRootSource(Platform& platform, JavaHomeProbe& homes);
    JvmRootSource(Platform& platform, JavaHomeProbe& homes, std::string root);

    // The roots: those of the variable, in order, empty elements left out;
    // the default root when the variable is unset or names none.
    static std::vector<std::string> roots(Platform& platform);

    std::string description() const override;
    void addCandidates(JVMRecordList& candidates) override;

private:
    Platform& m_platform;
    JavaHomeProbe& m_homes;
    std::string m_root;
};

}  // namespace launcher

#endif
