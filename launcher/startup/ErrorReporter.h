#ifndef CASHVIGIL_LAUNCHER_STARTUP_ERRORREPORTER_H
#define CASHVIGIL_LAUNCHER_STARTUP_ERRORREPORTER_H

#include <string>

namespace launcher {

class Platform;

// The launcher's one way of reporting a failure: one error box, then exit
// code 1. The error text and the show-detail switch are process-wide; the
// configuration changes them when their lines are applied.
//
// The entry point installs the reporter for the real platform; a test installs
// one for its fake platform (ScopedErrorReporter) and uninstalls it afterwards.
class ErrorReporter {
public:
    static constexpr const char* kDefaultErrorText = "Error in Java launcher.";

    // Told the detail of a failure just before its box is shown, once: the
    // JVM selection report writes down why a start ended there. Must not
    // throw.
    class FailureObserver {
    public:
        virtual ~FailureObserver() = default;
        virtual void failing(const std::string& detail) noexcept = 0;
    };

    explicit ErrorReporter(Platform& platform);
    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;
    virtual ~ErrorReporter() = default;

    // Makes this reporter the process-wide one (null uninstalls).
    static void install(ErrorReporter* reporter);
    static ErrorReporter& current();
    // The installed reporter, or null before the entry point installed one.
    static ErrorReporter* installed();

    // At most one observer; null removes it. Not owned.
    void setFailureObserver(FailureObserver* observer) { m_observer = observer; }
    FailureObserver* failureObserver() const { return m_observer; }

    void setErrorText(const std::string& text) { m_errorText = text; }
    void setShowDetail(bool showDetail) { m_showDetail = showDetail; }
    const std::string& errorText() const { return m_errorText; }
    bool showDetail() const { return m_showDetail; }

    // Box text: the error text, or with show-detail on the error text, one
    // space and the detail. Caption: the executable's full path.
    [[noreturn]] void exitWithError(const std::string& detail);
    // Box text: the error text alone, whatever the switch says.
    [[noreturn]] void exitWithDefaultError();

private:
    [[noreturn]] void showAndExit(const std::string& text);
    void tellObserver(const std::string& detail);

    Platform& m_platform;
    FailureObserver* m_observer = nullptr;
    std::string m_errorText = kDefaultErrorText;
    bool m_showDetail = false;
};

// The launcher-wide free functions, reporting through the installed reporter.
[[noreturn]] void exitWithError(const std::string& detail);
[[noreturn]] void exitWithDefaultError();

// Installs a reporter for the lifetime of a scope (tests, the entry point).
class ScopedErrorReporter {
public:
    explicit ScopedErrorReporter(Platform& platform) : m_reporter(platform) {
        ErrorReporter::install(&m_reporter);
    }
    ~ScopedErrorReporter() { ErrorReporter::install(nullptr); }
    ScopedErrorReporter(const ScopedErrorReporter&) = delete;
    ScopedErrorReporter& operator=(const ScopedErrorReporter&) = delete;
    ErrorReporter& reporter() { return m_reporter; }

private:
    ErrorReporter m_reporter;
};

}  // namespace launcher

#endif
