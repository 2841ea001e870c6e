#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_JVMROOTREGISTRYKEY_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_JVMROOTREGISTRYKEY_H

#include "platform/Platform.h"

#include <memory>
#include <string>
#include <vector>

namespace launcher {

// Linux has no registry. The launcher's JVM discovery reads the two JavaSoft
// keys, so this class offers them as a read-only view of a folder of installed
// JVMs (/usr/lib/jvm, or whatever CASHVIGIL_JVM_ROOT names):
//   - every sub-folder holding a "release" file is one installation; its
//     JAVA_VERSION (quotes stripped) is the sub-key name, its path the
//     "JavaHome" value;
//   - a folder whose bin/ holds javac is listed under the JDK key, any other
//     under the JRE key;
//   - sub-keys come in byte order of the folder names; as in a real registry
//     no two sub-keys of a key share a name, so of two folders giving the same
//     version only the first is listed.
// Key paths and value names compare as Windows compares them: backslash
// separators, letters in any case.
class JvmRootRegistryKey final : public Platform::RegistryKey {
public:
    struct SubKey {
        std::string name;      // the version
        std::string javaHome;  // the "JavaHome" value
    };

    static constexpr const char* kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
    static constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

    // Opens one of the two keys or one of their sub-keys, as the installations
    // below jvmRoot are right now; null for any other path.
    static std::unique_ptr<Platform::RegistryKey> open(const std::string& path,
                                                       const std::string& jvmRoot);

    // A key with sub-keys (one of the two JavaSoft keys).
    explicit JvmRootRegistryKey(std::vector<SubKey> subKeys);
    // A sub-key with its "JavaHome" value.
    explicit JvmRootRegistryKey(std::string javaHome);

    bool enumerateSubKey(std::uint32_t index, std::size_t bufferSize, std::string& name) override;
    bool queryStringValue(const std::string& valueName, std::size_t bufferSize,
                          std::string& value) override;

private:
    std::vector<SubKey> m_subKeys;
    std::string m_javaHome;
    bool m_hasJavaHome = false;
};

}  // namespace launcher

#endif
