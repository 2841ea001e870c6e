#include "startup/ErrorReporter.h"

#include <cstdlib>

#include "platform/Platform.h"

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

void ErrorReporter::exitWithError(const std::string& detail) {
    tellObserver(detail);
    showAndExit(m_showDetail ? m_errorText + " " + detail : m_errorText);
}

void ErrorReporter::exitWithDefaultError() {
    tellObserver(m_errorText);
    showAndExit(m_errorText);
}

void ErrorReporter::showAndExit(const std::string& text) {
    m_platform.showErrorBox(m_platform.executablePath(), text);
    m_platform.exitProcess(1);
    // Platform::exitProcess never returns; this only satisfies the compiler,
    // which does not carry [[noreturn]] through a virtual call.
    std::abort();
}

void exitWithError(const std::string& detail) { ErrorReporter::current().exitWithError(detail); }

void exitWithDefaultError() { ErrorReporter::current().exitWithDefaultError(); }

}  // namespace launcher
