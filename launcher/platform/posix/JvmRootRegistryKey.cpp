#include "platform/posix/JvmRootRegistryKey.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <utility>

namespace launcher {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// JAVA_VERSION of a release file, quotes stripped; empty when absent.
std::string releaseVersion(const std::string& releaseFile) {
    std::ifstream in(releaseFile);
    std::string line;
    const std::string key = "JAVA_VERSION=";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.compare(0, key.size(), key) != 0) {
            continue;
        }
        std::string version = line.substr(key.size());
        if (version.size() >= 2 && version.front() == '"' && version.back() == '"') {
            version = version.substr(1, version.size() - 2);
        }
        return version;
    }
    return {};
}

std::vector<std::string> sortedFolderNames(const std::string& root) {
    std::vector<std::string> names;
    DIR* const dir = ::opendir(root.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* const entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The installations below the root, split into the JDK and JRE keys.
void scan(const std::string& jvmRoot, std::vector<JvmRootRegistryKey::SubKey>& jdks,
          std::vector<JvmRootRegistryKey::SubKey>& jres) {
    std::string root = jvmRoot;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    const std::string prefix = root == "/" ? root : root + "/";
    for (const std::string& name : sortedFolderNames(root)) {
        const std::string home = prefix + name;
        if (!isDirectory(home) || !isRegularFile(home + "/release")) {
            continue;
        }
        const std::string version = releaseVersion(home + "/release");
        // A registry key name is never empty and holds no backslash.
        if (version.empty() || version.find('\\') != std::string::npos) {
            continue;
        }
        auto& list = isRegularFile(home + "/bin/javac") ? jdks : jres;
        const bool taken = std::any_of(list.begin(), list.end(), [&](const auto& subKey) {
            return equalsIgnoringCase(subKey.name, version);
        });
        if (!taken) {
            list.push_back({version, home});
        }
    }
}

}  // namespace

std::unique_ptr<Platform::RegistryKey> JvmRootRegistryKey::open(const std::string& path,
                                                                const std::string& jvmRoot) {
    for (const char* const key : {kJdkKey, kJreKey}) {
        const std::string keyPath = key;
        const bool isJdkKey = key == kJdkKey;
        if (path.size() < keyPath.size() ||
            !equalsIgnoringCase(path.substr(0, keyPath.size()), keyPath)) {
            continue;
        }
        const std::string rest = path.substr(keyPath.size());
        if (!rest.empty() && rest.front() != '\\') {
            continue;  // a longer key name that merely starts the same way
        }
        std::vector<SubKey> jdks;
        std::vector<SubKey> jres;
        scan(jvmRoot, jdks, jres);
        std::vector<SubKey>& subKeys = isJdkKey ? jdks : jres;
        if (rest.empty()) {
            return std::make_unique<JvmRootRegistryKey>(std::move(subKeys));
        }
        const std::string subKeyName = rest.substr(1);
        for (const SubKey& subKey : subKeys) {
            if (equalsIgnoringCase(subKey.name, subKeyName)) {
                return std::make_unique<JvmRootRegistryKey>(subKey.javaHome);
            }
        }
        return nullptr;
    }
    return nullptr;
}

JvmRootRegistryKey::JvmRootRegistryKey(std::vector<SubKey> subKeys)
    : m_subKeys(std::move(subKeys)) {}

JvmRootRegistryKey::JvmRootRegistryKey(std::string javaHome)
    : m_javaHome(std::move(javaHome)), m_hasJavaHome(true) {}

bool JvmRootRegistryKey::enumerateSubKey(std::uint32_t index, std::size_t bufferSize,
                                         std::string& name) {
    if (index >= m_subKeys.size()) {
        return false;
    }
    const std::string& subKeyName = m_subKeys[index].name;
    // The buffer holds the terminating zero too.
    if (subKeyName.size() + 1 > bufferSize) {
        return false;
    }
    name = subKeyName;
    return true;
}

bool JvmRootRegistryKey::queryStringValue(const std::string& valueName, std::size_t bufferSize,
                                          std::string& value) {
    if (!m_hasJavaHome || !equalsIgnoringCase(valueName, "JavaHome")) {
        return false;
    }
    if (m_javaHome.size() + 1 > bufferSize) {
        return false;
    }
    value = m_javaHome;
    return true;
}

}  // namespace launcher
