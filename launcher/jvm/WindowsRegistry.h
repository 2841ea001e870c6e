#ifndef CASHVIGIL_LAUNCHER_JVM_WINDOWSREGISTRY_H
#define CASHVIGIL_LAUNCHER_JVM_WINDOWSREGISTRY_H

#include <string>

#include "jvm/JVMRecord.h"

namespace launcher {

class Platform;

// Lists the Java installations recorded under HKEY_LOCAL_MACHINE: one
// candidate per direct sub-key of the JDK and JRE keys, with the sub-key name
// as version and its "JavaHome" value as home. It only collects; versions,
// bundles and JVM kinds are checked by selection.
class WindowsRegistry {
public:
    static constexpr const char* kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
    static constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

    explicit WindowsRegistry(Platform& platform);
    WindowsRegistry(const WindowsRegistry&) = delete;
    WindowsRegistry& operator=(const WindowsRegistry&) = delete;
    virtual ~WindowsRegistry() = default;

    // The string value of a key under HKEY_LOCAL_MACHINE; empty when the key
    // cannot be opened or the value is missing, too long or unreadable.
    std::string getStringValue(const std::string& subKeyPath, const std::string& valueName);

    // Append one record per usable sub-key, in enumeration order.
    void addJdkPaths(JVMRecordList& candidates);
    void addJrePaths(JVMRecordList& candidates);

private:
    void addPaths(JVMRecordList& candidates, const std::string& keyPath,
                  const std::string& bundle);

    Platform& m_platform;
};

}  // namespace launcher

#endif
