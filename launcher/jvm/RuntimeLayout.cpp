#include "jvm/RuntimeLayout.h"

#include <ios>
#include <istream>

#include "jvm/JVMRecord.h"

namespace launcher {

namespace {

// A release file holds a dozen lines of a few hundred characters (its
// MODULES line the longest); one that goes on is not a release file, and is
// read no further.
constexpr int kMaxReleaseLines = 200;
constexpr std::size_t kMaxReleaseLineLength = 16384;
const std::string kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string RuntimeLayout::jvmLibraryName() const { return windows() ? "jvm.dll" : "libjvm.so"; }

std::string RuntimeLayout::child(const std::string& folder, const std::string& name) const {
    return folder + m_platform.pathSeparator() + name;
}

std::vector<std::string> RuntimeLayout::kindsFolders(const std::string& javaHome) const {
    const std::string sep(1, m_platform.pathSeparator());
    if (windows()) {
        return {javaHome + sep + "bin" + sep, javaHome + sep + "jre" + sep + "bin" + sep};
    }
    const std::string arch = jdkArchitectureName();
    return {javaHome + sep + "lib" + sep, javaHome + sep + "jre" + sep + "lib" + sep + arch + sep,
            javaHome + sep + "lib" + sep + arch + sep};
}

std::string RuntimeLayout::registryKindsFolder(Platform& platform, const std::string& javaHome,
                                               bool isJdk) const {
    const std::string sep(1, m_platform.pathSeparator());
    if (windows()) return javaHome + sep + (isJdk ? "jre" + sep + "bin" + sep : "bin" + sep);
    // Up to JDK 8 a JDK carries a full JRE in jre/; from 9 on there is none.
    if (isJdk && fileExists(platform, child(javaHome, "jre"))) {
        return javaHome + sep + "jre" + sep + "lib" + sep + jdkArchitectureName() + sep;
    }
    return javaHome + sep + "lib" + sep;
}

std::string RuntimeLayout::javacPath(const std::string& javaHome) const {
    return child(child(javaHome, "bin"), windows() ? "javac.exe" : "javac");
}

std::string RuntimeLayout::releasePath(const std::string& javaHome) const { return child(javaHome, "release"); }

std::string RuntimeLayout::jdkArchitectureName() {
#if defined(__x86_64__) || defined(_M_X64)
    return "amd64";
#elif defined(__i386__) || defined(_M_IX86)
    return "i386";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__arm__)
    return "arm";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64le";
#elif defined(__powerpc64__)
    return "ppc64";
#elif defined(__s390x__)
    return "s390x";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
#error "Unknown processor: add the JDK's name for it"
#endif
}

std::string RuntimeLayout::releaseVersion(std::istream& release) {
    std::vector<char> buffer(kMaxReleaseLineLength + 1);
    // A read error makes a file without a version; anything else its buffer
    // throws (memory running out) is the reader's failure.
    release.exceptions(std::ios_base::badbit);
    try {
        return releaseVersionOf(release, buffer);
    } catch (const std::ios_base::failure&) {
        return std::string();
    }
}

std::string RuntimeLayout::releaseVersionOf(std::istream& release, std::vector<char>& buffer) {
    static const std::string kKey = "JAVA_VERSION=";
    for (int lines = 0; lines < kMaxReleaseLines; ++lines) {
        // At most the bound: a longer line fails the stream, and so does a
        // read error; neither is read past.
        release.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (release.fail()) return std::string();
        std::size_t length = static_cast<std::size_t>(release.gcount());
        if (!release.eof() && length > 0) --length;  // the line feed
        std::string line(buffer.data(), length);
        if (lines == 0 && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
            line.erase(0, kByteOrderMark.size());
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        std::string version = line.substr(kKey.size());
        if (version.size() >= 2 && version.front() == '"' && version.back() == '"') {
            version = version.substr(1, version.size() - 2);
        }
        return version;
    }
    return std::string();
}

}  // namespace launcher
