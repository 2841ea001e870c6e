/*
 * Finds the runtime behind the first java program on the PATH and offers its home as a JVM
 * candidate. addCandidates() splits the list, resolves the links of the first regular file named
 * java and climbs from there to the home. The search ends at that file whether or not it yields a
 * candidate. m_java keeps what was found, so description() says more after the search than before
 * it.
 */
#include "jvm/PathJavaSource.h"

#include <optional>

#include "jvm/JVMRecord.h"
#include "jvm/JavaHomeProbe.h"
#include "platform/Platform.h"

namespace launcher {

namespace {

// The path without its last component; empty when it has none.
std::string parentOf(const std::string& path, char separator) {
    // A separator at index 0 counts as no parent: "/bin" gives an empty string, not "/".
    const std::string::size_type last = path.rfind(separator);
    return last == std::string::npos || last == 0 ? std::string() : path.substr(0, last);
}

std::string lastComponentOf(const std::string& path, char separator) {
    const std::string::size_type last = path.rfind(separator);
    return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace

std::string PathJavaSource::description() const {
    return std::string("the java on ") + kVariable + (m_java.empty() ? std::string() : " (" + m_java + ")");
}

void PathJavaSource::addCandidates(JVMRecordList& candidates) {
    const std::optional<std::string> value = m_platform.environmentVariable(kVariable);
    if (!value) return;
    const char separator = m_platform.pathSeparator();
    const char listSeparator = m_platform.pathListSeparator();
    std::string folder;
    // The added list separator closes the last element too, so no second copy of the body is
    // needed after the loop.
    for (const char c : *value + listSeparator) {
        if (c != listSeparator) {
            folder += c;
            continue;
        }
        // An empty element would mean the current folder: never a place to
        // take a runtime from.
        const std::string java = folder.empty() ? std::string() : folder + separator + "java";
        // Cleared before the continue below, or the next element would be appended to this one.
        folder.clear();
        if (java.empty() || !m_platform.isRegularFile(java)) continue;

        const std::string real = m_platform.realPath(java);
        // Set before the checks and before description() is used for the candidate, whose source
        // text then names the program and its target.
        m_java = real.empty() || real == java ? java : java + " -> " + real;
        const std::string bin = parentOf(real, separator);
        // For /opt/tools/java the folder is "tools", so it is skipped, and later PATH elements are
        // not tried.
        if (real.empty() || lastComponentOf(bin, separator) != "bin") {
            skip(java, "not a program in a bin folder of a Java home");
            return;
        }
        std::string home = parentOf(bin, separator);
        const std::string jdk = parentOf(home, separator);
        // /opt/jdk8/jre/bin/java gives the home /opt/jdk8/jre, which moves up to /opt/jdk8 if a
        // release file is there and otherwise stays.
        if (lastComponentOf(home, separator) == "jre" && !jdk.empty() &&
            fileExists(m_platform, jdk + separator + "release")) {
            home = jdk;
        }
        candidates.push_back(m_homes.candidate(home, "", "", description()));
        return;
    }
}

}  // namespace launcher
