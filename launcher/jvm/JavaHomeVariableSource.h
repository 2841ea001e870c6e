#ifndef CASHVIGIL_LAUNCHER_JVM_JAVAHOMEVARIABLESOURCE_H
#define CASHVIGIL_LAUNCHER_JVM_JAVAHOMEVARIABLESOURCE_H

#include <string>

#include "jvm/JvmSource.h"

namespace launcher {

class JavaHomeProbe;
class Platform;

// The runtime the environment variable JAVA_HOME names: one candidate when
// it is set and not empty; a JDK when javac is in it, else a JRE.
class JavaHomeVariableSource final : public JvmSource {
public:
    static constexpr const char* kVariable = "JAVA_HOME";

    JavaHomeVariableSource(Platform& platform, JavaHomeProbe& homes) : m_platform(platform), m_homes(homes) {}

    std::string description() const override;
    void addCandidates(JVMRecordList& candidates) override;

private:
    Platform& m_platform;
    JavaHomeProbe& m_homes;
};

}  // namespace launcher

#endif
