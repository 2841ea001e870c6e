#ifndef CASHVIGIL_LAUNCHER_JVM_JVMSOURCE_H
#define CASHVIGIL_LAUNCHER_JVM_JVMSOURCE_H

#include <string>
#include <vector>

#include "jvm/JVMRecord.h"

namespace launcher {

// One place where discovery finds installed Java runtimes: a registry key, a
// folder of runtimes, an environment variable. A source only collects: each
// candidate carries its bundle, version text, home and (when the source knows
// it) the folder of its JVM kinds; selection checks and ranks them.
class JvmSource {
public:
    JvmSource() = default;
    JvmSource(const JvmSource&) = delete;
    JvmSource& operator=(const JvmSource&) = delete;
    virtual ~JvmSource() = default;

    // Where the candidates come from, in words for the selection report
    // ("registry HKLM\SOFTWARE\JavaSoft\JDK").
    virtual std::string description() const = 0;

    // Appends this source's candidates to the list, in the source's order.
    virtual void addCandidates(JVMRecordList& candidates) = 0;

    // What the source looked at and left out, each with why ("<folder>: no
    // release file"), for the selection report.
    const std::vector<std::string>& skipped() const { return m_skipped; }

protected:
    void skip(const std::string& what, const std::string& why) { m_skipped.push_back(what + ": " + why); }

private:
    std::vector<std::string> m_skipped;
};

}  // namespace launcher

#endif
