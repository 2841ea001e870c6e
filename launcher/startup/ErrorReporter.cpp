#include "startup/ErrorReporter.h"

#include <cstdlib>

#include "platform/Platform.h"
#include "startup/GuardScope.h"

namespace launcher {

namespace {
ErrorReporter* g_reporter = nullptr;
}

ErrorReporter::ErrorReporter(Platform& platform) : m_platform(platform) {}

void ErrorReporter::install(ErrorReporter* reporter) { g_reporter = reporter; }

ErrorReporter& ErrorReporter::current() {
    // Reporting before the entry point installed a reporter is a programming
    // error; there is no box to show it in.
    if (g_reporter == nullptr) std::abort();
    return *g_reporter;
}

ErrorReporter* ErrorReporter::installed() { return g_reporter; }

void ErrorReporter::tellObserver(const std::string& detail) {
    FailureObserver* const observer = m_observer;
    m_observer = nullptr;  // once: a failure while it writes is not told again
    if (observer != nullptr) observer->failing(detail);
}

// From here on the process ends with the message chosen: whatever fails
// while it is told and shown (GuardScope::kReporting) must neither reach an
// outer handler (a second, wrong message) nor escape the launcher's main
// routine.
void ErrorReporter::exitWithError(const std::string& detail) {
    const GuardScope reporting(GuardScope::kReporting);
    tellObserver(detail);
    if (!m_showDetail) showAndExit(m_errorText);
    std::string text;
    try {
        text = m_errorText + " " + detail;
    } catch (...) {
        showAndExit(m_errorText);  // no memory for the detail: the text alone
    }
    showAndExit(text);
}

void ErrorReporter::exitWithDefaultError() {
    const GuardScope reporting(GuardScope::kReporting);
    tellObserver(m_errorText);
    showAndExit(m_errorText);
}

void ErrorReporter::showAndExit(const std::string& text) {
    {
        std::string caption;
        try {
            caption = m_platform.executablePath();
        } catch (...) {
            // A box without its caption still tells what went wrong.
        }
        try {
            m_platform.showErrorBox(caption, text);
        } catch (...) {
            // Nothing else can be shown; the exit code still tells.
        }
    }
    m_platform.exitProcess(1);
    // Platform::exitProcess never returns; this only satisfies the compiler,
    // which does not carry [[noreturn]] through a virtual call.
    std::abort();
}

void exitWithError(const std::string& detail) { ErrorReporter::current().exitWithError(detail); }

void exitWithDefaultError() { ErrorReporter::current().exitWithDefaultError(); }

}  // namespace launcher
