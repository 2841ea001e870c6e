#ifndef CASHVIGIL_LAUNCHER_JVM_WINDOWSREGISTRYSOURCE_H
#define CASHVIGIL_LAUNCHER_JVM_WINDOWSREGISTRYSOURCE_H

#include <string>

#include "jvm/JvmSource.h"

namespace launcher {

class Platform;

// The registry discovery of JDK and JRE records (WindowsRegistry) as a
// source: one of its two keys, read exactly as WindowsRegistry reads it.
class WindowsRegistrySource final : public JvmSource {
public:
    enum class Key { Jdk, Jre };

    WindowsRegistrySource(Platform& platform, Key key) : m_platform(platform), m_key(key) {}

    std::string description() const override;
    void addCandidates(JVMRecordList& candidates) override;

private:
    Platform& m_platform;
    const Key m_key;
};

}  // namespace launcher

#endif
