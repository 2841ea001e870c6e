#include "jvm/JvmRootSource.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "jvm/JavaHomeProbe.h"
#include "platform/Platform.h"

namespace launcher {

namespace {

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

JvmRootSource::JvmRootSource(Platform& platform, JavaHomeProbe& homes)
    : JvmRootSource(platform, homes, roots(platform).front()) {}

JvmRootSource::JvmRootSource(Platform& platform, JavaHomeProbe& homes, std::string root)
    : m_platform(platform), m_homes(homes), m_root(std::move(root)) {
    while (m_root.size() > 1 && m_root.back() == m_platform.pathSeparator()) m_root.pop_back();
}

std::vector<std::string> JvmRootSource::roots(Platform& platform) {
    std::vector<std::string> list;
    const std::optional<std::string> value = platform.environmentVariable(kRootVariable);
    if (value) {
        std::string root;
        for (const char c : *value + platform.pathListSeparator()) {
            if (c != platform.pathListSeparator()) {
                root += c;
            } else if (!root.empty()) {
                list.push_back(root);
                root.clear();
            }
        }
    }
    if (list.empty()) list.push_back(kDefaultRoot);
    return list;
}

std::string JvmRootSource::description() const { return "folder " + m_root; }

void JvmRootSource::addCandidates(JVMRecordList& candidates) {
    const char separator = m_platform.pathSeparator();
    const std::string prefix = m_root.size() == 1 && m_root[0] == separator ? m_root : m_root + separator;
    std::vector<std::string> names;
    for (const Platform::DirectoryEntry& entry : m_platform.findFiles(prefix + "*")) {
        if (entry.isDirectory && entry.name != "." && entry.name != "..") names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());

    JVMRecordList jdks;
    JVMRecordList jres;
    // Per bundle, the versions taken by a runtime with its JVM library (in
    // any letter case), and the folder that took each.
    std::map<std::string, std::string> jdkVersions;
    std::map<std::string, std::string> jreVersions;
    const std::string source = description();
    for (const std::string& name : names) {
        const std::string home = prefix + name;
        const JavaHomeFacts& facts = m_homes.inspect(home);
        if (!facts.hasRelease) {
            skip(home, "no release file");
            continue;
        }
        if (facts.releaseVersion.empty()) {
            skip(home, "its release file names no JAVA_VERSION");
            continue;
        }
        std::map<std::string, std::string>& taken = facts.hasJavac ? jdkVersions : jreVersions;
        const std::string version = lowerCased(facts.releaseVersion);
        const auto first = taken.find(version);
        if (first != taken.end()) {
            skip(home, std::string("the same ") + (facts.hasJavac ? "JDK" : "JRE") + " version as " + first->second);
            continue;
        }
        // Only a runtime that can run hides the others of its version.
        if (facts.hasJvmLibrary) taken.emplace(version, home);
        (facts.hasJavac ? jdks : jres).push_back(m_homes.candidate(home, facts.hasJavac ? "sdk" : "jre", "", source));
    }
    for (JVMRecord& record : jdks) candidates.push_back(std::move(record));
    for (JVMRecord& record : jres) candidates.push_back(std::move(record));
}

}  // namespace launcher
