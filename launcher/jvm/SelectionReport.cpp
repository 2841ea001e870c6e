/*
 * Collects the account of one JVM selection in memory and appends it to the file an environment
 * variable names. The reporting methods add lines to m_text, and write() hands the text over once.
 * From the end of its construction the report is also the error reporter's failure observer, so a
 * failure during selection arrives in failing(), which adds the closing line and writes what there
 * is. The helpers at the top put a record's values and the reasons against it into words.
 */
#include "jvm/SelectionReport.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "jvm/SelectionSettings.h"
#include "platform/Platform.h"
#include "startup/GuardScope.h"

namespace launcher {

namespace {

std::string orNone(const std::string& text) { return text.empty() ? "(none)" : text; }

std::string bundleName(const std::string& bundle) {
    if (bundle == "sdk") return "JDK";
    if (bundle == "jre") return "JRE";
    return orNone(bundle);
}

std::string widthWords(unsigned width) {
    return "a " + std::to_string(width) + "-bit JVM library, which this " + std::to_string(JVMRecord::kLauncherWidth) +
           "-bit launcher cannot load";
}

// Why selection found a record unacceptable, in the words of the .lap keys.
std::vector<std::string> rejections(const JVMRecord& record, const SelectionSettings& settings) {
    // The four checks are independent, so one record can collect up to four reasons, in the order
    // version, library, bundle, kind.
    std::vector<std::string> reasons;
    const bool preRelease = !record.m_preRelease.empty();
    if (!settings.isVersionAtLeastMin(record.m_version, preRelease)) {
        reasons.push_back("version below runova.min.java.version=" + settings.m_minJavaVersion);
    } else if (!settings.isVersionAtMostMax(record.m_version, preRelease)) {
        reasons.push_back("version above runova.max.java.version=" + settings.m_maxJavaVersion);
    }
    // A known library problem already explains why it cannot be loaded, so the width is looked at
    // only when there is none.
    if (!record.m_libraryProblem.empty()) {
        reasons.push_back(record.m_libraryProblem);
    } else if (record.isOfOtherWidth()) {
        reasons.push_back(widthWords(record.m_libraryWidth));
    }
    const std::string& bundleWish = settings.m_customJavaBundle;
    // Only the two "require_" wishes can reject a record; any other value matches neither test and
    // adds no reason.
    if ((bundleWish == "require_sdk" && record.m_javaBundle != "sdk") ||
        (bundleWish == "require_jre" && record.m_javaBundle != "jre")) {
        reasons.push_back("a " + bundleName(record.m_javaBundle) + ", but runova.java.bundle=" + bundleWish);
    }
    const std::string& kindWish = settings.m_customBinJvmDir;
    if ((kindWish == "require_client" && record.m_binJvmDir != "client") ||
        (kindWish == "require_server" && record.m_binJvmDir != "server")) {
        reasons.push_back("a " + record.m_binJvmDir + " JVM, but runova.bin.jvm.dir=" + kindWish);
    }
    return reasons;
}

// A library file that is there, or an entry of its name that is no file.
std::string presence(const std::string& problem) {
    // Tests for a prefix. An empty or shorter problem compares as unequal and gives "exists",
    // without an exception, since position 0 is valid in any string.
    return problem.compare(0, JVMRecord::kNotARegularFile.size(), JVMRecord::kNotARegularFile) == 0 ? "present"
                                                                                                 : "exists";
}

std::string describe(const JVMRecord& record) {
    return record.m_source.empty() ? std::string() : record.m_source + "; ";
}

}  // namespace

std::unique_ptr<SelectionReport> SelectionReport::fromEnvironment(Platform& platform) {
    const std::optional<std::string> path = platform.environmentVariable(kVariable);
    if (!path || path->empty()) return nullptr;
    return std::make_unique<SelectionReport>(platform, *path);
}

// The installed reporter may be null. Its pointer is kept without ownership and used again in the
// destructor, so the reporter must outlive this report, as must the platform.
SelectionReport::SelectionReport(Platform& platform, std::string path)
    : m_platform(platform), m_path(std::move(path)), m_errors(ErrorReporter::installed()) {
    m_text = "==== JVM selection of " + m_platform.executablePath() + " (process " +
             std::to_string(m_platform.processId()) + ", a " + std::to_string(sizeof(void*) * 8) +
             "-bit launcher)\n";
    // Last: a report whose construction failed must not be told the failure.
    if (m_errors != nullptr) m_errors->setFailureObserver(this);
}

SelectionReport::~SelectionReport() {
    // The reporter must not keep a pointer to a destroyed report. The comparison leaves another
    // observer in place if one has been set since.
    if (m_errors != nullptr && m_errors->failureObserver() == this) m_errors->setFailureObserver(nullptr);
}

void SelectionReport::wishes(const SelectionSettings& settings) {
    line("wishes: runova.jvm.path=" + orNone(settings.m_customJvmPath) +
         ", runova.java.home.path=" + orNone(settings.m_customJavaHomePath) +
         ", runova.java.bundle=" + orNone(settings.m_customJavaBundle) +
         ", runova.bin.jvm.dir=" + orNone(settings.m_customBinJvmDir) +
         ", runova.min.java.version=" + orNone(settings.m_minJavaVersion) +
         ", runova.max.java.version=" + orNone(settings.m_maxJavaVersion) +
         ", runova.java.rank.all.sources=" + (settings.m_rankAllSources ? "yes" : "no"));
}

void SelectionReport::line(const std::string& text) { m_text += text + "\n"; }

void SelectionReport::source(const std::string& description, std::size_t candidates) {
    line("source: " + description + ": " + std::to_string(candidates) +
         (candidates == 1 ? " candidate" : " candidates"));
}

void SelectionReport::tried(const std::string& jvmPath, bool exists, const std::string& problem) {
    // The problem counts only for a library that exists. One of the wrong width reads "exists, a
    // 32-bit JVM library, ...", and one whose problem starts with kNotARegularFile reads "present,
    // ...".
    const std::string state = !exists ? "missing" : problem.empty() ? "exists" : presence(problem) + ", " + problem;
    line("  tried " + jvmPath + ": " + state);
}

void SelectionReport::withoutJvmLibrary(const JVMRecord& record, const std::string& clientPath,
                                        const std::string& serverPath) {
    line("candidate: " + describe(record) + "home " + record.m_javaHomePath + "; version " +
         orNone(record.m_version + record.m_preRelease) + "; " + bundleName(record.m_javaBundle) + "; JVM " + clientPath +
         " missing, " + serverPath + " missing; not acceptable: no JVM library");
}

void SelectionReport::ranked(const JVMRecordList& candidates, const SelectionSettings& settings) {
    for (const JVMRecord& record : candidates) {
        std::string text = "candidate: " + describe(record) + "home " + record.m_javaHomePath + "; version " +
                           orNone(record.m_version + record.m_preRelease) + "; " + bundleName(record.m_javaBundle) + "; " +
                           record.m_binJvmDir + " JVM " + record.m_jvmPath +
                           " " + presence(record.m_libraryProblem) + "; key " +
                           record.m_comparableVersion + "; ";
        // The verdict comes from the record, while rejections() works the reasons out anew from
        // the settings. A rule added to selection has to be added there too, or the line will give
        // no reason for it.
        if (record.m_acceptable) {
            text += "acceptable";
        } else {
            text += "not acceptable:";
            for (const std::string& reason : rejections(record, settings)) text += " " + reason + ";";
            // Drops the semicolon after the last reason. If there were no reasons it drops the
            // colon instead, leaving "not acceptable".
            text.pop_back();
        }
        line(text);
    }
}

void SelectionReport::chosen(const JVMRecord& record) {
    // A record without a home, such as one for a library configured by its path, is reported by
    // that path alone, with no empty home, version or key.
    line("chosen: " + record.m_jvmPath +
         (record.m_javaHomePath.empty() ? std::string()
                                        : " (home " + record.m_javaHomePath + ", version " +
                                              orNone(record.m_version + record.m_preRelease) + ", key " + record.m_comparableVersion +
                                              ")"));
}

void SelectionReport::none(const std::string& reason) { line("none chosen: " + reason); }

void SelectionReport::write() noexcept {
    if (m_written) return;
    // Set before the append, so a failed append is not tried again, and a call coming back here
    // through failing() during the append would return at once.
    m_written = true;
    const GuardScope passedOver(GuardScope::kPassedOver);
    try {
        m_platform.appendToFile(m_path, m_text);
    } catch (const std::exception&) {
        // A report is a help, never a reason not to start.
    }
}

// Called by the error reporter when a start fails. Once write() has run, the line added here stays
// in memory and does not reach the file.
void SelectionReport::failing(const std::string& detail) noexcept {
    // Adding the line can itself run out of memory. That is swallowed so that write() below still
    // saves the lines collected before.
    try {
        none(detail);
    } catch (const std::exception&) {
    }
    write();
}

}  // namespace launcher
