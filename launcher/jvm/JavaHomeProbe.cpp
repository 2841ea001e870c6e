#include "jvm/JavaHomeProbe.h"

#include <istream>
#include <memory>

#include "platform/Platform.h"

namespace launcher {

JavaHomeProbe::JavaHomeProbe(Platform& platform) : m_platform(platform), m_layout(platform) {}

const JavaHomeFacts& JavaHomeProbe::inspect(const std::string& javaHome) {
    const auto known = m_facts.find(javaHome);
    if (known != m_facts.end()) return known->second;

    JavaHomeFacts facts;
    if (const std::unique_ptr<std::istream> release = m_platform.openTextFile(m_layout.releasePath(javaHome))) {
        facts.hasRelease = true;
        facts.releaseVersion = RuntimeLayout::releaseVersion(*release);
    }
    facts.hasJavac = fileExists(m_platform, m_layout.javacPath(javaHome));
    const std::vector<std::string> folders = m_layout.kindsFolders(javaHome);
    const std::string library = m_layout.jvmLibraryName();
    // The first folder with a library this launcher can load; failing that,
    // the first with any library (selection then says why it cannot load).
    std::string firstPresent;
    for (const std::string& folder : folders) {
        for (const char* kind : {"client", "server"}) {
            const std::string path = folder + kind + m_platform.pathSeparator() + library;
            if (!fileExists(m_platform, path)) continue;
            if (firstPresent.empty()) firstPresent = folder;
            if (JVMRecord::whyNotLoadable(m_platform, path).empty()) {
                facts.kindsFolder = folder;
                facts.hasJvmLibrary = true;
                break;
            }
        }
        if (facts.hasJvmLibrary) break;
    }
    if (!facts.hasJvmLibrary) facts.kindsFolder = firstPresent.empty() ? folders.front() : firstPresent;
    return m_facts.emplace(javaHome, std::move(facts)).first->second;
}

JVMRecord JavaHomeProbe::candidate(const std::string& javaHome, const std::string& bundle,
                                   const std::string& fallbackVersion, const std::string& source) {
    const JavaHomeFacts& facts = inspect(javaHome);
    JVMRecord record;
    record.m_javaBundle = !bundle.empty() ? bundle : (facts.hasJavac ? "sdk" : "jre");
    record.m_javaHomePath = javaHome;
    splitVersion(!facts.releaseVersion.empty() ? facts.releaseVersion : fallbackVersion, record.m_version,
                 record.m_preRelease);
    record.m_jrePath = facts.kindsFolder;
    record.m_source = source;
    return record;
}

void JavaHomeProbe::splitVersion(const std::string& written, std::string& version, std::string& preRelease) {
    const std::string withoutBuild = written.substr(0, written.find('+'));
    const std::string::size_type dash = withoutBuild.find('-');
    version = withoutBuild.substr(0, dash);
    preRelease = dash == std::string::npos ? std::string() : withoutBuild.substr(dash);
}

std::string JavaHomeProbe::versionFromKeyName(const std::string& name) {
    if (name.empty() || name.front() < '0' || name.front() > '9') return std::string();
    return name.substr(0, name.find('+'));
}

}  // namespace launcher
