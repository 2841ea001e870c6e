#ifndef CASHVIGIL_LAUNCHER_CONFIGURATION_JVMSELECTOR_H
#define CASHVIGIL_LAUNCHER_CONFIGURATION_JVMSELECTOR_H

#include <functional>

namespace launcher {

class JVMRecord;
class Platform;
class Properties;

// Chooses the JVM between the fourth and the fifth configuration pass. The
// record returned must outlive the process's use of the settings record.
using JvmSelector = std::function<const JVMRecord&(Properties&, Platform&)>;

// The launcher's own selection: the JVM locator.
JvmSelector defaultJvmSelector();

}  // namespace launcher

#endif
