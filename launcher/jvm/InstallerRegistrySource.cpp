#include "jvm/InstallerRegistrySource.h"

#include <cstdint>

#include "jvm/JavaHomeProbe.h"

namespace launcher {

namespace {

// Registry key names have at most 255 characters; a home may be longer than
// the 259 characters of the JavaSoft records of Java 8.
constexpr std::size_t kKeyNameBuffer = 256;
constexpr std::size_t kValueBuffer = 4096;

}  // namespace

const std::vector<InstallerKey>& installerKeys() {
    static const std::vector<InstallerKey> keys = {
        // Oracle's and Red Hat's installers of Java 9 and later, and others
        // that offer to write JavaSoft's keys (Adoptium's).
        {"SOFTWARE\\JavaSoft\\JDK", "sdk", "JavaHome", false},
        {"SOFTWARE\\JavaSoft\\JRE", "jre", "JavaHome", false},
        // Installers built from Adoptium's MSI templates.
        {"SOFTWARE\\Eclipse Adoptium\\JDK", "sdk", "Path", true},
        {"SOFTWARE\\Eclipse Adoptium\\JRE", "jre", "Path", true},
        {"SOFTWARE\\Eclipse Foundation\\JDK", "sdk", "Path", true},
        {"SOFTWARE\\AdoptOpenJDK\\JDK", "sdk", "Path", true},
        {"SOFTWARE\\AdoptOpenJDK\\JRE", "jre", "Path", true},
        {"SOFTWARE\\Microsoft\\JDK", "sdk", "Path", true},
        // Azul's and BellSoft's installers: one sub-key per installation.
        {"SOFTWARE\\Azul Systems\\Zulu", "", "InstallationPath", false},
        {"SOFTWARE\\BellSoft\\Liberica", "", "InstallationPath", false},
    };
    return keys;
}

const std::vector<InstallerKey>& javaSoftLegacyKeys() {
    static const std::vector<InstallerKey> keys = {
        {"SOFTWARE\\JavaSoft\\Java Development Kit", "sdk", "JavaHome", false},
        {"SOFTWARE\\JavaSoft\\Java Runtime Environment", "jre", "JavaHome", false},
    };
    return keys;
}

std::string withoutTrailingSeparators(const Platform& platform, const std::string& home) {
    std::string result = home;
    const bool windows = platform.operatingSystem() == Platform::OperatingSystem::Windows;
    while (result.size() > 1 &&
           (result.back() == platform.pathSeparator() || (windows && result.back() == '/'))) {
        // A drive's root keeps its separator ("C:\").
        if (windows && result.size() == 3 && result[1] == ':') break;
        result.pop_back();
    }
    return result;
}

InstallerRegistrySource::InstallerRegistrySource(Platform& platform, JavaHomeProbe& homes,
                                                 const InstallerKey& key, Platform::RegistryView view)
    : m_platform(platform), m_homes(homes), m_key(key), m_view(view) {}

std::string InstallerRegistrySource::description() const {
    return std::string("registry HKLM\\") + m_key.path +
           (m_view == Platform::RegistryView::OtherWidth ? " (the other width's view)" : "");
}

std::vector<std::string> InstallerRegistrySource::subKeys(const std::string& keyPath) {
    std::vector<std::string> names;
    const auto key = m_platform.openLocalMachineKey(keyPath, m_view);
    if (key == nullptr) return names;
    std::string name;
    for (std::uint32_t index = 0; key->enumerateSubKey(index, kKeyNameBuffer, name); ++index) {
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

std::string InstallerRegistrySource::readHome(const std::string& keyPath) {
    std::string value;
    const auto key = m_platform.openLocalMachineKey(keyPath, m_view);
    if (key == nullptr || !key->queryStringValue(m_key.valueName, kValueBuffer, value)) return std::string();
    return withoutTrailingSeparators(m_platform, value);
}

void InstallerRegistrySource::addCandidates(JVMRecordList& candidates) {
    const std::string keyPath = m_key.path;
    const std::string source = description();
    for (const std::string& version : subKeys(keyPath)) {
        const std::string versionKey = keyPath + "\\" + version;
        std::vector<std::string> homes;
        if (m_key.inJvmMsiKey) {
            for (const std::string& jvm : subKeys(versionKey)) homes.push_back(readHome(versionKey + "\\" + jvm + "\\MSI"));
        } else {
            homes.push_back(readHome(versionKey));
        }
        for (const std::string& home : homes) {
            if (home.empty()) continue;
            candidates.push_back(
                m_homes.candidate(home, m_key.bundle, JavaHomeProbe::versionFromKeyName(version), source));
        }
    }
}

}  // namespace launcher
