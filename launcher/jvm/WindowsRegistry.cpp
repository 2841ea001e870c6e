#include "jvm/WindowsRegistry.h"

#include <cstdint>

#include "platform/Platform.h"
#include "startup/Guarded.h"

namespace launcher {

namespace {

// Sub-key names and values are read into buffers of this many bytes, the
// terminating zero included: a value holds at most 259 characters.
constexpr std::size_t kRegistryBufferSize = 260;
constexpr const char* kFailureText = "Error getting JVM paths from registry.";
// No registry-view flag: the view of the process's own width.
constexpr Platform::RegistryView kOwnView = Platform::RegistryView::OwnWidth;

}  // namespace

WindowsRegistry::WindowsRegistry(Platform& platform) : m_platform(platform) {}

std::string WindowsRegistry::getStringValue(const std::string& subKeyPath,
                                            const std::string& valueName) {
    return guarded(kFailureText, [&] {
        std::string value;
        const auto key = m_platform.openLocalMachineKey(subKeyPath, kOwnView);
        if (key == nullptr || !key->queryStringValue(valueName, kRegistryBufferSize, value)) {
            return std::string();
        }
        return value;
    });
}

void WindowsRegistry::addJdkPaths(JVMRecordList& candidates) {
    guarded(kFailureText, [&] { addPaths(candidates, kJdkKey, "sdk"); });
}

void WindowsRegistry::addJrePaths(JVMRecordList& candidates) {
    guarded(kFailureText, [&] { addPaths(candidates, kJreKey, "jre"); });
}

void WindowsRegistry::addPaths(JVMRecordList& candidates, const std::string& keyPath,
                               const std::string& bundle) {
    const auto key = m_platform.openLocalMachineKey(keyPath, kOwnView);
    if (key == nullptr) return;  // no such installation: not an error

    std::string subKeyName;
    // Enumeration ends at the first index that does not succeed, whatever
    // the reason.
    for (std::uint32_t index = 0; key->enumerateSubKey(index, kRegistryBufferSize, subKeyName);
         ++index) {
        if (subKeyName.empty()) continue;
        const std::string home = getStringValue(keyPath + "\\" + subKeyName, "JavaHome");
        if (home.empty()) continue;

        JVMRecord record;
        record.m_javaBundle = bundle;
        record.m_javaHomePath = home;
        record.m_version = subKeyName;
        candidates.push_back(std::move(record));
    }
}

}  // namespace launcher
