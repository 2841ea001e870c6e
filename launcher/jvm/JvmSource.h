#ifndef CASHVIGIL_LAUNCHER_JVM_JVMSOURCE_H
#define CASHVIGIL_LAUNCHER_JVM_JVMSOURCE_H

#include <string>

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
};

}  // namespace launcher

#endif
