#ifndef CASHVIGIL_LAUNCHER_JVM_SELECTIONREPORT_H
#define CASHVIGIL_LAUNCHER_JVM_SELECTIONREPORT_H

#include <cstddef>
#include <memory>
#include <string>

#include "jvm/JVMRecord.h"
#include "startup/ErrorReporter.h"

namespace launcher {

class Platform;
struct SelectionSettings;

// A plain-text account of one JVM selection for support staff, appended to
// the file that the environment variable CASHVIGIL_LAUNCHER_REPORT names:
// the wishes, every source consulted, every candidate (source, home,
// version, comparable key, JVM library and whether it exists, acceptable or
// not and why), and the one chosen or why none was. Without the variable
// there is no report and selection does exactly what it does otherwise.
//
// The text is collected while selection runs and written once at its end,
// also when the start ends there with a message. A report that cannot be
// written is given up silently: it never stops a start.
class SelectionReport final : private ErrorReporter::FailureObserver {
public:
    static constexpr const char* kVariable = "CASHVIGIL_LAUNCHER_REPORT";

    // A report when the variable names a file; null otherwise.
    static std::unique_ptr<SelectionReport> fromEnvironment(Platform& platform);

    SelectionReport(Platform& platform, std::string path);
    ~SelectionReport() override;
    SelectionReport(const SelectionReport&) = delete;
    SelectionReport& operator=(const SelectionReport&) = delete;

    void wishes(const SelectionSettings& settings);
    void line(const std::string& text);
    void source(const std::string& description, std::size_t candidates);
    // problem: why a library that exists cannot be loaded (see
    // JVMRecord::whyNotLoadable); empty otherwise.
    void tried(const std::string& jvmPath, bool exists, const std::string& problem = std::string());
    // A candidate dropped because neither of its JVM libraries exists.
    void withoutJvmLibrary(const JVMRecord& record, const std::string& clientPath,
                           const std::string& serverPath);
    // The candidates after ranking, acceptable or not, with the reasons.
    void ranked(const JVMRecordList& candidates, const SelectionSettings& settings);
    void chosen(const JVMRecord& record);
    void none(const std::string& reason);

    // Appends the text collected so far to the file; later calls do nothing.
    void write() noexcept;

private:
    void failing(const std::string& detail) noexcept override;

    Platform& m_platform;
    std::string m_path;
    std::string m_text;
    bool m_written = false;
    ErrorReporter* m_errors;
};

}  // namespace launcher

#endif
