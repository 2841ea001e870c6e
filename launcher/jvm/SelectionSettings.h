#ifndef CASHVIGIL_LAUNCHER_JVM_SELECTIONSETTINGS_H
#define CASHVIGIL_LAUNCHER_JVM_SELECTIONSETTINGS_H

#include <string>

namespace launcher {

// What JVM selection reads of the configuration: the configured library path
// and Java home, the bundle and JVM kind wishes (already lower-cased and
// normalised by the configuration), the version limits, and whether the
// sources of today rank together with the registry's JavaSoft keys.
struct SelectionSettings {
    std::string m_customJvmPath;
    std::string m_customJavaHomePath;
    std::string m_customBinJvmDir;   // "", "prefer_client", ..., "require_server"
    std::string m_customJavaBundle;  // "", "prefer_jre", ..., "require_sdk"
    std::string m_minJavaVersion;    // empty: no lower limit
    std::string m_maxJavaVersion;    // empty: no upper limit
    bool m_rankAllSources = false;

    bool isJavaBundlePreferred() const { return isPreferWish(m_customJavaBundle, "jre", "sdk"); }
    bool isJavaBundleRequired() const { return isRequireWish(m_customJavaBundle, "jre", "sdk"); }
    bool isBinJvmDirRequired() const { return isRequireWish(m_customBinJvmDir, "client", "server"); }

    // The version window; both true when their limit is empty. Both limits
    // are inclusive and compare the comparable forms of the versions (no rank
    // suffixes) as text.
    // A pre-release counts as below its release (see JVMRecord).
    bool isVersionAtMostMax(const std::string& version, bool preRelease = false) const {
        return versionAtMost(version, m_maxJavaVersion, preRelease);
    }
    bool isVersionAtLeastMin(const std::string& version, bool preRelease = false) const {
        return versionAtLeast(version, m_minJavaVersion, preRelease);
    }

    // The same tests for any limit; they end the process with their own
    // messages when a version cannot be compared.
    static bool versionAtMost(const std::string& version, const std::string& maxVersion, bool preRelease = false);
    static bool versionAtLeast(const std::string& version, const std::string& minVersion, bool preRelease = false);

    // "prefer_<a>" or "prefer_<b>"; "require_<a>" or "require_<b>".
    static bool isPreferWish(const std::string& wish, const char* a, const char* b);
    static bool isRequireWish(const std::string& wish, const char* a, const char* b);
};

}  // namespace launcher

#endif
