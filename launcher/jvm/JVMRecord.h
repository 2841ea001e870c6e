#ifndef CASHVIGIL_LAUNCHER_JVM_JVMRECORD_H
#define CASHVIGIL_LAUNCHER_JVM_JVMRECORD_H

#include <string>
#include <vector>

namespace launcher {

class Platform;

// One JVM candidate: where its library is, which installation it belongs to,
// its version, and how well it matches the configured wishes. Selection ranks
// candidates by m_comparableVersion alone, compared as plain text.
class JVMRecord {
public:
    // The normalised form of a version text: four components, each padded on
    // the left with '0' to at least three characters and followed by '.'
    // ("1.6.0_16" gives "001.006.000.016."). Uses no field of the record.
    static std::string getComparableVersion(const std::string& version);

    // Whether getComparableVersion can take the text: it fits the working
    // buffer of 99 characters.
    static bool isComparable(const std::string& version);

    // The comparable form of a version that may be a pre-release: that of
    // the version, with its last '.' turned into '-' for a pre-release, so
    // that "25-ea" ranks below 25 and above every 24.x.
    static std::string getComparableVersion(const std::string& version, bool preRelease);

    // The comparable form of this record's version (m_version, m_preRelease).
    std::string versionKey() const { return getComparableVersion(m_version, !m_preRelease.empty()); }

    // Append "B<rank>." for the bundle wish / "D<rank>." for the JVM kind
    // wish; a "require_" wish the record does not meet clears m_acceptable.
    void adjustComparableVersionForBundle(const std::string& bundleWish);
    void adjustComparableVersionForBinJvmDir(const std::string& binJvmDirWish);

    // The folder holding the JVM kind folders, derived from the home and the
    // bundle on first use and kept from then on (a source that knows the
    // folder sets m_jrePath itself).
    const std::string& getJrePath(Platform& platform);

    // JRE path + kind + separator + the platform's JVM library name.
    std::string getJvmDllPath(Platform& platform, const std::string& binJvmDir);
    bool jvmDllExists(Platform& platform, const std::string& binJvmDir);

    // A new record with the same home, bundle and version (and source);
    // every other field has its default.
    JVMRecord clone() const;

    // One line for the debug file, without a line end.
    std::string toDebugString() const;

    std::string m_javaBundle;         // "jre" or "sdk"
    std::string m_binJvmDir;          // "client" or "server"
    std::string m_version;            // as found, e.g. "1.6.0_16"; of a release file its numbers only
    std::string m_preRelease;         // a release file's pre-release part ("-ea"), else empty
    std::string m_comparableVersion;  // normalised version + rank suffixes
    std::string m_jvmPath;            // the JVM library to load
    std::string m_javaHomePath;
    std::string m_jrePath;            // ends with the path separator
    bool m_acceptable = true;
    // Where discovery found the record, for the selection report; not part
    // of the debug text.
    std::string m_source;
    // Whether the record comes from a source added to the registry's
    // JavaSoft keys of Java 8 and earlier (the sources of today, the JVM
    // root): selection then checks that its JVM library can be loaded
    // before ranking it (whyNotLoadable), and passes over a record whose
    // version cannot be compared. The width read: 0 when unknown or not
    // read.
    bool m_checkLibraryWidth = false;
    unsigned m_libraryWidth = 0;

    // Why the JVM library at that path cannot be loaded by this launcher,
    // read without loading it: no regular file (a folder, a FIFO, a broken
    // link), a library of the other width, or one for another processor of
    // the same width. Empty when nothing speaks against it.
    static std::string whyNotLoadable(Platform& platform, const std::string& path);
    // How whyNotLoadable's answer begins for what is no file at all.
    static inline const std::string kNotARegularFile = "not a regular file";

    // Whether selection found the record's JVM library unloadable, and why
    // (whyNotLoadable); empty when not read or nothing speaks against it.
    std::string m_libraryProblem;

    // True when the library's width is known and not the launcher's.
    bool isOfOtherWidth() const { return isOtherWidth(m_libraryWidth); }
    static bool isOtherWidth(unsigned width) { return width != 0 && width != kLauncherWidth; }

    // The width in bits of this launcher's code, the one width of JVM library
    // it can load.
    static constexpr unsigned kLauncherWidth = sizeof(void*) * 8;
};

// Candidates in selection order; the front-most of equal keys wins.
using JVMRecordList = std::vector<JVMRecord>;

// The launcher's existence test: a directory search for the path finds at
// least one entry. Files and folders both count; wildcards are honoured.
bool fileExists(Platform& platform, const std::string& path);

}  // namespace launcher

#endif
