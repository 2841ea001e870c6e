#ifndef CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTIES_H
#define CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jvm/LaunchSettings.h"
#include "jvm/SelectionSettings.h"

namespace launcher {

class JVMRecord;
class Platform;
class PropertyFileEntry;

// The one record that carries everything the launcher knows about a run:
// where the executable lives, what the configuration asked for, the JVM
// chosen, and the options and arguments for the JVM and the Java main method.
// Copyable: the copy is memberwise (the JVM reference is copied as such).
class Properties {
public:
    Properties() = default;
    Properties(const Properties&) = default;
    Properties& operator=(const Properties&) = default;
    virtual ~Properties() = default;

    // ---- Operations with behaviour of their own ---------------------------

    // Stores the path and derives the home folder: the executable's folder,
    // or its parent when that folder is named "bin" (case-sensitive).
    void setFullPathAndNameOfExe(const std::string& path, char pathSeparator);

    // Grows the argument list with empty entries up to index + 1 entries,
    // then replaces the entry at index.
    void setCommandLineArgument(const std::string& text, std::size_t index);

    // Puts the entry's value at m_commandLineArgumentCount + its line number.
    void addMainArgument(const PropertyFileEntry& entry);

    // The non-empty entries of m_commandLineArguments, in order.
    std::vector<std::string> getJavaMainArguments() const;

    // Replaces every "." in m_mainClass by "/" (in the field) and returns it.
    const std::string& getMainClassJniName();

    void addJavaSystemProperty(const std::string& option);

    bool isJavaBundlePreferred() const;
    bool isJavaBundleRequired() const;
    bool isBinJvmDirRequired() const;
    bool isTrapConsoleCtrl() const;
    static bool isClassPathOption(const std::string& option);
    static bool isLibraryPathOption(const std::string& option);

    // The version window; both true when their bound is empty (JVM
    // selection's comparison, SelectionSettings).
    bool isVersionAtMostMax(const std::string& version) const;
    bool isVersionAtLeastMin(const std::string& version) const;

    // The switch runova.java.rank.all.sources.
    bool isRankAllSources() const;

    // What JVM selection and the JVM start read of this record.
    SelectionSettings selectionSettings() const;
    LaunchSettings launchSettings() const;

    // The one-line debug text.
    std::string toDebugString() const;

    // Reads and applies the configuration file (JVM selection runs between
    // its passes), then adds the heap options.
    void load(Platform& platform);

    // The configuration keys' operations.
    void addJarsToClasspath(Platform& platform, const std::string& folder);
    void addLibraryPath(Platform& platform, const std::string& folder);
    void addProcessIdProperty(Platform& platform, const std::string& value);

    // Clamps the heap sizes to their limits and appends "-Xms%dk"/"-Xmx%dk".
    void addMemoryOptions();

    // ---- Fields, in declaration order (public: every Part reads and writes
    // them by name; the plain accessors of a record would add nothing) -----

    std::string m_fullPathAndNameOfExe;
    std::string m_selfHomePath;
    std::string m_customJavaHomePath;
    std::string m_mainClass;
    std::string m_customJvmPath;
    std::string m_customBinJvmDir;
    std::string m_customJavaBundle;
    std::string m_errorDefaultText;
    bool m_errorShowDetail = false;
    std::vector<std::string> m_javaSystemProperties;
    std::vector<std::string> m_commandLineArguments;
    std::string m_minJavaVersion;
    std::string m_maxJavaVersion;
    std::string m_trapConsoleCtrl;
    std::string m_jarsInClasspath;
    const JVMRecord* m_foundJvm = nullptr;  // owned by JVM selection
    // Installed JVMs passed over because their library did not load, each
    // "<library>: <reason>" (JVMLocator::loadFailures).
    std::vector<std::string> m_jvmLoadFailures;
    std::string m_debugFile;
    std::string m_libraryPath;
    std::string m_callerDir;
    std::int32_t m_commandLineArgumentCount = 0;
    std::int32_t m_memoryMax = 0;
    std::int32_t m_memoryMaxUpperLimit = 2147483647;
    std::int32_t m_memoryMaxLowerLimit = 0;
    std::int32_t m_memoryInit = 0;
    std::int32_t m_memoryInitUpperLimit = 2147483647;
    std::int32_t m_memoryInitLowerLimit = 0;
    std::string m_rankAllSources;  // the switch as written; read through isRankAllSources
    std::string m_startupCache;     // runova.startup.cache as written (the start checks the word)
    std::string m_startupCacheDir;  // runova.startup.cache.dir
};

}  // namespace launcher

#endif
