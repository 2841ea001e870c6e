// The sources of JVM discovery, the layouts of Java homes, and how selection
// consults the sources: against the in-memory platform, Windows-like and
// POSIX-like.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "jvm/InstallerRegistrySource.h"
#include "jvm/JVMLocator.h"
#include "jvm/JavaHomeProbe.h"
#include "jvm/JavaHomeVariableSource.h"
#include "jvm/JvmRootSource.h"
#include "jvm/RuntimeLayout.h"
#include "jvm/SelectionReport.h"
#include "jvm/WindowsRegistry.h"
#include "jvm/testing/ExitDetail.h"
#include "platform/PlatformWrapper.h"
#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

using OS = Platform::OperatingSystem;
// The registry views the tests read. A 32-bit and a 64-bit program can see different content below
// the same key path, so a source is told which view to open, and collect() takes this one unless a
// test names the other.
constexpr Platform::RegistryView kOwn = Platform::RegistryView::OwnWidth;
constexpr Platform::RegistryView kOther = Platform::RegistryView::OtherWidth;
// The processor's folder name inside a Java 8 runtime on POSIX, as in lib/<name>/server/libjvm.so.
// Expected paths are built from it rather than spelled out, so that the tests hold on whichever
// processor they are built for.
const std::string kArch = RuntimeLayout::jdkArchitectureName();

// The text of a release file. JAVA_VERSION stands on the second line, so a reader that looked at
// the first line alone would find no version, and its value is quoted: release("17") ends in
// JAVA_VERSION="17" and a newline.
std::string release(const std::string& version) { return "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"" + version + "\"\n"; }

// A Java 9+ home on the Windows-like fake: bin\server\jvm.dll, a release
// file, and javac.exe for a JDK.
void modernHome(FakePlatform& platform, const std::string& home, const std::string& version, bool jdk) {
    platform.addFile(home + "\\bin\\server\\jvm.dll");
    // An empty version writes no release file at all. Tests use this to make a source fall back on
    // the version in its registry key name.
    if (!version.empty()) platform.addFile(home + "\\release", release(version));
    // Nothing but this file tells a JDK from a JRE when the source leaves the bundle open: with it
    // the candidate becomes "sdk", without it "jre".
    if (jdk) platform.addFile(home + "\\bin\\javac.exe");
}

// "<home> <bundle> <version> <kinds folder>" of each candidate.
std::vector<std::string> describe(const JVMRecordList& list) {
    // Flattens the records so that a whole list, its order included, is compared in one
    // expectation. An unknown version leaves two blanks in a row, as in "C:\nothing jre
    // C:\nothing\bin\".
    std::vector<std::string> result;
    for (const JVMRecord& record : list) {
        result.push_back(record.m_javaHomePath + " " + record.m_javaBundle + " " + record.m_version + " " +
                         record.m_jrePath);
    }
    return result;
}

// ---- Layouts -------------------------------------------------------------------

TEST(RuntimeLayoutTest, KindsFoldersLibraryAndJavacPerSystem) {
    // A new FakePlatform behaves like Windows; a test that wants POSIX sets that before it builds
    // a layout or a source on the platform.
    FakePlatform windows;
    const RuntimeLayout onWindows(windows);
    EXPECT_EQ(onWindows.jvmLibraryName(), "jvm.dll");
    // The order counts, not just the content: the probe takes the first of these folders that
    // holds a JVM library, and falls back on the first one when none does.
    EXPECT_EQ(onWindows.kindsFolders("C:\\J"), (std::vector<std::string>{"C:\\J\\bin\\", "C:\\J\\jre\\bin\\"}));
    EXPECT_EQ(onWindows.javacPath("C:\\J"), "C:\\J\\bin\\javac.exe");
    EXPECT_EQ(onWindows.releasePath("C:\\J"), "C:\\J\\release");
    // The last argument says whether the home is a JDK. No folder was added to this platform, so
    // on Windows the answer follows from that flag alone and not from what the disk holds.
    EXPECT_EQ(onWindows.registryKindsFolder(windows, "C:\\J", false), "C:\\J\\bin\\");
    EXPECT_EQ(onWindows.registryKindsFolder(windows, "C:\\J", true), "C:\\J\\jre\\bin\\");

    FakePlatform posix;
    posix.setOperatingSystem(OS::Posix);
    // The two JDK shapes that registryKindsFolder has to tell apart on POSIX: one with a jre
    // folder, as Java 8 has, and one with lib alone.
    posix.addFolder("/jdk8/jre");
    posix.addFolder("/jdk17/lib");
    const RuntimeLayout onPosix(posix);
    EXPECT_EQ(onPosix.jvmLibraryName(), "libjvm.so");
    // Three layouts in the order they are tried: Java 9 and later, a Java 8 JDK, a Java 8 JRE. The
    // plain lib/ folder is first, so it is also the answer for a home without any library.
    EXPECT_EQ(onPosix.kindsFolders("/j"),
              (std::vector<std::string>{"/j/lib/", "/j/jre/lib/" + kArch + "/", "/j/lib/" + kArch + "/"}));
    EXPECT_EQ(onPosix.javacPath("/j"), "/j/bin/javac");
    // A JDK's kinds are below jre/ when it has one; a JRE's in lib/.
    EXPECT_EQ(onPosix.registryKindsFolder(posix, "/jdk8", true), "/jdk8/jre/lib/" + kArch + "/");
    EXPECT_EQ(onPosix.registryKindsFolder(posix, "/jdk17", true), "/jdk17/lib/");
    // The same home asked about as a JRE gives lib/, although its jre folder exists: that folder
    // is looked for when the home is said to be a JDK.
    EXPECT_EQ(onPosix.registryKindsFolder(posix, "/jdk8", false), "/jdk8/lib/");
#if defined(__x86_64__) || defined(_M_X64)
    // Elsewhere in these tests the name is compared with itself, so a wrong one would go
    // unnoticed; here it is pinned to the spelling Java 8 uses on x86-64.
    EXPECT_EQ(kArch, "amd64");
#endif
}

TEST(RuntimeLayoutTest, ReleaseVersion) {
    // Text of a release file, and the version read from it. A key counts when it starts its line
    // and matches in full, so the leading blank and JAVA_RUNTIME_VERSION both give nothing. A
    // carriage return before the newline must not end up in the version.
    const std::map<std::string, std::string> cases = {
        {"JAVA_VERSION=\"17.0.9\"\n", "17.0.9"},
        {"IMPLEMENTOR=\"Eclipse Adoptium\"\r\nJAVA_VERSION=\"1.8.0_401\"\r\nOS_NAME=\"Windows\"\r\n", "1.8.0_401"},
        {"JAVA_VERSION=21", "21"},
        {"JAVA_VERSION=\"\"\n", ""},
        {"JAVA_VERSION=\"17\n", "\"17"},  // one quote only: taken as written
        {"JAVA_RUNTIME_VERSION=\"17.0.9+9\"\n", ""},
        {" JAVA_VERSION=\"17\"\n", ""},
        {"", ""},
    };
    for (const auto& [text, version] : cases) {
        std::istringstream stream(text);
        EXPECT_EQ(RuntimeLayout::releaseVersion(stream), version) << text;
    }
    // A file that goes on and on is not read to its end.
    std::string endless;
    // 1000 lines of 4 bytes put the version 4000 bytes into the file. The empty result below shows
    // that the reader has given up before it gets there, although the line itself is well formed.
    for (int i = 0; i < 1000; ++i) endless += "X=1\n";
    std::istringstream stream(endless + "JAVA_VERSION=\"9\"\n");
    EXPECT_EQ(RuntimeLayout::releaseVersion(stream), "");
}

// Editors on Windows begin a UTF-8 file with a byte-order mark; it is no
// part of the first key.
TEST(RuntimeLayoutTest, ReleaseVersionAfterAByteOrderMark) {
    // The three bytes of the UTF-8 mark. Left in place they would be glued to the first key, which
    // would then no longer equal JAVA_VERSION, and a home with a good release file would seem to
    // have no version.
    const std::string bom = "\xEF\xBB\xBF";
    const std::map<std::string, std::string> cases = {
        {bom + "JAVA_VERSION=\"17.0.9\"\n", "17.0.9"},
        {bom + "IMPLEMENTOR=\"x\"\r\nJAVA_VERSION=\"21\"\r\n", "21"},
        {"X=1\n" + bom + "JAVA_VERSION=\"21\"\n", ""},  // only at the start of the file
    };
    for (const auto& [text, version] : cases) {
        std::istringstream stream(text);
        EXPECT_EQ(RuntimeLayout::releaseVersion(stream), version) << text;
    }
}

// A stream of one endless line (a release file cut to 256 MB of zeros, say)
// that counts what it gives out.
class EndlessLine final : public std::streambuf {
public:
    // The buffer is one chunk of 64 KB, filled once and handed out again and again, so a stream of
    // many megabytes costs no more memory than that. It holds no newline, hence the line never
    // ends.
    explicit EndlessLine(std::size_t size) : m_left(size), m_chunk(65536, 'x') {}
    std::size_t given() const { return m_given; }

protected:
    // The stream calls this when it has used up the characters it was given. Each call offers the
    // chunk afresh and adds its size to m_given, so the count is of characters handed over, which
    // may be more than the reader consumed.
    int_type underflow() override {
        // Reporting the end here also keeps a chunk of size zero from being offered further down,
        // where the first character is returned as if there were one.
        if (m_left == 0) return traits_type::eof();
        const std::size_t size = std::min(m_left, m_chunk.size());
        m_left -= size;
        m_given += size;
        // Begin, current position and end of the readable area. Setting the current position back
        // to the start makes the same characters readable again; the last chunk may be shorter, so
        // the end follows size and not the chunk's length.
        setg(&m_chunk[0], &m_chunk[0], &m_chunk[0] + size);
        // The contract of underflow is to return the current character without consuming it. Going
        // through to_int_type keeps a character from being mistaken for the end-of-file value.
        return traits_type::to_int_type(m_chunk[0]);
    }

private:
    std::size_t m_left;
    std::size_t m_given = 0;
    std::string m_chunk;
};

TEST(RuntimeLayoutTest, ReleaseFileIsReadOnlyToItsBound) {
    // 64 MB, which is 1024 chunks of 65536 characters. A reader that fetches a whole line before
    // it checks any limit would take them all and would fail the bound below.
    EndlessLine endless(64u << 20);
    std::istream stream(&endless);
    EXPECT_EQ(RuntimeLayout::releaseVersion(stream), "");
    // Characters are given out in chunks of 65536, so staying under 1 MB (1048576) means at most
    // 15 chunks were asked for. The bound is loose on purpose of the buffering: it proves a limit,
    // not its exact value.
    EXPECT_LT(endless.given(), 1u << 20);
}

// ---- Homes -----------------------------------------------------------------------

// Counts the opens of each file.
class OpenCounter : public PlatformWrapper {
public:
    using PlatformWrapper::PlatformWrapper;
    // Counts before it forwards, so an attempt to open a file that does not exist is counted too.
    // The call then goes on to the wrapped platform, and the code under test gets the stream it
    // would get without the counter.
    std::unique_ptr<std::istream> openTextFile(const std::string& path) override {
        ++m_opens[path];
        return PlatformWrapper::openTextFile(path);
    }
    // Keyed by the path exactly as asked for: two spellings of one file would show up as two
    // entries. Tests compare the whole map, so an unexpected open of another file fails them as
    // well.
    std::map<std::string, int> m_opens;
};

TEST(JavaHomeProbeTest, FindsTheLayoutOfEachKindOfHome) {
    struct Case {
        OS system;
        std::vector<std::string> files;  // below the home
        std::string kindsFolder;         // expected, below the home
        bool hasLibrary;
    };
    const Case cases[] = {
        {OS::Windows, {"bin\\server\\jvm.dll"}, "\\bin\\", true},                  // 9+, or a JRE
        {OS::Windows, {"jre\\bin\\client\\jvm.dll"}, "\\jre\\bin\\", true},        // JDK 8
        {OS::Windows, {"bin\\java.exe"}, "\\bin\\", false},                        // no JVM
        {OS::Posix, {"lib/server/libjvm.so"}, "/lib/", true},                      // 9+
        {OS::Posix, {"jre/lib/" + kArch + "/server/libjvm.so"}, "/jre/lib/" + kArch + "/", true},  // JDK 8
        {OS::Posix, {"lib/" + kArch + "/server/libjvm.so"}, "/lib/" + kArch + "/", true},          // JRE 8
        {OS::Posix, {"lib/" + kArch + "/client/libjvm.so"}, "/lib/" + kArch + "/", true},
        {OS::Posix, {"lib/libjava.so"}, "/lib/", false},
    };
    for (const Case& c : cases) {
        // A fresh platform and probe for each case. The probe remembers the homes it has inspected
        // and most cases use the same home path, so a shared one would answer with the facts of an
        // earlier case.
        FakePlatform platform;
        platform.setOperatingSystem(c.system);
        const std::string home = c.system == OS::Windows ? "C:\\Home" : "/home";
        for (const std::string& file : c.files) platform.addFile(home + platform.pathSeparator() + file);
        JavaHomeProbe probe(platform);
        const JavaHomeFacts& facts = probe.inspect(home);
        EXPECT_EQ(facts.kindsFolder, home + c.kindsFolder) << c.files[0];
        EXPECT_EQ(facts.hasJvmLibrary, c.hasLibrary) << c.files[0];
    }
}

TEST(JavaHomeProbeTest, ReadsEachHomeOnce) {
    FakePlatform platform;
    modernHome(platform, "C:\\jdk17", "17.0.9", true);
    // The counter sits between the probe and the platform; the files are added to the platform
    // underneath and are visible through it.
    OpenCounter counter(platform);
    JavaHomeProbe probe(counter);
    // An empty bundle leaves the choice to the probe, which finds javac and says "sdk". The second
    // call names "jre", and that stands in spite of javac: what a source knows of the bundle goes
    // before what the disk suggests.
    const JVMRecord first = probe.candidate("C:\\jdk17", "", "17", "a");
    const JVMRecord second = probe.candidate("C:\\jdk17", "jre", "", "b");
    // Two candidates, one open. What was read is kept per home, while bundle and source belong to
    // each candidate and differ between the two.
    EXPECT_EQ(counter.m_opens, (std::map<std::string, int>{{"C:\\jdk17\\release", 1}}));
    EXPECT_EQ(probe.homesInspected(), 1u);
    // The release file's version wins over the one the source offers.
    EXPECT_EQ(describe({first, second}), (std::vector<std::string>{"C:\\jdk17 sdk 17.0.9 C:\\jdk17\\bin\\",
                                                                   "C:\\jdk17 jre 17.0.9 C:\\jdk17\\bin\\"}));
    EXPECT_EQ(first.m_source, "a");
}

// The version of a release file ranks by its numbers; a pre-release ranks
// below its release and above every earlier version; a build number is no
// part of the version.
TEST(JavaHomeProbeTest, VersionOfAReleaseFile) {
    struct Case {
        const char* written;
        const char* version;
        const char* preRelease;
        const char* key;
    };
    // How a written version is taken apart. For "26-ea+5" the build number after "+" is dropped,
    // "-ea" becomes the pre-release part and "26" the version. The key pads each of four numbers
    // to three digits, so that comparing text compares numbers, and ends in "-" for a pre-release
    // and "." for a release.
    const Case cases[] = {
        {"21", "21", "", "021.000.000.000."},
        {"1.8.0_401", "1.8.0_401", "", "001.008.000.401."},
        {"11.0.2+9", "11.0.2", "", "011.000.002.000."},
        {"25-ea", "25", "-ea", "025.000.000.000-"},
        {"17-internal", "17", "-internal", "017.000.000.000-"},
        {"26-ea+5", "26", "-ea", "026.000.000.000-"},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        // The home has a release file and no JVM library. A candidate is made all the same, since
        // the version does not depend on finding a library.
        platform.addFile("C:\\j\\release", release(c.written));
        JavaHomeProbe probe(platform);
        const JVMRecord record = probe.candidate("C:\\j", "sdk", "", "test");
        EXPECT_EQ(record.m_version, c.version) << c.written;
        EXPECT_EQ(record.m_preRelease, c.preRelease) << c.written;
        EXPECT_EQ(record.versionKey(), c.key) << c.written;
    }
    // Keys compare as plain text. 24.0.2 loses to 25-ea at the third digit, 024 against 025. 25-ea
    // and 25 agree up to the last character, where "-" comes before "." in ASCII, so the
    // pre-release sorts just below its release and nothing fits between them.
    EXPECT_LT(JVMRecord::getComparableVersion("24.0.2"), "025.000.000.000-");
    EXPECT_LT(std::string("025.000.000.000-"), JVMRecord::getComparableVersion("25"));
}

TEST(JavaHomeProbeTest, VersionFromKeyName) {
    const std::map<std::string, std::string> cases = {
        {"17", "17"}, {"17.0.9", "17.0.9"}, {"17.0.9+9", "17.0.9"}, {"21.0.1.12", "21.0.1.12"},
        {"zulu-17", ""}, {"", ""}, {"1.8.0_401", "1.8.0_401"},
    };
    for (const auto& [name, version] : cases) EXPECT_EQ(JavaHomeProbe::versionFromKeyName(name), version) << name;
}

// ---- Registry keys of today ------------------------------------------------------

JVMRecordList collect(FakePlatform& platform, const InstallerKey& key, Platform::RegistryView view = kOwn) {
    // Runs one source over one key. The probe is new for each call, so files and keys that a test
    // adds between two calls are seen by the second.
    JavaHomeProbe probe(platform);
    InstallerRegistrySource source(platform, probe, key, view);
    JVMRecordList list;
    source.addCandidates(list);
    return list;
}

const InstallerKey& keyOf(const std::string& path) {
    // Looks the key up in the table that discovery itself uses, so the tests run with its real
    // value names and key depth. A path that is no longer in the table throws, which fails the
    // test that asked for it rather than testing some other key.
    for (const InstallerKey& key : installerKeys()) {
        if (path == key.path) return key;
    }
    throw std::logic_error("no such key: " + path);
}

TEST(InstallerRegistrySourceTest, JavaSoftKeysOfToday) {
    FakePlatform platform;
    const std::string jdk = "SOFTWARE\\JavaSoft\\JDK";
    modernHome(platform, "C:\\Java\\jdk-17", "17.0.9", true);
    platform.setRegistryString(jdk + "\\17", "JavaHome", "C:\\Java\\jdk-17\\");
    // No release file: the key name up to its "+" is the version.
    modernHome(platform, "C:\\Java\\jdk-21", "", true);
    platform.setRegistryString(jdk + "\\21.0.1+12", "JavaHome", "C:\\Java\\jdk-21");
    platform.addRegistryKey(jdk + "\\22");  // no JavaHome: skipped
    platform.setRegistryString(jdk + "\\23", "JavaHome", "");
    platform.setRegistryString(jdk + "\\24\\deeper", "JavaHome", "C:\\deeper");  // one level only
    // A home longer than the 259 characters of the Java 8 records.
    const std::string longHome = "C:\\" + std::string(300, 'l');
    // 303 characters in all. The home has to come through uncut, since a shortened path would name
    // another folder or none.
    modernHome(platform, longHome, "17.0.1", true);
    platform.setRegistryString(jdk + "\\17.0.1", "JavaHome", longHome);

    // Three of the six keys survive. They come in the order in which they were set, not sorted by
    // name or version: 17.0.1 is last. Ranking by version is the business of selection and not of
    // the source.
    const JVMRecordList list = collect(platform, keyOf(jdk));
    EXPECT_EQ(describe(list), (std::vector<std::string>{
                                  "C:\\Java\\jdk-17 sdk 17.0.9 C:\\Java\\jdk-17\\bin\\",
                                  "C:\\Java\\jdk-21 sdk 21.0.1 C:\\Java\\jdk-21\\bin\\",
                                  longHome + " sdk 17.0.1 " + longHome + "\\bin\\",
                              }));
    EXPECT_EQ(list[0].m_source, "registry HKLM\\SOFTWARE\\JavaSoft\\JDK");

    // The key for JREs fixes the bundle as "jre". It is read on its own here, so the JDKs set
    // above do not appear in the result.
    modernHome(platform, "C:\\Java\\jre-9", "9.0.4", false);
    platform.setRegistryString("SOFTWARE\\JavaSoft\\JRE\\9", "JavaHome", "C:\\Java\\jre-9");
    EXPECT_EQ(describe(collect(platform, keyOf("SOFTWARE\\JavaSoft\\JRE"))),
              std::vector<std::string>{"C:\\Java\\jre-9 jre 9.0.4 C:\\Java\\jre-9\\bin\\"});
}

TEST(InstallerRegistrySourceTest, VendorKeys) {
    FakePlatform platform;
    // Adoptium's installers: <version>\<jvm>\MSI, value Path, with a trailing backslash.
    const std::string temurin = "C:\\Program Files\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot";
    modernHome(platform, temurin, "17.0.9", true);
    platform.setRegistryString("SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path", temurin + "\\");
    // A second value beside Path in the same key. It must not lead to a second candidate: one key
    // gives one home.
    platform.setRegistryString("SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Main", "1");
    const std::string openj9 = "C:\\Program Files\\Semeru\\jdk-11";
    modernHome(platform, openj9, "", true);
    platform.setRegistryString("SOFTWARE\\Eclipse Adoptium\\JDK\\11.0.21.9\\openj9\\MSI", "Path", openj9);
    platform.addRegistryKey("SOFTWARE\\Eclipse Adoptium\\JDK\\8.0.1\\hotspot");  // no MSI key
    EXPECT_EQ(describe(collect(platform, keyOf("SOFTWARE\\Eclipse Adoptium\\JDK"))),
              (std::vector<std::string>{temurin + " sdk 17.0.9 " + temurin + "\\bin\\",
                                        openj9 + " sdk 11.0.21.9 " + openj9 + "\\bin\\"}));

    // The same key depth and value name as above under another path, so this checks the entry in
    // the key table more than the code that reads it.
    const std::string microsoft = "C:\\Program Files\\Microsoft\\jdk-21.0.1.12-hotspot";
    modernHome(platform, microsoft, "21.0.1", true);
    platform.setRegistryString("SOFTWARE\\Microsoft\\JDK\\21.0.1.12\\hotspot\\MSI", "Path", microsoft + "\\");
    EXPECT_EQ(describe(collect(platform, keyOf("SOFTWARE\\Microsoft\\JDK"))),
              std::vector<std::string>{microsoft + " sdk 21.0.1 " + microsoft + "\\bin\\"});

    // Azul's and BellSoft's: InstallationPath; javac tells a JDK from a JRE,
    // and a key name that is no version gives none.
    const std::string zuluJre = "C:\\Program Files\\Zulu\\zulu-17-jre";
    modernHome(platform, zuluJre, "17.0.9", false);
    platform.setRegistryString("SOFTWARE\\Azul Systems\\Zulu\\zulu-17-jre", "InstallationPath", zuluJre + "\\");
    const std::string zuluJdk = "C:\\Program Files\\Zulu\\zulu-8";
    platform.addFile(zuluJdk + "\\jre\\bin\\server\\jvm.dll");
    platform.addFile(zuluJdk + "\\bin\\javac.exe");
    platform.setRegistryString("SOFTWARE\\Azul Systems\\Zulu\\zulu-8", "InstallationPath", zuluJdk);
    EXPECT_EQ(describe(collect(platform, keyOf("SOFTWARE\\Azul Systems\\Zulu"))),
              (std::vector<std::string>{zuluJre + " jre 17.0.9 " + zuluJre + "\\bin\\",
                                        zuluJdk + " sdk  " + zuluJdk + "\\jre\\bin\\"}));
    const std::string liberica = "C:\\Program Files\\BellSoft\\LibericaJDK-17";
    modernHome(platform, liberica, "17.0.9", true);
    platform.setRegistryString("SOFTWARE\\BellSoft\\Liberica\\LibericaJDK-17", "InstallationPath", liberica);
    EXPECT_EQ(describe(collect(platform, keyOf("SOFTWARE\\BellSoft\\Liberica"))),
              std::vector<std::string>{liberica + " sdk 17.0.9 " + liberica + "\\bin\\"});
}

TEST(InstallerRegistrySourceTest, EachViewIsReadOnItsOwn) {
    FakePlatform platform;
    modernHome(platform, "C:\\own", "17", true);
    modernHome(platform, "C:\\other", "21", true);
    // One key in each view under the same parent. Reading the wrong view, or both, would show as
    // the other home or as two homes in the lists below.
    platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\own");
    platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome", "C:\\other", kOther);
    const InstallerKey& jdk = keyOf("SOFTWARE\\JavaSoft\\JDK");
    EXPECT_EQ(describe(collect(platform, jdk, kOwn)), std::vector<std::string>{"C:\\own sdk 17 C:\\own\\bin\\"});
    const JVMRecordList other = collect(platform, jdk, kOther);
    EXPECT_EQ(describe(other), std::vector<std::string>{"C:\\other sdk 21 C:\\other\\bin\\"});
    // The view is named in the source's text when it is not the launcher's own. Without that, the
    // selection report would show two sources with the same name and different results.
    EXPECT_EQ(other[0].m_source, "registry HKLM\\SOFTWARE\\JavaSoft\\JDK (the other width's view)");
}

TEST(InstallerRegistrySourceTest, HomesWithoutTrailingSeparators) {
    FakePlatform windows;
    // However many separators end the path, they all go, and on Windows a forward slash counts as
    // one too. A root keeps its separator: "C:" without it means the current folder of that drive,
    // and "/" would become an empty path.
    EXPECT_EQ(withoutTrailingSeparators(windows, "C:\\Java\\jdk\\\\"), "C:\\Java\\jdk");
    EXPECT_EQ(withoutTrailingSeparators(windows, "C:\\Java\\jdk/"), "C:\\Java\\jdk");
    EXPECT_EQ(withoutTrailingSeparators(windows, "C:\\"), "C:\\");
    EXPECT_EQ(withoutTrailingSeparators(windows, "\\"), "\\");
    FakePlatform posix;
    posix.setOperatingSystem(OS::Posix);
    EXPECT_EQ(withoutTrailingSeparators(posix, "/opt/jdk//"), "/opt/jdk");
    EXPECT_EQ(withoutTrailingSeparators(posix, "/"), "/");
}

// ---- JAVA_HOME ---------------------------------------------------------------------

TEST(JavaHomeVariableSourceTest, OneCandidateWhenSet) {
    struct Case {
        OS system;
        const char* value;  // null: not set
        std::vector<std::string> expected;
    };
    // An unset variable and an empty one come to the same: no candidate. For the rest the source
    // does not name the bundle, so javac decides: C:\jdk17 has it and is "sdk", both Java 8 homes
    // lack it and are "jre".
    const Case cases[] = {
        {OS::Windows, nullptr, {}},
        {OS::Windows, "", {}},
        {OS::Windows, "C:\\jdk17\\", {"C:\\jdk17 sdk 17.0.9 C:\\jdk17\\bin\\"}},
        {OS::Windows, "C:\\jre8", {"C:\\jre8 jre 1.8.0_401 C:\\jre8\\bin\\"}},
        // A folder without a runtime is a candidate all the same; ranking
        // drops it for want of a JVM library.
        {OS::Windows, "C:\\nothing", {"C:\\nothing jre  C:\\nothing\\bin\\"}},
        {OS::Posix, "/opt/jre8", {"/opt/jre8 jre 1.8.0_401 /opt/jre8/lib/" + kArch + "/"}},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.setOperatingSystem(c.system);
        // The homes of both systems are put on every platform; the value of the variable picks
        // one. A source that searched around instead of taking the named home would return more
        // than the expected single candidate.
        modernHome(platform, "C:\\jdk17", "17.0.9", true);
        platform.addFile("C:\\jre8\\bin\\client\\jvm.dll");
        platform.addFile("C:\\jre8\\release", release("1.8.0_401"));
        platform.addFile("/opt/jre8/lib/" + kArch + "/server/libjvm.so");
        platform.addFile("/opt/jre8/release", release("1.8.0_401"));
        if (c.value != nullptr) platform.setEnvironmentVariable("JAVA_HOME", c.value);
        JavaHomeProbe probe(platform);
        JavaHomeVariableSource source(platform, probe);
        JVMRecordList list;
        source.addCandidates(list);
        EXPECT_EQ(describe(list), c.expected) << (c.value ? c.value : "(unset)");
    }
}

// ---- The JVM root ------------------------------------------------------------------

TEST(JvmRootSourceTest, EveryLayoutUnderTheRoot) {
    FakePlatform platform;
    platform.setOperatingSystem(OS::Posix);
    const std::string root = "/usr/lib/jvm";
    // One home for each POSIX layout: lib/ for Java 17, jre/lib/<arch>/ for the Java 8 JDK and
    // lib/<arch>/ for the Java 8 JRE. The JDK and the JRE of 1.8.0_401 share a version but not a
    // bundle, so neither hides the other.
    platform.addFile(root + "/java-17-openjdk/release", release("17.0.15"));
    platform.addFile(root + "/java-17-openjdk/lib/server/libjvm.so");
    platform.addFile(root + "/java-17-openjdk/bin/javac");
    platform.addFile(root + "/jdk1.8.0_401/release", release("1.8.0_401"));
    platform.addFile(root + "/jdk1.8.0_401/jre/lib/" + kArch + "/server/libjvm.so");
    platform.addFile(root + "/jdk1.8.0_401/bin/javac");
    platform.addFile(root + "/jre1.8.0_401/release", release("1.8.0_401"));
    platform.addFile(root + "/jre1.8.0_401/lib/" + kArch + "/server/libjvm.so");
    // Two entries that must not become candidates: one is no folder, the other has no release file
    // to give a version.
    platform.addFile(root + "/a-file", "not a folder");
    platform.addFolder(root + "/no-release");

    JavaHomeProbe probe(platform);
    JvmRootSource source(platform, probe);
    EXPECT_EQ(source.description(), "folder /usr/lib/jvm");
    JVMRecordList list;
    source.addCandidates(list);
    EXPECT_EQ(describe(list), (std::vector<std::string>{
                                  root + "/java-17-openjdk sdk 17.0.15 " + root + "/java-17-openjdk/lib/",
                                  root + "/jdk1.8.0_401 sdk 1.8.0_401 " + root + "/jdk1.8.0_401/jre/lib/" + kArch + "/",
                                  root + "/jre1.8.0_401 jre 1.8.0_401 " + root + "/jre1.8.0_401/lib/" + kArch + "/",
                              }));
}

TEST(JvmRootSourceTest, RootFromTheEnvironment) {
    FakePlatform platform;
    platform.setOperatingSystem(OS::Posix);
    platform.addFile("/opt/runtimes/jre/release", release("11"));
    // A runtime in the default root, as a trap: once the variable names a root, the default one is
    // not read in addition.
    platform.addFile("/usr/lib/jvm/jdk/release", release("17"));
    // The trailing slash must not show up in the results, neither doubled in the home nor at the
    // end of the source's name.
    platform.setEnvironmentVariable("CASHVIGIL_JVM_ROOT", "/opt/runtimes/");
    JavaHomeProbe probe(platform);
    JvmRootSource source(platform, probe);
    JVMRecordList list;
    source.addCandidates(list);
    // Stops the test when the list has another size, since the lines below index its first
    // element.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_javaHomePath, "/opt/runtimes/jre");
    EXPECT_EQ(list[0].m_source, "folder /opt/runtimes");
}

// ---- Selection among the sources ---------------------------------------------------

class SourcesSelectionTest : public ::testing::Test {
protected:
    // A Java 8 JRE under the JavaSoft key of Java 8 and earlier.
    void legacyJre8() {
        m_platform.setRegistryString(std::string(WindowsRegistry::kJreKey) + "\\1.8.0_401", "JavaHome", "C:\\jre8");
        m_platform.addFile("C:\\jre8\\bin\\client\\jvm.dll");
        m_platform.addFile("C:\\jre8\\release", release("1.8.0_401"));
    }
    // A JDK 17 under the JavaSoft key of Java 9 and later.
    void jdk17() {
        modernHome(m_platform, "C:\\jdk-17", "17.0.9", true);
        m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17");
    }

    // Builds a new locator for each call from the settings and the platform as they are at that
    // moment. A test can therefore change either one and call this again, without results carried
    // over from the locator before.
    const JVMRecord& locate() { return JVMLocator(m_settings, m_platform).locateMostAppropriateJVM(); }
    std::string failureOfLocate() {
        // For a selection that has to fail: the launcher would end with a message, and the detail
        // text of that message is returned for the test to compare.
        return m_reporter.exitDetailOf([&] { locate(); });
    }

    // Declared before the reporter, which is constructed from it. Members are initialised in the
    // order they are declared, so swapping the two would hand the reporter a platform that does
    // not exist yet.
    FakePlatform m_platform;
    DetailReporter m_reporter{m_platform};
    SelectionSettings m_settings;
};

TEST_F(SourcesSelectionTest, OnlyAJavaSoftKeyOfToday) {
    jdk17();
    const JVMRecord& chosen = locate();
    EXPECT_EQ(chosen.m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll");
    EXPECT_EQ(chosen.m_javaHomePath, "C:\\jdk-17");
    EXPECT_EQ(chosen.m_version, "17.0.9");
    // The version key with the ranks of bundle and kind appended. 17.0.9 gives 017.000.009.000.
    // and a JDK with a server library adds B1.D1. here; the JRE in the POSIX Java 8 test below
    // gets B2 instead. The version stands first in the text and so decides before either.
    EXPECT_EQ(chosen.m_comparableVersion, "017.000.009.000.B1.D1.");
}

// A runtime of today with both JVM kinds (a 32-bit JDK 9 or 10): the server
// twin's library is in the kinds folder where it was found, not where the
// Java 8 records keep theirs (<home>\jre\bin\, missing in such a home).
TEST_F(SourcesSelectionTest, ServerTwinOfARuntimeOfTodayKeepsItsKindsFolder) {
    jdk17();
    m_platform.addFile("C:\\jdk-17\\bin\\client\\jvm.dll");
    for (const char* wish : {"prefer_server", "require_server"}) {
        m_settings.m_customBinJvmDir = wish;
        EXPECT_EQ(locate().m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll") << wish;
    }
    // The counter-check: with both kinds present and no wish the client is chosen. So the server
    // results in the loop come from the wish and not from the order in which the kinds are tried.
    m_settings.m_customBinJvmDir = "";
    EXPECT_EQ(locate().m_jvmPath, "C:\\jdk-17\\bin\\client\\jvm.dll");
}

TEST_F(SourcesSelectionTest, OnlyAVendorKey) {
    const std::string home = "C:\\Program Files\\Eclipse Adoptium\\jre-17.0.9.9-hotspot";
    modernHome(m_platform, home, "17.0.9", false);
    m_platform.setRegistryString("SOFTWARE\\Eclipse Adoptium\\JRE\\17.0.9.9\\hotspot\\MSI", "Path", home + "\\");
    EXPECT_EQ(locate().m_jvmPath, home + "\\bin\\server\\jvm.dll");
}

TEST_F(SourcesSelectionTest, OnlyJavaHome) {
    modernHome(m_platform, "D:\\Tools\\jdk", "21.0.1", true);
    m_platform.setEnvironmentVariable("JAVA_HOME", "D:\\Tools\\jdk");
    EXPECT_EQ(locate().m_jvmPath, "D:\\Tools\\jdk\\bin\\server\\jvm.dll");
}

TEST_F(SourcesSelectionTest, TheJavaSoftRecordsOfOldWinUnlessAllRankTogether) {
    legacyJre8();
    jdk17();
    // The older runtime wins although 17.0.9 is higher: the sources are consulted in stages, and
    // the first stage has an acceptable runtime. Versions are compared across the stages only with
    // m_rankAllSources, as the next step shows.
    EXPECT_EQ(locate().m_jvmPath, "C:\\jre8\\bin\\client\\jvm.dll");
    m_settings.m_rankAllSources = true;
    EXPECT_EQ(locate().m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll");
    // All together, the wishes and the version decide as ever; at an equal
    // key the JavaSoft record of old, being first, wins.
    m_settings.m_maxJavaVersion = "1.8.0_999";
    // The variable names the home that the old key names too, so the same runtime is offered by
    // two sources with the same key. Its path cannot tell which record won; the source checked
    // below can. The limit set before this shuts out 17.0.9.
    m_platform.setEnvironmentVariable("JAVA_HOME", "C:\\jre8");
    const JVMRecord& chosen = locate();
    EXPECT_EQ(chosen.m_jvmPath, "C:\\jre8\\bin\\client\\jvm.dll");
    EXPECT_EQ(chosen.m_source, "registry HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment");
}

TEST_F(SourcesSelectionTest, SourcesOfTodayWhenNoOldRecordIsAcceptable) {
    legacyJre8();
    jdk17();
    m_settings.m_minJavaVersion = "11";
    EXPECT_EQ(locate().m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll");
    // They are held to the same wishes.
    m_settings.m_customJavaBundle = "require_jre";
    // Now nothing is left: the JRE fails on its version, 1.8.0_401 being below 11, and the 17
    // fails on its bundle, being a JDK.
    EXPECT_EQ(failureOfLocate(), "No acceptable JVMs were found.");
    // A wish that is no known word is reported as a mistake in the settings, with its own message,
    // and not as a machine without a suitable JVM.
    m_settings.m_customJavaBundle = "bogus";
    EXPECT_EQ(failureOfLocate(), "Desired Java bundle settings are not correct.");
}

// Counts what selection asks of the registry and the environment.
class Asked : public PlatformWrapper {
public:
    using PlatformWrapper::PlatformWrapper;
    // Notes the path before it forwards the call, so keys that do not exist are recorded as well:
    // what matters is what was asked, not what was found. The view is passed on but not recorded.
    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override {
        m_keys.push_back(path);
        return PlatformWrapper::openLocalMachineKey(path, view);
    }
    // Likewise records each name asked for, set or not, in the order of the calls.
    std::optional<std::string> environmentVariable(const std::string& name) override {
        m_variables.push_back(name);
        return PlatformWrapper::environmentVariable(name);
    }
    std::vector<std::string> m_keys;
    std::vector<std::string> m_variables;
};

TEST_F(SourcesSelectionTest, SourcesOfTodayAreNotReadWhileTheOldRecordsSuffice) {
    legacyJre8();
    jdk17();
    Asked asked(m_platform);
    EXPECT_EQ(JVMLocator(m_settings, asked).locateMostAppropriateJVM().m_jvmPath, "C:\\jre8\\bin\\client\\jvm.dll");
    // rfind with position 0 tests for a prefix. The blank after "Java" matters: it admits
    // "SOFTWARE\JavaSoft\Java Runtime Environment" and keeps out "SOFTWARE\JavaSoft\JDK", a key of
    // today.
    for (const std::string& key : asked.m_keys) EXPECT_EQ(0u, key.rfind("SOFTWARE\\JavaSoft\\Java ", 0)) << key;
    // JAVA_HOME is missing from the list, so it was not even looked up. The one variable read is
    // the one that names the selection report.
    EXPECT_EQ(asked.m_variables, std::vector<std::string>{"CASHVIGIL_LAUNCHER_REPORT"});
}

TEST_F(SourcesSelectionTest, OneHomeUnderSeveralKeysIsOneCandidate) {
    jdk17();
    // The same folder in another spelling: other case and a trailing backslash. The comparison of
    // homes has to see through both, and the record found first keeps its spelling, C:\jdk-17.
    m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17.0.9", "JavaHome", "c:\\JDK-17\\");
    m_platform.setRegistryString("SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path", "C:\\jdk-17");
    JVMLocator locator(m_settings, m_platform);
    JVMRecordList list;
    locator.locateJVMsOfToday(list);
    EXPECT_EQ(describe(list), std::vector<std::string>{"C:\\jdk-17 sdk 17.0.9 C:\\jdk-17\\bin\\"});
}

TEST_F(SourcesSelectionTest, NothingAnywhere) {
    // The source does offer this home, as a candidate without a JVM library. It drops out when the
    // candidates are ranked, so the outcome is the ordinary message and not one about JAVA_HOME.
    m_platform.setEnvironmentVariable("JAVA_HOME", "C:\\missing");
    EXPECT_EQ(failureOfLocate(), "No acceptable JVMs were found.");
}

TEST_F(SourcesSelectionTest, PosixJre8UnderTheRootAndAsConfiguredHome) {
    m_platform.setOperatingSystem(OS::Posix);
    const std::string jre = "/usr/lib/jvm/jre1.8.0_401";
    m_platform.addFile(jre + "/release", release("1.8.0_401"));
    m_platform.addFile(jre + "/lib/" + kArch + "/server/libjvm.so");
    const JVMRecord& found = locate();
    EXPECT_EQ(found.m_jvmPath, jre + "/lib/" + kArch + "/server/libjvm.so");
    EXPECT_EQ(found.m_javaBundle, "jre");
    // 1.8.0_401 fills all four places of the key, the update number being the last:
    // 001.008.000.401. The bundle rank is B2 for this JRE, where the JDK 17 above had B1.
    EXPECT_EQ(found.m_comparableVersion, "001.008.000.401.B2.D1.");

    // A configured home is taken instead of searching, yet has to find the library through the
    // same POSIX layouts as the root does.
    m_settings.m_customJavaHomePath = jre;
    EXPECT_EQ(locate().m_jvmPath, jre + "/lib/" + kArch + "/server/libjvm.so");
    m_settings.m_customJavaHomePath = "/opt/empty";
    // The folder exists and is empty, so what fails is the search for a library in it. The message
    // names the home, because the user configured it and the other sources are not consulted in
    // its place.
    m_platform.addFolder("/opt/empty");
    EXPECT_EQ(failureOfLocate(), "A JVM could not be found for Java home: /opt/empty");
}

// One odd runtime never stops a start. A candidate this launcher cannot use,
// found by each source added to the JavaSoft keys of Java 8 and earlier,
// outranks a good 17 by its version: it is passed over with its reason in
// the selection report, and the good one is chosen.
void noJvmCreation() {}

TEST(OddRuntimeTest, IsPassedOverWithItsReasonWhileAGoodOneIsChosen) {
    struct Source {
        const char* name;
        OS system;
        const char* goodHome;
        const char* oddHome;
        // Makes the source find both homes.
        std::function<void(FakePlatform&, SelectionSettings&)> declare;
    };
    // Under the JVM root both homes are found without further setup. For the installer key both
    // need an entry of their own. With JAVA_HOME the good runtime is under the root and the odd
    // one outside it, so the two come from different sources.
    const Source sources[] = {
        {"JVM root", OS::Posix, "/usr/lib/jvm/jdk-17", "/usr/lib/jvm/jdk-21",
         [](FakePlatform&, SelectionSettings&) {}},
        {"JAVA_HOME", OS::Posix, "/usr/lib/jvm/jdk-17", "/opt/odd-21",
         [](FakePlatform& platform, SelectionSettings& settings) {
             platform.setEnvironmentVariable("JAVA_HOME", "/opt/odd-21");
             settings.m_rankAllSources = true;  // so that JAVA_HOME is ranked with the root
         }},
        {"installer key", OS::Windows, "C:\\jdk-17", "C:\\odd-21",
         [](FakePlatform& platform, SelectionSettings&) {
             platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17");
             platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome", "C:\\odd-21");
         }},
    };
    // The address that the fake libraries export as JNI_CreateJavaVM. The function behind it is
    // empty; these tests are about whether the symbol can be found.
    const Platform::Symbol create = &noJvmCreation;
    // Kept as text because it is needed twice: inside the expected reason, and turned back into a
    // number to set the width of the fake library.
    const std::string otherWidth = JVMRecord::kLauncherWidth == 64 ? "32" : "64";
    const std::string otherProcessor = Platform::ownProcessor() == "arm64" ? "x86-64" : "arm64";
    struct Kind {
        const char* name;
        // 21 ranks above the good runtime's 17.0.15, so an odd runtime that was not passed over
        // would be the one chosen, and the check of the home would fail.
        std::string version;  // of the odd runtime
        // Spoils the odd runtime's library, which exists as a good one would.
        std::function<void(FakePlatform&, const std::string& library)> spoil;
        // A part of the report's text, not a whole line: the damaged library's reason begins with
        // a colon because other words come before it.
        std::string reason;  // in the report
    };
    // Each kind goes wrong at a different point. Wrong processor or width can be told from the
    // library file, a folder is no file at all, a damaged library fails when it is loaded, one
    // without the symbol fails after loading, and an overlong version cannot be given a key.
    const Kind kinds[] = {
        {"other processor", "21",
         [&](FakePlatform& p, const std::string& library) {
             p.addFile(library);
             p.addLibrary(library, {{"JNI_CreateJavaVM", create}});
             p.setLibraryProcessor(library, otherProcessor);
         },
         "a JVM library for " + otherProcessor + ", which this " + Platform::ownProcessor() +
             " launcher cannot load"},
        {"other width", "21",
         [&](FakePlatform& p, const std::string& library) {
             p.addFile(library);
             p.addLibrary(library, {{"JNI_CreateJavaVM", create}});
             p.setLibraryWidth(library, static_cast<unsigned>(std::stoi(otherWidth)));
         },
         "a " + otherWidth + "-bit JVM library"},
        {"folder", "21", [](FakePlatform& p, const std::string& library) { p.addFolder(library); },
         "not a regular file"},
        {"damaged library", "21", [](FakePlatform& p, const std::string& library) { p.addFile(library); },
         ": invalid ELF header"},
        {"no JNI_CreateJavaVM", "21",
         [](FakePlatform& p, const std::string& library) {
             // The library exists and loads, but its table of symbols is empty. Compare the
             // damaged kind above, which adds the file and no loadable library.
             p.addFile(library);
             p.addLibrary(library, {});
         },
         "exports no JNI_CreateJavaVM"},
        {"unreadable version", std::string(100, '2'),
         [&](FakePlatform& p, const std::string& library) {
             p.addFile(library);
             p.addLibrary(library, {{"JNI_CreateJavaVM", create}});
         },
         "its version of 100 characters cannot be compared"},
    };
    for (const Source& source : sources) {
        for (const Kind& kind : kinds) {
            const std::string label = std::string(source.name) + ", " + kind.name;
            FakePlatform platform;
            DetailReporter reporter(platform);
            platform.setOperatingSystem(source.system);
            const bool windows = source.system == OS::Windows;
            // The library's place in a Java 9 or later home on the system of the current source.
            // The good and the odd runtime share it, so they differ in what spoil does and in
            // version, not in layout.
            const auto library = [&](const std::string& home) {
                return windows ? home + "\\bin\\server\\jvm.dll" : home + "/lib/server/libjvm.so";
            };
            const auto releaseOf = [&](const std::string& home) { return home + (windows ? "\\release" : "/release"); };
            platform.addFile(releaseOf(source.goodHome), release("17.0.15"));
            // The good runtime needs both calls: this one makes the library loadable with its
            // symbol, the next makes it a file that exists.
            platform.addLibrary(library(source.goodHome), {{"JNI_CreateJavaVM", create}});
            platform.addFile(library(source.goodHome));
            platform.addFile(releaseOf(source.oddHome), release(kind.version));
            kind.spoil(platform, library(source.oddHome));
            const std::string report = windows ? "C:\\report.txt" : "/report.txt";
            platform.setEnvironmentVariable(SelectionReport::kVariable, report);
            SelectionSettings settings;
            // Has to run before the locator is built, since it may change the settings as well as
            // the platform.
            source.declare(platform, settings);
            // In these tests the end of the launcher arrives as a ProcessExit. Catching it here
            // turns a failed selection into a failure with its label and message, and the loop
            // goes on to the remaining combinations.
            try {
                const JVMRecord& chosen = JVMLocator(settings, platform).locateMostAppropriateJVM();
                EXPECT_EQ(chosen.m_javaHomePath, source.goodHome) << label;
            } catch (const ProcessExit&) {
                ADD_FAILURE() << label << ": " << platform.errorBoxes().back().text;
            }
            // Without a report the text is empty, so the searches below fail with their label
            // instead of reading a value that is not there.
            const std::string text = platform.fileContent(report).value_or("");
            EXPECT_NE(text.find(kind.reason), std::string::npos) << label << "\n" << text;
            EXPECT_NE(text.find(source.oddHome), std::string::npos) << label << "\n" << text;
            // A folder in the library's place must not be reported as an existing library: a bare
            // check for existence would say yes to it and contradict the reason given for passing
            // it over.
            if (std::string(kind.name) == "folder") {
                EXPECT_EQ(text.find(library(source.oddHome) + " exists"), std::string::npos) << label << "\n" << text;
            }
        }
    }
}

// With nothing under the JVM root and no JAVA_HOME, the runtime behind the
// first java on PATH (its links followed to the program itself) is found,
// with its own line in the selection report.
TEST(PathJavaTest, RuntimeBehindTheFirstJavaOnPath) {
    const Platform::Symbol create = &noJvmCreation;
    struct Case {
        const char* name;
        const char* path;                       // the variable
        std::map<std::string, std::string> links;  // java -> where it leads
        const char* chosenHome;                 // null: none found
    };
    // What java on PATH leads to and which home results. An empty element and a folder that does
    // not exist are stepped over. From the program's real path the bin folder is taken off, and a
    // jre folder above it too if it belongs to a JDK: /opt/jdk8/jre/bin/java gives /opt/jdk8.
    const Case cases[] = {
        {"Debian's alternatives", "/nowhere::/usr/bin",
         {{"/usr/bin/java", "/usr/lib/jvm/java-17-openjdk-amd64/bin/java"}}, "/usr/lib/jvm/java-17-openjdk-amd64"},
        {"the first java wins", "/usr/local/bin:/usr/bin",
         {{"/usr/local/bin/java", "/opt/jdk-21/bin/java"}, {"/usr/bin/java", "/usr/lib/jvm/java-17-openjdk-amd64/bin/java"}},
         "/opt/jdk-21"},
        {"a Java 8 JDK's jre/bin/java gives the JDK", "/usr/bin", {{"/usr/bin/java", "/opt/jdk8/jre/bin/java"}},
         "/opt/jdk8"},
        {"a java in no bin folder", "/usr/bin", {{"/usr/bin/java", "/opt/odd/java"}}, nullptr},
        {"a broken link", "/usr/bin", {{"/usr/bin/java", "/gone/bin/java"}}, nullptr},
        {"no java on PATH", "/usr/sbin", {}, nullptr},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        DetailReporter reporter(platform);
        platform.setOperatingSystem(OS::Posix);
        // Points the root at an empty folder. Otherwise the Java 17 home below /usr/lib/jvm would
        // be found through the default root, and the cases would pass or fail without PATH being
        // consulted.
        platform.setEnvironmentVariable("CASHVIGIL_JVM_ROOT", "/empty-root");
        platform.addFolder("/empty-root");
        platform.setEnvironmentVariable("PATH", c.path);
        platform.setEnvironmentVariable(SelectionReport::kVariable, "/report.txt");
        // Both homes are given the same version, 17.0.15, whatever their folder is called. So the
        // order on PATH decides between them and not a higher version.
        for (const char* home : {"/usr/lib/jvm/java-17-openjdk-amd64", "/opt/jdk-21"}) {
            platform.addFile(std::string(home) + "/release", release("17.0.15"));
            platform.addFile(std::string(home) + "/bin/java");
            platform.addLibrary(std::string(home) + "/lib/server/libjvm.so", {{"JNI_CreateJavaVM", create}});
            platform.addFile(std::string(home) + "/lib/server/libjvm.so");
        }
        platform.addFile("/opt/jdk8/release", release("1.8.0_401"));
        // The java program of the Java 8 JDK sits below jre/, next to the jre/lib/ folder with its
        // library, while the release file is at the top. Taking jre itself as the home would miss
        // that file.
        platform.addFile("/opt/jdk8/jre/bin/java");
        platform.addFile("/opt/jdk8/jre/lib/" + kArch + "/server/libjvm.so");
        platform.addLibrary("/opt/jdk8/jre/lib/" + kArch + "/server/libjvm.so", {{"JNI_CreateJavaVM", create}});
        platform.addFile("/opt/odd/java");
        for (const auto& [java, target] : c.links) {
            // The link needs to exist as a file to be found on PATH; its real path says where it
            // leads. Nothing is added at /gone/bin/java, which is what makes that link a broken
            // one.
            platform.addFile(java);
            platform.setRealPath(java, target);
        }
        SelectionSettings settings;
        const auto locate = [&] { return JVMLocator(settings, platform).locateMostAppropriateJVM().m_javaHomePath; };
        // The cases without a home: a java outside a bin folder says nothing about where its
        // runtime is, and a link to nowhere or no java at all leaves no candidate.
        if (c.chosenHome == nullptr) {
            EXPECT_EQ(reporter.exitDetailOf(locate), "No acceptable JVMs were found.") << c.name;
            continue;
        }
        try {
            EXPECT_EQ(locate(), c.chosenHome) << c.name;
        } catch (const ProcessExit&) {
            ADD_FAILURE() << c.name << ": " << platform.errorBoxes().back().text;
        }
        const std::string report = platform.fileContent("/report.txt").value_or("");
        EXPECT_NE(report.find("source: the java on PATH ("), std::string::npos) << c.name << "\n" << report;
        EXPECT_NE(report.find(std::string(" -> ") + c.chosenHome), std::string::npos) << c.name << "\n" << report;
    }
}

// CASHVIGIL_JVM_ROOT may list several roots; each is read as the one root
// is, and all of them are ranked together.
TEST(JvmRootListTest, EveryRootOfTheListIsRanked) {
    FakePlatform platform;
    platform.setOperatingSystem(OS::Posix);
    // Four elements: a root, one that does not exist, an empty one and one with a trailing slash.
    // A missing root must not stop the reading of those after it.
    platform.setEnvironmentVariable("CASHVIGIL_JVM_ROOT", "/a:/missing::/b/");
    const auto runtime = [&](const std::string& home, const std::string& version) {
        platform.addFile(home + "/release", release(version));
        platform.addFile(home + "/bin/javac");
        platform.addFile(home + "/lib/server/libjvm.so");
    };
    runtime("/a/jdk-11", "11.0.22");
    runtime("/b/jdk-17", "17.0.15");
    // The same version in both roots: a twin only within its own root.
    runtime("/a/jdk-8", "1.8.0_401");
    runtime("/b/jdk-8", "1.8.0_401");
    // roots() just splits the list. It drops the empty element, but keeps /missing without looking
    // at the disk and leaves the slash on /b/.
    EXPECT_EQ(JvmRootSource::roots(platform), (std::vector<std::string>{"/a", "/missing", "/b/"}));
    SelectionSettings settings;
    JVMLocator locator(settings, platform);
    JVMRecordList list;
    locator.locateJVMs(list);
    std::vector<std::string> homes;
    for (const JVMRecord& record : list) homes.push_back(record.m_javaHomePath);
    // Root by root, and within each in byte order, which puts jdk-11 before jdk-8 because "1"
    // sorts before "8". Both runtimes of 1.8.0_401 are there, and /b/ yields homes without a
    // doubled slash.
    EXPECT_EQ(homes, (std::vector<std::string>{"/a/jdk-11", "/a/jdk-8", "/b/jdk-17", "/b/jdk-8"}));
    platform.unsetEnvironmentVariable("CASHVIGIL_JVM_ROOT");
    EXPECT_EQ(JvmRootSource::roots(platform), (std::vector<std::string>{"/usr/lib/jvm"}));
}

// Of two runtimes of one version under the root, the first hides the second
// only when its library can be loaded.
TEST(OddRuntimeTest, OnlyALoadableRuntimeHidesItsTwin) {
    const std::string otherWidth = JVMRecord::kLauncherWidth == 64 ? "32" : "64";
    const std::string otherProcessor = Platform::ownProcessor() == "arm64" ? "x86-64" : "arm64";
    // Ways in which the first folder's library exists at its path and is still of no use to this
    // launcher. A check for mere existence would let that folder hide the good one behind it.
    const std::vector<std::pair<const char*, std::function<void(FakePlatform&, const std::string&)>>> spoils = {
        {"other width", [&](FakePlatform& p, const std::string& l) {
             p.addFile(l);
             p.setLibraryWidth(l, static_cast<unsigned>(std::stoi(otherWidth)));
         }},
        {"other processor", [&](FakePlatform& p, const std::string& l) {
             p.addFile(l);
             p.setLibraryProcessor(l, otherProcessor);
         }},
        {"folder", [](FakePlatform& p, const std::string& l) { p.addFolder(l); }},
    };
    for (const auto& [name, spoil] : spoils) {
        FakePlatform platform;
        DetailReporter reporter(platform);
        platform.setOperatingSystem(OS::Posix);
        // In byte order jdk-17-i386 comes first.
        for (const char* home : {"/usr/lib/jvm/jdk-17-i386", "/usr/lib/jvm/jdk-17-x64"}) {
            // Same version and, through bin/javac, same bundle: these are the conditions under
            // which the second folder would count as a twin of the first and be dropped.
            platform.addFile(std::string(home) + "/release", release("17.0.15"));
            platform.addFile(std::string(home) + "/bin/javac");
        }
        // The folder that is listed first gets the unusable library, the second the good one. The
        // other way round the test would pass even if the order alone decided.
        spoil(platform, "/usr/lib/jvm/jdk-17-i386/lib/server/libjvm.so");
        platform.addFile("/usr/lib/jvm/jdk-17-x64/lib/server/libjvm.so");
        SelectionSettings settings;
        try {
            EXPECT_EQ(JVMLocator(settings, platform).locateMostAppropriateJVM().m_javaHomePath,
                      "/usr/lib/jvm/jdk-17-x64")
                << name;
        } catch (const ProcessExit&) {
            ADD_FAILURE() << name << ": " << platform.errorBoxes().back().text;
        }
    }
}

// Each home's release file is read once per start, however many sources
// name the home and however many steps look at it.
TEST_F(SourcesSelectionTest, EachReleaseFileIsReadOncePerStart) {
    m_platform.setOperatingSystem(OS::Posix);
    for (const std::string name : {"a", "b", "c"}) {
        // name[0] is a character, which to_string turns into its number: the versions are 11.0.97,
        // 11.0.98 and 11.0.99. They differ, so no folder is dropped as the twin of another and all
        // three are looked at.
        m_platform.addFile("/usr/lib/jvm/" + name + "/release", release("11.0." + std::to_string(name[0])));
        m_platform.addFile("/usr/lib/jvm/" + name + "/lib/server/libjvm.so");
    }
    // Names a home that the root lists already, so two sources ask about the same release file.
    m_platform.setEnvironmentVariable("JAVA_HOME", "/usr/lib/jvm/b");
    m_settings.m_minJavaVersion = "17";  // so that JAVA_HOME is consulted too
    OpenCounter counter(m_platform);
    // All three runtimes are below the minimum of 17, so the selection ends in failure after it
    // has gone through its sources. The message does not matter here and is ignored; the counts
    // do.
    m_reporter.exitDetailOf([&] { JVMLocator(m_settings, counter).locateMostAppropriateJVM(); });
    EXPECT_EQ(counter.m_opens, (std::map<std::string, int>{{"/usr/lib/jvm/a/release", 1},
                                                           {"/usr/lib/jvm/b/release", 1},
                                                           {"/usr/lib/jvm/c/release", 1}}));
}

// Early-access runtimes against releases and version limits, under the JVM
// root.
TEST_F(SourcesSelectionTest, PreReleaseRanksBelowItsRelease) {
    struct Case {
        std::vector<std::string> versions;  // one runtime each
        const char* min;
        const char* max;
        const char* chosen;  // its version as the release file writes it; null: none
    };
    const Case cases[] = {
        {{"25-ea", "26"}, "", "", "26"},
        {{"25-ea", "25"}, "", "", "25"},
        {{"25-ea", "24.0.2"}, "", "", "25-ea"},
        {{"25-ea"}, "", "30", "25-ea"},
        {{"25-ea"}, "", "25", "25-ea"},
        {{"25-ea"}, "25", "", nullptr},
        {{"25-ea", "17.0.15"}, "25", "", nullptr},
        {{"26-ea+5", "25.0.1+8"}, "", "", "26-ea+5"},
        // Limits are written as runtimes write versions: a build number does
        // not rank, a pre-release limit sits just below its release.
        {{"17.0.15"}, "17.0.2", "", "17.0.15"},
        {{"17.0.15"}, "17.0.2+8", "", "17.0.15"},
        {{"17.0.15"}, "17-ea", "", "17.0.15"},
        {{"17.0.15"}, "", "17.0.15+6", "17.0.15"},
        {{"17.0.15"}, "", "16-ea", nullptr},
        {{"25.0.3"}, "25-ea", "", "25.0.3"},
        {{"25-ea+3"}, "25-ea", "25-ea+9", "25-ea+3"},
        {{"24.0.2"}, "25-ea", "", nullptr},
        // A limit of a feature release alone is that release without its
        // updates: max 17 excludes 17.0.15.
        {{"17.0.15"}, "", "17", nullptr},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        DetailReporter reporter(platform);
        platform.setOperatingSystem(OS::Posix);
        for (const std::string& version : c.versions) {
            // The folder is named after the version as written, "+" and "-ea" included, so the
            // expected home can be put together from the chosen version alone.
            const std::string home = "/usr/lib/jvm/jdk-" + version;
            platform.addFile(home + "/release", release(version));
            platform.addFile(home + "/lib/server/libjvm.so");
        }
        SelectionSettings settings;
        settings.m_minJavaVersion = c.min;
        settings.m_maxJavaVersion = c.max;
        const auto locate = [&] { return JVMLocator(settings, platform).locateMostAppropriateJVM().m_javaHomePath; };
        const std::string label = c.versions.front() + " min " + c.min + " max " + c.max;
        // No runtime within the limits: a version outside them is not used as a second best, even
        // when it is the only one there is.
        if (c.chosen == nullptr) {
            EXPECT_EQ(reporter.exitDetailOf(locate), "No acceptable JVMs were found.") << label;
            continue;
        }
        try {
            EXPECT_EQ(locate(), std::string("/usr/lib/jvm/jdk-") + c.chosen) << label;
        } catch (const ProcessExit&) {
            ADD_FAILURE() << label << ": " << platform.errorBoxes().back().text;
        }
    }
}

// Of two folders of one bundle and version, the second is dropped only when
// the first has its JVM library: a folder of the same version without one
// (a jdk left over from a package, a source tree) hides nothing.
TEST_F(SourcesSelectionTest, RootFolderWithoutALibraryHidesNoRuntimeOfItsVersion) {
    m_platform.setOperatingSystem(OS::Posix);
    const std::string root = "/usr/lib/jvm/";
    // Listed here in another order than the source must return them: java-1.17.0 sorts before
    // java-17 because "." comes before "7". The source has to sort, or the wrong one of the twins
    // would be kept.
    for (const char* name : {"a-jdk-17", "java-17-openjdk-amd64", "java-1.17.0-openjdk-amd64"}) {
        m_platform.addFile(root + name + "/release", release("17.0.15"));
        m_platform.addFile(root + name + "/bin/javac");
    }
    // Both twins have a library and a-jdk-17 has none. That folder comes first and has the same
    // bundle and version, so it would hide both if a missing library were not taken into account.
    m_platform.addFile(root + "java-17-openjdk-amd64/lib/server/libjvm.so");
    m_platform.addFile(root + "java-1.17.0-openjdk-amd64/lib/server/libjvm.so");
    JavaHomeProbe probe(m_platform);
    JvmRootSource source(m_platform, probe);
    JVMRecordList list;
    source.addCandidates(list);
    // In byte order java-1.17.0-openjdk-amd64 comes before its twin.
    EXPECT_EQ(describe(list),
              (std::vector<std::string>{
                  root + "a-jdk-17 sdk 17.0.15 " + root + "a-jdk-17/lib/",
                  root + "java-1.17.0-openjdk-amd64 sdk 17.0.15 " + root + "java-1.17.0-openjdk-amd64/lib/",
              }));
    // The dropped twin is recorded along with the folder that stands for it, so the selection
    // report can explain why an installed runtime is not among the candidates.
    EXPECT_EQ(source.skipped(), (std::vector<std::string>{root + "java-17-openjdk-amd64: the same JDK version as " +
                                                          root + "java-1.17.0-openjdk-amd64"}));
    // a-jdk-17 is still in the list, in first place. It falls out in the ranking for want of a
    // library, and the first twin is chosen.
    EXPECT_EQ(locate().m_jvmPath, root + "java-1.17.0-openjdk-amd64/lib/server/libjvm.so");
}

// A launcher cannot load a JVM library of the other width. The sources of
// today, the JVM root and a configured home read each library's width and
// pass over one of the other width; the JavaSoft keys of Java 8 and earlier
// keep their rules (they are read in the launcher's own registry view).
// Each case: a newer runtime (17.0.16) in the source under test whose
// library has the width of the column, an older one (17.0.15) of the
// launcher's own width elsewhere, all sources ranked together.
TEST(LibraryWidthTest, EachSourcePassesOverTheOtherWidth) {
    // The width of this launcher, taken from its pointers: 8 bytes make 64 bits. The other width
    // is whichever of 32 and 64 is left, so the test works in a build of either width.
    const unsigned own = sizeof(void*) * 8;
    const unsigned other = own == 32 ? 64 : 32;
    struct Runtime {
        std::string home;
        std::string library;
    };
    struct Case {
        const char* source;
        OS os;
        // Sets up both runtimes and returns {newer, older}.
        std::function<std::pair<Runtime, Runtime>(FakePlatform&)> machine;
        // Whether the source looks at the library's width. It is false for the JavaSoft keys of
        // Java 8 and earlier, whose newer runtime is expected to win at any width.
        bool widthRead;
    };
    const auto windowsHome = [](FakePlatform& platform, const std::string& home, const std::string& version) {
        modernHome(platform, home, version, true);
        return Runtime{home, home + "\\bin\\server\\jvm.dll"};
    };
    const auto posixHome = [](FakePlatform& platform, const std::string& home, const std::string& version) {
        platform.addFile(home + "/release", release(version));
        platform.addFile(home + "/lib/server/libjvm.so");
        return Runtime{home, home + "/lib/server/libjvm.so"};
    };
    const Case cases[] = {
        {"JavaSoft key of today", OS::Windows,
         [&](FakePlatform& platform) {
             // The newer runtime is in the source under test and the older in some other source,
             // so the older can step in when the newer is passed over.
             platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17.0.16", "JavaHome", "C:\\new");
             platform.setEnvironmentVariable("JAVA_HOME", "C:\\old");
             return std::make_pair(windowsHome(platform, "C:\\new", "17.0.16"),
                                   windowsHome(platform, "C:\\old", "17.0.15"));
         },
         true},
        {"vendor key", OS::Windows,
         [&](FakePlatform& platform) {
             platform.setRegistryString("SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath", "C:\\new");
             platform.setEnvironmentVariable("JAVA_HOME", "C:\\old");
             return std::make_pair(windowsHome(platform, "C:\\new", "17.0.16"),
                                   windowsHome(platform, "C:\\old", "17.0.15"));
         },
         true},
        {"JAVA_HOME on Windows", OS::Windows,
         [&](FakePlatform& platform) {
             platform.setEnvironmentVariable("JAVA_HOME", "C:\\new");
             platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17.0.15", "JavaHome", "C:\\old");
             return std::make_pair(windowsHome(platform, "C:\\new", "17.0.16"),
                                   windowsHome(platform, "C:\\old", "17.0.15"));
         },
         true},
        {"JavaSoft key of Java 8 and earlier", OS::Windows,
         [&](FakePlatform& platform) {
             platform.setRegistryString(std::string(WindowsRegistry::kJdkKey) + "\\17.0.16", "JavaHome", "C:\\new");
             // The old key is taken to mean a JDK with its kinds below jre\bin\, hence a library
             // path of its own here. There is no release file in this home, so the version 17.0.16
             // has to come from the key name.
             platform.addFile("C:\\new\\jre\\bin\\server\\jvm.dll");
             platform.setEnvironmentVariable("JAVA_HOME", "C:\\old");
             return std::make_pair(Runtime{"C:\\new", "C:\\new\\jre\\bin\\server\\jvm.dll"},
                                   windowsHome(platform, "C:\\old", "17.0.15"));
         },
         false},
        {"JVM root", OS::Posix,
         [&](FakePlatform& platform) {
             return std::make_pair(posixHome(platform, "/usr/lib/jvm/java-17-i386", "17.0.16"),
                                   posixHome(platform, "/usr/lib/jvm/java-17-amd64", "17.0.15"));
         },
         true},
        {"JAVA_HOME on POSIX", OS::Posix,
         [&](FakePlatform& platform) {
             platform.setEnvironmentVariable("JAVA_HOME", "/opt/new");
             return std::make_pair(posixHome(platform, "/opt/new", "17.0.16"),
                                   posixHome(platform, "/usr/lib/jvm/old", "17.0.15"));
         },
         true},
    };
    for (const Case& c : cases) {
        // Besides the two real widths, 0 is tried. It does not equal the other width, so the newer
        // runtime is expected to be kept: a library is passed over for a width known to be wrong,
        // not for one that says nothing.
        for (const unsigned width : {own, other, 0u}) {
            FakePlatform platform;
            platform.setOperatingSystem(c.os);
            const auto [newer, older] = c.machine(platform);
            platform.setLibraryWidth(newer.library, width);
            platform.setLibraryWidth(older.library, own);
            SelectionSettings settings;
            // Without this a source of an earlier stage with an acceptable runtime would end the
            // search, and the newer runtime in JAVA_HOME on POSIX would lose to the root before
            // its width mattered.
            settings.m_rankAllSources = true;
            // For example, in a 64-bit launcher a 32-bit library under the JVM root gives way to
            // the older 17.0.15, while the same width under the old JavaSoft key leaves 17.0.16
            // chosen.
            const bool passedOver = c.widthRead && width == other;
            EXPECT_EQ(JVMLocator(settings, platform).locateMostAppropriateJVM().m_jvmPath,
                      passedOver ? older.library : newer.library)
                << c.source << ", width " << width;
        }
    }
}

// A configured home: a library of the other width counts as missing, so the
// next kind is tried, and a required kind of the other width is not found.
TEST(LibraryWidthTest, ConfiguredHomePassesOverTheOtherWidth) {
    const unsigned own = sizeof(void*) * 8;
    const unsigned other = own == 32 ? 64 : 32;
    struct Case {
        const char* wish;
        unsigned serverWidth;
        const char* chosen;  // kind folder; null: the message
        const char* message;
    };
    // A preference may fall back on the client library, a requirement may not: with a server
    // library of the other width, the first gives "client" and the second ends with the message
    // that names the server JVM. Width 0 leaves the server library in use.
    const Case cases[] = {
        {"prefer_server", own, "server", ""},
        {"prefer_server", other, "client", ""},
        {"require_server", other, nullptr, "The server JVM could not be found for Java home: /opt/jdk"},
        {"prefer_server", 0, "server", ""},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        DetailReporter reporter(platform);
        platform.setOperatingSystem(OS::Posix);
        platform.addFile("/opt/jdk/lib/server/libjvm.so");
        platform.addFile("/opt/jdk/lib/client/libjvm.so");
        platform.setLibraryWidth("/opt/jdk/lib/server/libjvm.so", c.serverWidth);
        // The client library always fits, so the outcome depends on the server library's width and
        // on the wish, and on nothing else.
        platform.setLibraryWidth("/opt/jdk/lib/client/libjvm.so", own);
        SelectionSettings settings;
        settings.m_customJavaHomePath = "/opt/jdk";
        settings.m_customBinJvmDir = c.wish;
        const auto locate = [&] { return JVMLocator(settings, platform).locateMostAppropriateJVM().m_jvmPath; };
        // When selection is meant to fail, the message is the result to compare; otherwise it is
        // the path of the chosen library.
        if (c.chosen == nullptr) {
            EXPECT_EQ(reporter.exitDetailOf(locate), c.message) << c.wish << " " << c.serverWidth;
        } else {
            EXPECT_EQ(locate(), std::string("/opt/jdk/lib/") + c.chosen + "/libjvm.so")
                << c.wish << " " << c.serverWidth;
        }
    }
}

TEST_F(SourcesSelectionTest, PosixJavaHomeAfterTheRoot) {
    m_platform.setOperatingSystem(OS::Posix);
    m_platform.addFile("/opt/jdk-21/release", release("21.0.1"));
    m_platform.addFile("/opt/jdk-21/lib/server/libjvm.so");
    m_platform.addFile("/opt/jdk-21/bin/javac");
    m_platform.setEnvironmentVariable("JAVA_HOME", "/opt/jdk-21");
    // Nothing exists under the default root yet, so the search moves on to JAVA_HOME.
    EXPECT_EQ(locate().m_jvmPath, "/opt/jdk-21/lib/server/libjvm.so");
    // A runtime under the root comes first.
    m_platform.addFile("/usr/lib/jvm/java-17/release", release("17.0.15"));
    m_platform.addFile("/usr/lib/jvm/java-17/lib/server/libjvm.so");
    // 17.0.15 is chosen over 21.0.1: with an acceptable runtime under the root, JAVA_HOME is not
    // ranked against it unless m_rankAllSources is set. The fixture's locate() builds a new
    // locator, so the runtime added in between is seen.
    EXPECT_EQ(locate().m_jvmPath, "/usr/lib/jvm/java-17/lib/server/libjvm.so");
}

}  // namespace
}  // namespace launcher
