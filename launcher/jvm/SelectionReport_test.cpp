/*
 * Runs JVM selections through JVMLocator on a fake platform and compares the report they leave,
 * down to its wording. A test turns the report on with report(), lays out runtimes as files and
 * registry values, sets its wishes in m_settings and then calls locate(), or failureOfLocate()
 * when selection should end with a message. text() and lastLine() read the result back from the
 * fake file system. Several selections in one test append to the same file, so the order of the
 * runs matters.
 */
#include "jvm/SelectionReport.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "jvm/JVMLocator.h"
#include "jvm/WindowsRegistry.h"
#include "jvm/testing/ExitDetail.h"
#include "platform/PlatformWrapper.h"
#include "platform/fake/AppendCountingPlatform.h"
#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

constexpr const char* kReport = "C:\\Support\\report.txt";
// Worked out from the pointer size, as the report does it, so the expected texts hold in 32-bit
// and 64-bit builds alike.
const std::string kBits = std::to_string(sizeof(void*) * 8);
const std::string kOtherBits = sizeof(void*) == 4 ? "64" : "32";
const unsigned kOtherWidth = sizeof(void*) == 4 ? 64 : 32;

// Gives the fake libraries an address to export as JNI_CreateJavaVM; the tests use nothing of it
// but that address.
void noJvmCreation() {}

class SelectionReportTest : public ::testing::Test {
protected:
    // The report's folder has to be there for the append to work;
    // AReportThatCannotBeWrittenStopsNothing names a missing one on purpose.
    SelectionReportTest() { m_platform.addFolder("C:\\Support"); }

    // Must come before locate(): without the variable, fromEnvironment() returns null and text()
    // stays empty.
    void report() { m_platform.setEnvironmentVariable(SelectionReport::kVariable, kReport); }

    // Lays out a JDK in the form used from version 9 on. javac.exe makes it count as a JDK rather
    // than a JRE, and the release file supplies the version: a home listed under the registry key
    // "17" is reported as 17.0.9.
    void modernHome(const std::string& home, const std::string& version) {
        m_platform.addFile(home + "\\bin\\server\\jvm.dll");
        // A library that loads: selection tries it before it chooses.
        m_platform.addLibrary(home + "\\bin\\server\\jvm.dll", {{"JNI_CreateJavaVM", &noJvmCreation}});
        m_platform.addFile(home + "\\bin\\javac.exe");
        m_platform.addFile(home + "\\release", "JAVA_VERSION=\"" + version + "\"\n");
    }

    // The report as written, without the carriage returns of text mode.
    std::string text() const {
        // A report that was not written reads as empty text, so a comparison fails with a readable
        // difference.
        std::string content = m_platform.fileContent(kReport).value_or("");
        std::string result;
        for (const char c : content) {
            if (c != '\r') result += c;
        }
        return result;
    }
    std::string lastLine() const {
        // Takes the text between the last two line feeds. For "a\nbc\n" the end is 4, the line
        // feed before it is at 1, and substr(2, 2) gives "bc". With a single line rfind gives
        // npos, and the unsigned arithmetic wraps round to start 0 and the full length.
        const std::string all = text();
        const std::string::size_type end = all.size() - 1;
        return all.substr(all.rfind('\n', end - 1) + 1, end - all.rfind('\n', end - 1) - 1);
    }

    const JVMRecord& locate(Platform& through) { return JVMLocator(m_settings, through).locateMostAppropriateJVM(); }
    std::string failureOfLocate() {
        return m_reporter.exitDetailOf([&] { locate(m_platform); });
    }

    FakePlatform m_platform;
    // Built from m_platform, so it has to be declared after it: members are constructed in the
    // order of their declaration and destroyed in reverse.
    DetailReporter m_reporter{m_platform};
    SelectionSettings m_settings;
};

// An unset variable and an empty one must both mean no report. The wrapper counts appends over
// both runs, so the second check still expects 0.
TEST_F(SelectionReportTest, WithoutTheVariableNothingIsWritten) {
    modernHome("C:\\jdk-17", "17.0.9");
    m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17");
    AppendCountingPlatform spy(m_platform);
    EXPECT_EQ(locate(spy).m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll");
    EXPECT_EQ(spy.appends(), 0);
    m_platform.setEnvironmentVariable(SelectionReport::kVariable, "");
    locate(spy);
    EXPECT_EQ(spy.appends(), 0);
}

// A report that cannot even begin (memory running out while it names the
// launcher) must not be left registered for the failure this causes: that
// failure would be told to a report that never was (a crash).
TEST_F(SelectionReportTest, ReportThatCannotBeginLeavesNoObserverBehind) {
    report();
    struct NoPath : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        // The constructor asks for this path for its first line, before it registers as observer,
        // so the throw strikes a report that is only half built.
        std::string executablePath() override { throw std::bad_alloc(); }
    } failing(m_platform);
    EXPECT_EQ("Error while locating the most appropriate JVM.", m_reporter.exitDetailOf([&] { locate(failing); }));
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(ErrorReporter::installed(), nullptr);
    EXPECT_EQ(ErrorReporter::installed()->failureObserver(), nullptr);
}

// The homes meet different ends: C:\jdk7 has no library, C:\jre8 lies below the minimum of 11,
// C:\jdk-11 is acceptable but ranks below C:\jdk-17, and JAVA_HOME repeats a home already listed.
// The first two are the sole candidates of the older registry keys, which is why selection goes on
// to the further sources.
TEST_F(SelectionReportTest, EveryCandidateWithTheReasonForEachRejection) {
    report();
    m_settings.m_minJavaVersion = "11";
    // No files are added for this home, so both library paths are reported missing. They lie under
    // jre\bin because the home is recorded under the JDK key.
    m_platform.setRegistryString(std::string(WindowsRegistry::kJdkKey) + "\\1.7.0_80", "JavaHome", "C:\\jdk7");
    m_platform.setRegistryString(std::string(WindowsRegistry::kJreKey) + "\\1.8.0_401", "JavaHome", "C:\\jre8");
    m_platform.addFile("C:\\jre8\\bin\\client\\jvm.dll");
    modernHome("C:\\jdk-17", "17.0.9");
    m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17");
    modernHome("C:\\jdk-11", "11.0.2");
    // The trailing backslash is part of the test: the expected report shows the home without it.
    m_platform.setRegistryString("SOFTWARE\\Eclipse Adoptium\\JDK\\11.0.2.7\\hotspot\\MSI", "Path", "C:\\jdk-11\\");
    m_platform.setEnvironmentVariable("JAVA_HOME", "C:\\jdk-17");

    EXPECT_EQ(locate(m_platform).m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll");
    std::string expected =
        "==== JVM selection of C:\\App\\launcher.exe (process 4242, a " + kBits + "-bit launcher)\n"
        "wishes: runova.jvm.path=(none), runova.java.home.path=(none), runova.java.bundle=(none), "
        "runova.bin.jvm.dir=(none), runova.min.java.version=11, runova.max.java.version=(none), "
        "runova.java.rank.all.sources=no\n"
        "source: registry HKLM\\SOFTWARE\\JavaSoft\\Java Development Kit: 1 candidate\n"
        "source: registry HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment: 1 candidate\n"
        "candidate: registry HKLM\\SOFTWARE\\JavaSoft\\Java Development Kit; home C:\\jdk7; version 1.7.0_80; JDK; "
        "JVM C:\\jdk7\\jre\\bin\\client\\jvm.dll missing, C:\\jdk7\\jre\\bin\\server\\jvm.dll missing; "
        "not acceptable: no JVM library\n"
        "candidate: registry HKLM\\SOFTWARE\\JavaSoft\\Java Runtime Environment; home C:\\jre8; version 1.8.0_401; "
        "JRE; client JVM C:\\jre8\\bin\\client\\jvm.dll exists; key 001.008.000.401.B2.D2.; "
        "not acceptable: version below runova.min.java.version=11\n"
        "no acceptable JVM so far: now the sources of today\n"
        "source: registry HKLM\\SOFTWARE\\JavaSoft\\JDK: 1 candidate\n"
        "source: registry HKLM\\SOFTWARE\\JavaSoft\\JRE: 0 candidates\n"
        "source: registry HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK: 1 candidate\n"
        "source: registry HKLM\\SOFTWARE\\Eclipse Adoptium\\JRE: 0 candidates\n"
        "source: registry HKLM\\SOFTWARE\\Eclipse Foundation\\JDK: 0 candidates\n"
        "source: registry HKLM\\SOFTWARE\\AdoptOpenJDK\\JDK: 0 candidates\n"
        "source: registry HKLM\\SOFTWARE\\AdoptOpenJDK\\JRE: 0 candidates\n"
        "source: registry HKLM\\SOFTWARE\\Microsoft\\JDK: 0 candidates\n"
        "source: registry HKLM\\SOFTWARE\\Azul Systems\\Zulu: 0 candidates\n"
        "source: registry HKLM\\SOFTWARE\\BellSoft\\Liberica: 0 candidates\n"
        "source: environment variable JAVA_HOME: 1 candidate\n"
        "  C:\\jdk-17: listed already\n"
        "candidate: registry HKLM\\SOFTWARE\\JavaSoft\\JDK; home C:\\jdk-17; version 17.0.9; JDK; server JVM "
        "C:\\jdk-17\\bin\\server\\jvm.dll exists; key 017.000.009.000.B1.D1.; acceptable\n"
        "candidate: registry HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK; home C:\\jdk-11; version 11.0.2; JDK; server JVM "
        "C:\\jdk-11\\bin\\server\\jvm.dll exists; key 011.000.002.000.B1.D1.; acceptable\n"
        "chosen: C:\\jdk-17\\bin\\server\\jvm.dll (home C:\\jdk-17, version 17.0.9, key 017.000.009.000.B1.D1.)\n";
    EXPECT_EQ(text(), expected);

    // Each start appends its own account.
    locate(m_platform);
    EXPECT_EQ(text(), expected + expected);
}

// One JDK breaks three rules at once: version 17.0.9 is above 11, it is no JRE, and it has a
// server JVM where a client one is required. The reasons must all appear, in the order in which
// rejections() checks them, with no semicolon after the last.
TEST_F(SelectionReportTest, RequirementsAndLimitsAreNamed) {
    report();
    m_settings.m_rankAllSources = true;
    m_settings.m_customJavaBundle = "require_jre";
    m_settings.m_customBinJvmDir = "require_client";
    m_settings.m_maxJavaVersion = "11";
    modernHome("C:\\jdk-17", "17.0.9");
    m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17");
    EXPECT_EQ(failureOfLocate(), "No acceptable JVMs were found.");
    EXPECT_NE(text().find("candidate: registry HKLM\\SOFTWARE\\JavaSoft\\JDK; home C:\\jdk-17; version 17.0.9; "
                          "JDK; server JVM C:\\jdk-17\\bin\\server\\jvm.dll exists; key 017.000.009.000.B0.D0.; "
                          "not acceptable: version above runova.max.java.version=11; a JDK, but "
                          "runova.java.bundle=require_jre; a server JVM, but runova.bin.jvm.dir=require_client\n"),
              std::string::npos)
        << text();
    EXPECT_EQ(text().find("now the sources of today"), std::string::npos);  // ranked together
    // The report closes with the same message the start ends with.
    EXPECT_EQ(lastLine(), "none chosen: No acceptable JVMs were found.");
}

TEST_F(SelectionReportTest, WhyNoneWasChosen) {
    report();
    struct Case {
        const char* name;
        SelectionSettings settings;
        std::string last;
    };
    // Each of the three settings makes selection fail in another place: a library path without a
    // file, a bundle wish that is not a known word, and a home without a JVM library.
    SelectionSettings missingLibrary;
    missingLibrary.m_customJvmPath = "C:\\gone\\jvm.dll";
    SelectionSettings badWish;
    badWish.m_customJavaBundle = "prefer_jdk";
    SelectionSettings emptyHome;
    emptyHome.m_customJavaHomePath = "C:\\empty";
    m_platform.addFolder("C:\\empty");
    // A JRE is registered during all three runs, yet the expected messages are about the wish: a
    // configured library or home that fails is not replaced by an installed runtime.
    m_platform.setRegistryString(std::string(WindowsRegistry::kJreKey) + "\\1.8.0_401", "JavaHome", "C:\\jre8");
    m_platform.addFile("C:\\jre8\\bin\\client\\jvm.dll");
    const Case cases[] = {
        {"missing library", missingLibrary, "none chosen: This JVM file could not be found: C:\\gone\\jvm.dll"},
        {"bad wish", badWish, "none chosen: Desired Java bundle settings are not correct."},
        {"empty home", emptyHome, "none chosen: A JVM could not be found for Java home: C:\\empty"},
    };
    for (const Case& c : cases) {
        m_settings = c.settings;
        // The returned detail is dropped because the report is what counts here. The file grows
        // with each run, so lastLine() sees the newest one.
        failureOfLocate();
        EXPECT_EQ(lastLine(), c.last) << c.name;
    }
    // Searches the whole text, since the account of the empty home follows those of the two
    // earlier runs. It also fixes the order of the attempts: the client library in both folders
    // comes before the server one.
    EXPECT_NE(text().find("source: runova.java.home.path C:\\empty\n"
                          "  tried C:\\empty\\bin\\client\\jvm.dll: missing\n"
                          "  tried C:\\empty\\jre\\bin\\client\\jvm.dll: missing\n"
                          "  tried C:\\empty\\bin\\server\\jvm.dll: missing\n"),
              std::string::npos)
        << text();
}

// Every folder under the JVM root that is no candidate is named, with why.
TEST_F(SelectionReportTest, FoldersSkippedUnderTheRootAreNamed) {
    report();
    m_platform.setOperatingSystem(Platform::OperatingSystem::Posix);
    m_platform.addFolder("/support");
    // Replaces the Windows path that report() has just set. text() reads from kReport, so this
    // test fetches the file itself.
    m_platform.setEnvironmentVariable(SelectionReport::kVariable, "/support/report.txt");
    const std::string root = "/usr/lib/jvm/";
    // The first folders lack one thing each: this one has a library but no release file, and the
    // next has a release file without a JAVA_VERSION line.
    m_platform.addFile(root + "no-release/lib/server/libjvm.so");
    m_platform.addFile(root + "no-version/release", "IMPLEMENTOR=\"x\"\n");
    m_platform.addFile(root + "no-version/lib/server/libjvm.so");
    // The byte order mark stands before the key. RuntimeLayout::releaseVersionOf() removes it from
    // the first line, so the folder counts as version 17.0.9. The escape ends before the J, which
    // is no hexadecimal digit.
    m_platform.addFile(root + "with-bom/release", "\xEF\xBB\xBFJAVA_VERSION=\"17.0.9\"\n");
    m_platform.addFile(root + "with-bom/lib/server/libjvm.so");
    // The same version twice, both without javac and so both JREs: the second is skipped and its
    // line names the first. 17.0.15 must also win over the 17.0.9 of with-bom, which a plain text
    // comparison of the versions would get wrong.
    for (const char* name : {"java-17", "java-17-link"}) {
        m_platform.addFile(root + name + "/release", "JAVA_VERSION=\"17.0.15\"\n");
        m_platform.addFile(root + name + "/lib/server/libjvm.so");
    }
    EXPECT_EQ(locate(m_platform).m_jvmPath, root + "java-17/lib/server/libjvm.so");
    const std::string report = m_platform.fileContent("/support/report.txt").value_or("");
    // The 2 candidates are java-17 and with-bom; the other three folders get a line saying why
    // they were skipped. The last entry has no line feed because only the start of that line is
    // compared.
    for (const std::string& line : std::vector<std::string>{
             std::string("source: folder /usr/lib/jvm: 2 candidates\n"),
             "  skipped " + root + "java-17-link: the same JRE version as " + root + "java-17\n",
             "  skipped " + root + "no-release: no release file\n",
             "  skipped " + root + "no-version: its release file names no JAVA_VERSION\n",
             "candidate: folder /usr/lib/jvm; home " + root + "with-bom; version 17.0.9; JRE;",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
    }
}

TEST_F(SelectionReportTest, ALibraryOfTheOtherWidthIsNamedAsSuch) {
    report();
    modernHome("C:\\jdk-17", "17.0.9");
    m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17");
    m_platform.setLibraryWidth("C:\\jdk-17\\bin\\server\\jvm.dll", kOtherWidth);
    m_platform.addFile("C:\\home\\bin\\client\\jvm.dll");
    m_platform.setLibraryWidth("C:\\home\\bin\\client\\jvm.dll", kOtherWidth);
    // The same words must appear on two routes: ranked() gets them from rejections() for the
    // registered JDK, and tried() is handed them as the problem of the library in the configured
    // home.
    const std::string cannotLoad =
        "a " + kOtherBits + "-bit JVM library, which this " + kBits + "-bit launcher cannot load";
    EXPECT_EQ(failureOfLocate(), "No acceptable JVMs were found.");
    EXPECT_NE(text().find("key 017.000.009.000.B1.D1.; not acceptable: " + cannotLoad + "\n"), std::string::npos)
        << text();
    m_settings.m_customJavaHomePath = "C:\\home";
    EXPECT_EQ(failureOfLocate(), "A JVM could not be found for Java home: C:\\home");
    EXPECT_NE(text().find("  tried C:\\home\\bin\\client\\jvm.dll: exists, " + cannotLoad + "\n"), std::string::npos)
        << text();
}

TEST_F(SelectionReportTest, RuntimesOfTheOtherWidthAreNamedWhenNoneFits) {
    report();
    modernHome("C:\\Program Files\\Java\\jdk-21", "21.0.1");
    // Recorded in the other width's view alone, so this launcher's own view offers no candidate
    // and the note is the one trace of the runtime in the report.
    m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome", "C:\\Program Files\\Java\\jdk-21",
                                 Platform::RegistryView::OtherWidth);
    EXPECT_EQ(failureOfLocate(), "No acceptable JVMs were found.");
    // The note has to stand directly before the closing line, and it names the home with its
    // version and source, so the reader sees what is installed and why it does not fit.
    EXPECT_NE(text().find("note: the registry's " + kOtherBits + "-bit view lists " + kOtherBits +
                          "-bit runtimes, which this " + kBits + "-bit launcher cannot load; use the " + kOtherBits +
                          "-bit launcher.exe, or install a " + kBits + "-bit runtime:\n"
                          "  C:\\Program Files\\Java\\jdk-21 (version 21.0.1, registry HKLM\\SOFTWARE\\JavaSoft\\JDK "
                          "(the other width's view))\n"
                          "none chosen: No acceptable JVMs were found.\n"),
              std::string::npos)
        << text();
}

// A 32-bit Windows has one registry view: the other width's is the same.
TEST_F(SelectionReportTest, HomesSeenInTheOwnViewAreNotNamedAgain) {
    report();
    // A minimum no home here reaches makes selection fail, as in the test above where the note
    // appears. Without a failure the missing note would prove little.
    m_settings.m_minJavaVersion = "99";
    modernHome("C:\\jdk-17", "17.0.9");
    // Both views list the same home. It was already a candidate in the launcher's own view, so
    // naming it again as a runtime of the other width would mislead.
    for (const auto view : {Platform::RegistryView::OwnWidth, Platform::RegistryView::OtherWidth}) {
        m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17", view);
    }
    EXPECT_EQ(failureOfLocate(), "No acceptable JVMs were found.");
    EXPECT_EQ(text().find("note:"), std::string::npos) << text();
}

// Tries two ways for the append to go wrong: a folder that does not exist, and an exception out of
// the platform. In both cases the same JVM must be chosen and no error box shown.
TEST_F(SelectionReportTest, AReportThatCannotBeWrittenStopsNothing) {
    m_platform.setEnvironmentVariable(SelectionReport::kVariable, "C:\\No Such Folder\\report.txt");
    modernHome("C:\\jdk-17", "17.0.9");
    m_platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "C:\\jdk-17");
    EXPECT_EQ(locate(m_platform).m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll");
    struct Throwing : PlatformWrapper {
        using PlatformWrapper::PlatformWrapper;
        // std::bad_alloc derives from std::exception, so the handler in write() catches it. Were
        // it to escape, the noexcept on write() would end the process.
        bool appendToFile(const std::string&, const std::string&) override { throw std::bad_alloc(); }
    } throwing(m_platform);
    EXPECT_EQ(locate(throwing).m_jvmPath, "C:\\jdk-17\\bin\\server\\jvm.dll");
    EXPECT_TRUE(m_platform.errorBoxes().empty());
}

TEST_F(SelectionReportTest, TheConfiguredLibrary) {
    report();
    m_platform.addFile("C:\\custom\\jvm.dll");
    m_settings.m_customJvmPath = "C:\\custom\\jvm.dll";
    locate(m_platform);
    // A configured library is a single attempt: its source line has no candidate count, no ranking
    // follows, and the chosen line gives the path alone because the record has no home.
    EXPECT_NE(text().find("source: runova.jvm.path\n  tried C:\\custom\\jvm.dll: exists\nchosen: C:\\custom\\jvm.dll\n"),
              std::string::npos)
        << text();
}

}  // namespace
}  // namespace launcher
