#ifndef CASHVIGIL_LAUNCHER_JVM_PATHJAVASOURCE_H
#define CASHVIGIL_LAUNCHER_JVM_PATHJAVASOURCE_H

#include <string>

#include "jvm/JvmSource.h"

namespace launcher {

class JavaHomeProbe;
class Platform;

// The runtime behind the first "java" on PATH (POSIX): the program's links
// are followed to the file itself (Debian's /usr/bin/java leads through
// /etc/alternatives to <home>/bin/java), and the folder above its bin folder
// is the home; a Java 8 JDK's <jdk>/jre/bin/java gives the JDK's home when
// the release file is there. One candidate at most; a JDK when javac is in
// its home, else a JRE.
class PathJavaSource final : public JvmSource {
public:
    static constexpr const char* kVariable = "PATH";

    PathJavaSource(Platform& platform, JavaHomeProbe& homes) : m_platform(platform), m_homes(homes) {}

    std::string description() const override;
    void addCandidates(JVMRecordList& candidates) override;

private:
    Platform& m_platform;
    JavaHomeProbe& m_homes;
    std::string m_java;  // the java found, and where its links lead
};

}  // namespace launcher

#endif
