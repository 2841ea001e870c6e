#include "jvm/WindowsRegistrySource.h"

#include "jvm/WindowsRegistry.h"

namespace launcher {

std::string WindowsRegistrySource::description() const {
    return std::string("registry HKLM\\") +
           (m_key == Key::Jdk ? WindowsRegistry::kJdkKey : WindowsRegistry::kJreKey);
}

void WindowsRegistrySource::addCandidates(JVMRecordList& candidates) {
    const std::size_t first = candidates.size();
    WindowsRegistry registry(m_platform);
    if (m_key == Key::Jdk) {
        registry.addJdkPaths(candidates);
    } else {
        registry.addJrePaths(candidates);
    }
    const std::string source = description();
    for (std::size_t i = first; i < candidates.size(); ++i) candidates[i].m_source = source;
}

}  // namespace launcher
