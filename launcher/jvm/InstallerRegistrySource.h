#ifndef CASHVIGIL_LAUNCHER_JVM_INSTALLERREGISTRYSOURCE_H
#define CASHVIGIL_LAUNCHER_JVM_INSTALLERREGISTRYSOURCE_H

#include <string>
#include <vector>

#include "jvm/JvmSource.h"
#include "platform/Platform.h"

namespace launcher {

class JavaHomeProbe;

// A registry key under HKEY_LOCAL_MACHINE in which runtime installers record
// their installations, one sub-key per installed version.
struct InstallerKey {
    const char* path;
    const char* bundle;     // "sdk", "jre", or "" when javac in the home tells
    const char* valueName;  // the string value holding the home
    // The value sits in <version>\<jvm>\MSI, one <jvm> sub-key per JVM
    // implementation (hotspot, openj9): the installers built from Eclipse
    // Adoptium's MSI templates write it so.
    bool inJvmMsiKey;
};

// The keys of the sources of today, in the order they are read: JavaSoft's
// keys of Java 9 and later, then the keys of the common OpenJDK vendors.
const std::vector<InstallerKey>& installerKeys();

// The two JavaSoft keys of Java 8 and earlier in the same form, for looking
// at the registry view of the other width (the selection report).
const std::vector<InstallerKey>& javaSoftLegacyKeys();

// One installer key in one registry view as a source. The version of a
// candidate is its home's release file's, else the sub-key name's (up to a
// "+"); homes are taken as written, without trailing separators.
class InstallerRegistrySource final : public JvmSource {
public:
    InstallerRegistrySource(Platform& platform, JavaHomeProbe& homes, const InstallerKey& key,
                            Platform::RegistryView view);

    std::string description() const override;
    void addCandidates(JVMRecordList& candidates) override;

private:
    std::string readHome(const std::string& keyPath);
    std::vector<std::string> subKeys(const std::string& keyPath);

    Platform& m_platform;
    JavaHomeProbe& m_homes;
    const InstallerKey m_key;
    const Platform::RegistryView m_view;
};

// A home as a source of today takes it: without trailing path separators
// (an installer's "C:\Java\jdk-17\" is C:\Java\jdk-17).
std::string withoutTrailingSeparators(const Platform& platform, const std::string& home);

}  // namespace launcher

#endif
