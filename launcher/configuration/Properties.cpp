/*
 * Implements the launcher's settings record, which is filled while the configuration file is
 * applied and then read in condensed form. Loading hands the record to PropertiesFile, whose
 * passes write fields directly or call back into the add methods here, and heap options are
 * appended once those passes are over. JVM selection and the JVM start each receive their own
 * settings object copied from the fields. Switches and wishes stay stored as text and are
 * interpreted when asked for.
 */
#include "configuration/Properties.h"

#include <string>

#include "configuration/PropertiesFile.h"
#include "jvm/MemorySizing.h"
#include "configuration/PropertyFileEntry.h"
#include "configuration/TextUtil.h"
#include "platform/Platform.h"
#include "startup/Guarded.h"

namespace launcher {

void Properties::setFullPathAndNameOfExe(const std::string& path, char pathSeparator) {
    m_fullPathAndNameOfExe = path;
    const std::string::size_type lastSeparator = path.rfind(pathSeparator);
    // Without a separator there is no folder to derive, and m_selfHomePath keeps its earlier
    // value.
    if (lastSeparator == std::string::npos) return;
    m_selfHomePath = path.substr(0, lastSeparator);
    // A launcher kept in a "bin" folder treats that folder's parent as home.
    const std::string::size_type folderStart = m_selfHomePath.rfind(pathSeparator);
    // The separator is part of the comparison so that only a whole folder name matches:
    // "/opt/app/bin/run" gives "/opt/app/bin" and then "/opt/app", while "/opt/cabin/run" keeps
    // "/opt/cabin".
    if (folderStart != std::string::npos &&
        m_selfHomePath.compare(folderStart, std::string::npos, std::string(1, pathSeparator) + "bin") == 0) {
        m_selfHomePath.erase(folderStart);
    }
}

void Properties::setCommandLineArgument(const std::string& text, std::size_t index) {
    if (m_commandLineArguments.size() < index + 1) m_commandLineArguments.resize(index + 1);
    m_commandLineArguments[index] = text;
}

void Properties::addMainArgument(const PropertyFileEntry& entry) {
    // Both numbers are non-negative; widen before adding so the sum cannot wrap.
    const long long index = static_cast<long long>(m_commandLineArgumentCount) + entry.m_lineNumber;
    setCommandLineArgument(entry.m_value, static_cast<std::size_t>(index));
}

std::vector<std::string> Properties::getJavaMainArguments() const {
    std::vector<std::string> arguments;
    for (const std::string& argument : m_commandLineArguments) {
        // Empty entries are mostly gaps left by resizing, but an argument whose value is empty is
        // dropped with them.
        if (!argument.empty()) arguments.push_back(argument);
    }
    return arguments;
}

// Rewrites the field itself, so settings or debug text made afterwards show "a/b/Main" instead of
// "a.b.Main". A second call changes nothing.
const std::string& Properties::getMainClassJniName() {
    for (char& c : m_mainClass) {
        if (c == '.') c = '/';
    }
    return m_mainClass;
}

void Properties::addJavaSystemProperty(const std::string& option) { m_javaSystemProperties.push_back(option); }

// PropertiesFile stores a plain "jre" as "require_jre" and "sdk" as "require_sdk", and lower-cases
// other words, so this and the next query test the rewritten word.
bool Properties::isJavaBundlePreferred() const {
    return SelectionSettings::isPreferWish(m_customJavaBundle, "jre", "sdk");
}

bool Properties::isJavaBundleRequired() const {
    return SelectionSettings::isRequireWish(m_customJavaBundle, "jre", "sdk");
}

bool Properties::isBinJvmDirRequired() const {
    return SelectionSettings::isRequireWish(m_customBinJvmDir, "client", "server");
}

bool Properties::isTrapConsoleCtrl() const { return parseSwitch(m_trapConsoleCtrl); }

bool Properties::isClassPathOption(const std::string& option) { return LaunchSettings::isClassPathOption(option); }

bool Properties::isLibraryPathOption(const std::string& option) {
    return LaunchSettings::isLibraryPathOption(option);
}

bool Properties::isVersionAtMostMax(const std::string& version) const {
    return SelectionSettings::versionAtMost(version, m_maxJavaVersion);
}

bool Properties::isVersionAtLeastMin(const std::string& version) const {
    return SelectionSettings::versionAtLeast(version, m_minJavaVersion);
}

bool Properties::isRankAllSources() const { return parseSwitch(m_rankAllSources); }

// A snapshot by value: PropertiesFile takes it after the fourth pass, so keys applied in the two
// late passes no longer influence which JVM is chosen.
SelectionSettings Properties::selectionSettings() const {
    SelectionSettings settings;
    settings.m_customJvmPath = m_customJvmPath;
    settings.m_customJavaHomePath = m_customJavaHomePath;
    settings.m_customBinJvmDir = m_customBinJvmDir;
    settings.m_customJavaBundle = m_customJavaBundle;
    settings.m_minJavaVersion = m_minJavaVersion;
    settings.m_maxJavaVersion = m_maxJavaVersion;
    settings.m_rankAllSources = isRankAllSources();
    return settings;
}

LaunchSettings Properties::launchSettings() const {
    LaunchSettings settings;
    // Only the pointer is copied; the JVM record remains owned by JVM selection and has to outlive
    // these settings.
    settings.m_foundJvm = m_foundJvm;
    settings.m_jvmLoadFailures = m_jvmLoadFailures;
    settings.m_debugFile = m_debugFile;
    // The debug text is built only when a debug file is named, and it shows the fields as they are
    // at this moment.
    if (!m_debugFile.empty()) settings.m_propertiesDebugText = toDebugString();
    settings.m_javaSystemProperties = m_javaSystemProperties;
    settings.m_jarsInClasspath = m_jarsInClasspath;
    settings.m_libraryPath = m_libraryPath;
    settings.m_mainClass = m_mainClass;
    settings.m_javaMainArguments = getJavaMainArguments();
    settings.m_trapConsoleCtrl = isTrapConsoleCtrl();
    settings.m_startupCache = m_startupCache;
    settings.m_startupCacheDir = m_startupCacheDir;
    return settings;
}

// The list is kept by hand, so a new field appears only once it is added here. Heap sizes show up
// indirectly, through the options that addMemoryOptions appends to m_javaSystemProperties.
std::string Properties::toDebugString() const {
    std::string text;
    text += "m_fullPathAndNameOfExe=" + m_fullPathAndNameOfExe;
    text += ",m_selfHomePath=" + m_selfHomePath;
    text += ",m_customJavaHomePath=" + m_customJavaHomePath;
    text += ",m_customBinJvmDir=" + m_customBinJvmDir;
    text += ",m_mainClass=" + m_mainClass;
    text += ",m_customJvmPath=" + m_customJvmPath;
    text += ",m_minJavaVersion=" + m_minJavaVersion;
    text += ",m_maxJavaVersion=" + m_maxJavaVersion;
    text += ",m_trapConsoleCtrl=" + m_trapConsoleCtrl;
    text += ",m_jarsInClasspath=" + m_jarsInClasspath;
    text += ",m_libraryPath=" + m_libraryPath;
    text += ",m_debugFile=" + m_debugFile;
    text += ",m_callerDir=" + m_callerDir;
    for (std::size_t i = 0; i < m_javaSystemProperties.size(); ++i) {
        text += ",m_javaSystemProperties[" + std::to_string(i) + "]=" + m_javaSystemProperties[i];
    }
    for (std::size_t i = 0; i < m_commandLineArguments.size(); ++i) {
        text += ",m_commandLineArguments[" + std::to_string(i) + "]=" + m_commandLineArguments[i];
    }
    return text;
}

void Properties::load(Platform& platform) {
    guarded("Error loading properties.", [&] {
        PropertiesFile file(*this, platform);
        file.load();
        // After every option of the file, before the launch adds class and
        // library path options.
        addMemoryOptions();
    });
}

void Properties::addJarsToClasspath(Platform& platform, const std::string& folder) {
    guarded("Error adding jars to classpath.", [&] {
        // An empty folder adds nothing: completing it would search the root
        // of the current drive, which nobody configures on purpose.
        if (folder.empty()) return;
        const char separator = platform.pathSeparator();
        std::string prefix = folder;
        // The prefix serves both the search pattern and each class path entry, so it must end in
        // exactly one separator that this code adds only if missing.
        if (prefix.back() != separator) prefix += separator;
        for (const Platform::DirectoryEntry& entry : platform.findFiles(prefix + "*.jar")) {
            // A directory can also match "*.jar", and only files are wanted.
            if (entry.isDirectory) continue;
            // The list separator goes before each jar, so on a platform using ":" two jars in
            // "lib" give ":lib/a.jar:lib/b.jar". Whatever is put in front of this text must not
            // add another separator.
            m_jarsInClasspath += platform.pathListSeparator();
            m_jarsInClasspath += prefix;
            m_jarsInClasspath += entry.name;
        }
    });
}

void Properties::addLibraryPath(Platform& platform, const std::string& folder) {
    guarded("Error adding directories to java.library.path.", [&] {
        // Same leading separator as in the class path list, so repeated keys accumulate folders in
        // the order they are applied.
        m_libraryPath += platform.pathListSeparator();
        m_libraryPath += folder;
    });
}

// A value that does not parse as on adds nothing, while each one that does appends another option.
void Properties::addProcessIdProperty(Platform& platform, const std::string& value) {
    if (!parseSwitch(value)) return;
    addJavaSystemProperty("-Dprocess.id=" + std::to_string(platform.processId()));
}

// Runs after all passes because a limit may be applied later than the size it bounds. With no
// lower limit, a maximum of 500000 and an upper limit of 400000 give "-Xmx400000k". A size still 0
// after clamping yields no option, leaving the JVM its own default. Calling this twice would
// append the options twice.
void Properties::addMemoryOptions() {
    m_memoryMax = clampHeapSize(m_memoryMax, m_memoryMaxLowerLimit, m_memoryMaxUpperLimit);
    m_memoryInit = clampHeapSize(m_memoryInit, m_memoryInitLowerLimit, m_memoryInitUpperLimit);
    if (m_memoryInit > 0) addJavaSystemProperty(initialHeapOption(m_memoryInit));
    if (m_memoryMax > 0) addJavaSystemProperty(maximumHeapOption(m_memoryMax));
}

}  // namespace launcher
