#include "jvm/JVMRecord.h"

#include <stdexcept>

#include "jvm/RuntimeLayout.h"
#include "platform/Platform.h"
#include "startup/Guarded.h"
#include "startup/LauncherError.h"

namespace launcher {

namespace {

// The working buffer of the version text holds 99 characters and its end.
constexpr std::size_t kVersionBufferSize = 100;
constexpr std::size_t kComponents = 4;
constexpr std::size_t kComponentWidth = 3;

bool isVersionSeparator(char c) { return c == '.' || c == '_'; }

// The version's tokens between runs of separators, as a tokeniser gives them.
std::vector<std::string> versionTokens(const std::string& version) {
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : version) {
        if (isVersionSeparator(c)) {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) tokens.push_back(token);
    return tokens;
}

unsigned bundleRank(const std::string& bundle, const std::string& wish, bool& acceptable) {
    const bool sdk = bundle == "sdk";
    if (wish == "require_sdk") {
        if (!sdk) acceptable = false;
        return sdk ? 3 : 0;
    }
    if (wish == "prefer_sdk") return sdk ? 2 : 1;
    if (wish == "prefer_jre" || wish.empty()) return sdk ? 1 : 2;
    if (wish == "require_jre") {
        if (sdk) acceptable = false;
        return sdk ? 0 : 3;
    }
    throw LauncherError("Desired Java bundle settings are not correct.");
}

unsigned binJvmDirRank(const std::string& binJvmDir, const std::string& wish, bool& acceptable) {
    const bool client = binJvmDir == "client";
    if (wish == "require_client") {
        if (!client) acceptable = false;
        return client ? 3 : 0;
    }
    if (wish == "prefer_client" || wish.empty()) return client ? 2 : 1;
    if (wish == "prefer_server") return client ? 1 : 2;
    if (wish == "require_server") {
        if (client) acceptable = false;
        return client ? 0 : 3;
    }
    throw LauncherError("Desired JVM settings are not correct.");
}

}  // namespace

std::string JVMRecord::getComparableVersion(const std::string& version) {
    return guarded("Error while getting comparable JVM version using regular version.", [&] {
        if (version.size() >= kVersionBufferSize) {
            throw std::length_error("version text does not fit the working buffer");
        }
        const std::vector<std::string> tokens = versionTokens(version);
        std::string comparable;
        for (std::size_t n = 0; n < kComponents; ++n) {
            const std::string token = n < tokens.size() ? tokens[n] : "0";
            if (token.size() < kComponentWidth) {
                comparable.append(kComponentWidth - token.size(), '0');
            }
            comparable += token;
            comparable += '.';
        }
        return comparable;
    });
}

bool JVMRecord::isComparable(const std::string& version) { return version.size() < kVersionBufferSize; }

std::string JVMRecord::getComparableVersion(const std::string& version, bool preRelease) {
    std::string comparable = getComparableVersion(version);
    // '-' sorts just below '.': below the release and its updates, above
    // all that precedes it.
    if (preRelease) comparable.back() = '-';
    return comparable;
}

void JVMRecord::adjustComparableVersionForBundle(const std::string& bundleWish) {
    guarded("Error while adjusting the comparable Java version bundle.", [&] {
        if (m_javaBundle != "sdk" && m_javaBundle != "jre") {
            throw LauncherError("Java bundle must be set before adjusting comparable version");
        }
        const unsigned rank = bundleRank(m_javaBundle, bundleWish, m_acceptable);
        m_comparableVersion += "B" + std::to_string(rank) + ".";
    });
}

void JVMRecord::adjustComparableVersionForBinJvmDir(const std::string& binJvmDirWish) {
    guarded("Error while adjusting the comparable Java JVM directories.", [&] {
        if (m_binJvmDir != "client" && m_binJvmDir != "server") {
            throw LauncherError("Bin Jvm Dir must be set before adjusting the comparable version.");
        }
        const unsigned rank = binJvmDirRank(m_binJvmDir, binJvmDirWish, m_acceptable);
        m_comparableVersion += "D" + std::to_string(rank) + ".";
    });
}

const std::string& JVMRecord::getJrePath(Platform& platform) {
    return guarded("Error while getting the JRE path.", [&]() -> const std::string& {
        if (m_jrePath.empty()) {
            const RuntimeLayout layout(platform);
            if (m_javaBundle == "jre") {
                m_jrePath = layout.registryKindsFolder(platform, m_javaHomePath, false);
            } else if (m_javaBundle == "sdk") {
                m_jrePath = layout.registryKindsFolder(platform, m_javaHomePath, true);
            } else {
                throw LauncherError(
                    "Java home path must be determined before the JRE path can be determined.");
            }
        }
        return m_jrePath;
    });
}

std::string JVMRecord::getJvmDllPath(Platform& platform, const std::string& binJvmDir) {
    return guarded("Error while getting the jvm.dll path.", [&] {
        const std::string& jrePath = getJrePath(platform);
        return jrePath + binJvmDir + platform.pathSeparator() + RuntimeLayout(platform).jvmLibraryName();
    });
}

bool JVMRecord::jvmDllExists(Platform& platform, const std::string& binJvmDir) {
    return guarded("Error while testing if JVM.DLL exists.",
                   [&] { return fileExists(platform, getJvmDllPath(platform, binJvmDir)); });
}

JVMRecord JVMRecord::clone() const {
    return guardedDefault([&] {
        JVMRecord twin;
        twin.m_javaHomePath = m_javaHomePath;
        twin.m_javaBundle = m_javaBundle;
        twin.m_version = m_version;
        twin.m_preRelease = m_preRelease;
        twin.m_source = m_source;
        twin.m_checkLibraryWidth = m_checkLibraryWidth;
        return twin;
    });
}

std::string JVMRecord::toDebugString() const {
    return "m_jvmPath=" + m_jvmPath + ",m_javaBundle=" + m_javaBundle +
           ",m_binJvmDir=" + m_binJvmDir + ",m_comparableVersion=" + m_comparableVersion +
           ",m_javaHomePath=" + m_javaHomePath + ",m_version=" + m_version + m_preRelease +
           ",m_jrePath=" + m_jrePath + ",m_acceptable=" + (m_acceptable ? "true" : "false");
}

std::string JVMRecord::whyNotLoadable(Platform& platform, const std::string& path) {
    if (!platform.isRegularFile(path)) return kNotARegularFile + " (a folder, a FIFO or a broken link)";
    const unsigned width = platform.libraryWidth(path);
    if (isOtherWidth(width)) {
        return "a " + std::to_string(width) + "-bit JVM library, which this " + std::to_string(kLauncherWidth) +
               "-bit launcher cannot load";
    }
    const std::string processor = platform.libraryProcessor(path);
    const std::string own = Platform::ownProcessor();
    if (!processor.empty() && processor != own) {
        return "a JVM library for " + processor + ", which this " + own + " launcher cannot load";
    }
    return std::string();
}

bool fileExists(Platform& platform, const std::string& path) {
    return !platform.findFiles(path).empty();
}

}  // namespace launcher
