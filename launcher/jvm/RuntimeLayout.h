#ifndef CASHVIGIL_LAUNCHER_JVM_RUNTIMELAYOUT_H
#define CASHVIGIL_LAUNCHER_JVM_RUNTIMELAYOUT_H

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace launcher {

// Where a Java runtime keeps its files, per operating system. The JVM
// library of kind <kind> ("client", "server") is <kinds folder><kind>/<library>:
//
//   Windows  <home>\bin\<kind>\jvm.dll          JRE, and JDK 9 and later
//            <home>\jre\bin\<kind>\jvm.dll      JDK up to 8
//   POSIX    <home>/lib/<kind>/libjvm.so        JRE and JDK 9 and later
//            <home>/jre/lib/<arch>/<kind>/...   JDK up to 8
//            <home>/lib/<arch>/<kind>/...       JRE up to 8
//
// <arch> is the JDK's name for the processor this launcher runs on (the
// library must match it): "amd64", "i386", "aarch64", ...
class RuntimeLayout {
public:
    explicit RuntimeLayout(const Platform& platform) : m_platform(platform) {}

    // "jvm.dll" on Windows, "libjvm.so" on POSIX.
    std::string jvmLibraryName() const;

    // The kinds folders of a home, in the order they are tried, each ending
    // with the path separator: Windows bin\, jre\bin\; POSIX lib/,
    // jre/lib/<arch>/, lib/<arch>/.
    std::vector<std::string> kindsFolders(const std::string& javaHome) const;

    // The kinds folder of an installation recorded under the registry's JDK
    // ("sdk") or JRE key: Windows home\bin\ (JRE) or home\jre\bin\ (JDK).
    // POSIX: home/jre/lib/<arch>/ for a JDK whose home has a jre folder,
    // else home/lib/. Asks the platform whether the jre folder exists.
    std::string registryKindsFolder(Platform& platform, const std::string& javaHome, bool isJdk) const;

    // <home>/bin/javac, or <home>\bin\javac.exe: present in a JDK only.
    std::string javacPath(const std::string& javaHome) const;

    // <home>/release, the file a runtime describes itself in.
    std::string releasePath(const std::string& javaHome) const;

    // The JDK's name for this launcher's processor ("amd64" on x86-64).
    static std::string jdkArchitectureName();

    // JAVA_VERSION of a release file, surrounding quotes removed; empty when
    // the file has no such line among its first lines.
    static std::string releaseVersion(std::istream& release);

private:
    static std::string releaseVersionOf(std::istream& release, std::vector<char>& buffer);
    bool windows() const { return m_platform.operatingSystem() == Platform::OperatingSystem::Windows; }
    std::string child(const std::string& folder, const std::string& name) const;

    const Platform& m_platform;
};

}  // namespace launcher

#endif
