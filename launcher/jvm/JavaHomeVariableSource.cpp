#include "jvm/JavaHomeVariableSource.h"

#include <optional>

#include "jvm/InstallerRegistrySource.h"
#include "jvm/JavaHomeProbe.h"
#include "platform/Platform.h"

namespace launcher {

std::string JavaHomeVariableSource::description() const {
    return std::string("environment variable ") + kVariable;
}

void JavaHomeVariableSource::addCandidates(JVMRecordList& candidates) {
    const std::optional<std::string> value = m_platform.environmentVariable(kVariable);
    if (!value || value->empty()) return;
    const std::string home = withoutTrailingSeparators(m_platform, *value);
    candidates.push_back(m_homes.candidate(home, "", "", description()));
}

}  // namespace launcher
