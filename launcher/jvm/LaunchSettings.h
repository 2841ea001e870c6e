#ifndef CASHVIGIL_LAUNCHER_JVM_LAUNCHSETTINGS_H
#define CASHVIGIL_LAUNCHER_JVM_LAUNCHSETTINGS_H

#include <string>
#include <vector>

namespace launcher {

class JVMRecord;

// What the JVM start reads of the finished configuration: the chosen JVM,
// the options and arguments, the main class, the debug file and the
// console-control switch. The configuration makes it from its settings
// record when the launch begins.
struct LaunchSettings {
    const JVMRecord* m_foundJvm = nullptr;             // owned by JVM selection
    std::vector<std::string> m_jvmLoadFailures;        // passed over: "<library>: <reason>"
    std::string m_debugFile;                           // empty: no debug lines
    std::string m_propertiesDebugText;                 // the settings' debug line
    std::vector<std::string> m_javaSystemProperties;   // JVM options, in order
    std::string m_jarsInClasspath;                     // jar paths, each after a separator
    std::string m_libraryPath;                         // folders, each after a separator
    std::string m_mainClass;                           // "." as separators
    std::vector<std::string> m_javaMainArguments;      // empty ones already dropped
    bool m_trapConsoleCtrl = false;
    std::string m_startupCache;                        // runova.startup.cache as written
    std::string m_startupCacheDir;                     // runova.startup.cache.dir; empty: the default

    // Replaces every "." in m_mainClass by "/" (in the field) and returns it.
    const std::string& getMainClassJniName();

    // An option beginning with "-Djava.class.path" / "-Djava.library.path"
    // (case-sensitive, the whole prefix present).
    static bool isClassPathOption(const std::string& option);
    static bool isLibraryPathOption(const std::string& option);
};

}  // namespace launcher

#endif
