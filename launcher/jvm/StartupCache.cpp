#include "jvm/StartupCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "jvm/JVMRecord.h"
#include "jvm/LaunchSettings.h"
#include "jvm/RuntimeLayout.h"
#include "jvm/SelectionReport.h"
#include "jvm/StartupCacheBuilder.h"
#include "platform/Platform.h"
#include "startup/GuardScope.h"
#include "startup/LauncherError.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace launcher {

using InstanceLock = Platform::InstanceLock;

namespace {

constexpr const char* kRecordHeader = "cashvigil startup cache 1";
constexpr const char* kArchiveExtension = ".jsa";
constexpr const char* kRecordExtension = ".entry";
constexpr const char* kTemporaryExtension = ".tmp";
constexpr const char* kClassListExtension = ".classlist";
// Left-overs of a start that was killed are removed once they are this old:
// a JVM writes its archive within seconds, at its end.
constexpr std::int64_t kStaleNanoseconds = 3600LL * 1000000000LL;
// A class list is written while the program runs, which may be for days:
// one of a start that was killed goes once it is this old.
constexpr std::int64_t kStaleClassListNanoseconds = 7LL * 24 * 3600 * 1000000000LL;
// The most a record may hold; anything longer is no record of ours.
constexpr std::size_t kMaxRecordSize = 4096;

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string hex64(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Options with which the JVM is told about class-data archives by the .lap
// itself: the cache then keeps out of the way.
bool managesSharing(const std::string& option) {
    for (const char* prefix : {"-XX:SharedArchiveFile", "-XX:ArchiveClassesAtExit", "-XX:+AutoCreateSharedArchive",
                               "-XX:AOT", "-XX:SharedClassListFile", "-XX:DumpLoadedClassList", "-Xshare:off",
                               "-Xshare:dump", "-XX:-UseSharedSpaces"}) {
        if (startsWith(option, prefix)) return true;
    }
    return false;
}

// A maximum heap size in bytes; empty when the text is no size.
std::optional<std::uint64_t> heapBytes(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (std::uint64_t{1} << 50)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (i == 0) return std::nullopt;
    std::uint64_t unit = 1;
    if (i + 1 == text.size()) {
        switch (text[i]) {
            case 'k': case 'K': unit = std::uint64_t{1} << 10; break;
            case 'm': case 'M': unit = std::uint64_t{1} << 20; break;
            case 'g': case 'G': unit = std::uint64_t{1} << 30; break;
            case 't': case 'T': unit = std::uint64_t{1} << 40; break;
            default: return std::nullopt;
        }
    } else if (i != text.size()) {
        return std::nullopt;
    }
    return value * unit;
}

// The form in which an option goes into the key, or empty when it does not
// decide whether an archive fits. What the JVM checks of an archive: the
// compressed-pointer modes (which follow the maximum heap's size), the GC,
// module and agent options, the boot class path; the initial heap, the
// stack size or logging do not matter. A maximum heap counts by its class
// only, so that a heap sized from the memory available (which differs from
// start to start) does not make a new key each time.
std::string keyForm(const std::string& option) {
    if (startsWith(option, "-Xmx")) {
        const std::optional<std::uint64_t> bytes = heapBytes(option.substr(4));
        // Compressed object pointers up to 32 GiB of heap, less the JVM's
        // own margin: below 30 GiB it is always on.
        if (bytes && *bytes < (std::uint64_t{30} << 30)) return "-Xmx: below 30 GiB";
        return option;
    }
    for (const char* ignored : {"-Xms", "-Xss", "-Xmn", "-Xlog", "-Xverify", "-XX:+PrintFlagsFinal"}) {
        if (startsWith(option, ignored)) return std::string();
    }
    for (const char* decides : {"-X", "--", "-javaagent", "-agentlib", "-agentpath", "-Djdk.module.",
                                "-Djava.system.class.loader", "-Djava.security.manager"}) {
        if (startsWith(option, decides)) return option;
    }
    return std::string();
}

std::string statusText(Platform& platform, const std::string& path) {
    Platform::FileStatus status;
    if (!platform.fileStatus(path, status)) return "(no file)";
    return std::to_string(status.size) + " bytes, modified " + std::to_string(status.modified);
}

// The folder three levels above a JVM library (<home>/lib/<kind>/libjvm.so,
// <home>\bin\<kind>\jvm.dll): the runtime's home.
std::string homeOfLibrary(const std::string& library, char separator) {
    std::string home = library;
    for (int level = 0; level < 3; ++level) {
        const std::string::size_type at = home.find_last_of(separator == '\\' ? "\\/" : "/");
        if (at == std::string::npos || at == 0) return std::string();
        home.erase(at);
    }
    return home;
}

}  // namespace

StartupCache::StartupCache(LaunchSettings& settings, Platform& platform)
    : m_settings(settings), m_platform(platform) {}

StartupCache::~StartupCache() = default;

StartupCache::Mode StartupCache::modeOf(const std::string& written) {
    const std::string word = lowerCased(written);
    if (word.empty() || word == "off") return Mode::Off;
    if (word == "auto") return Mode::Auto;
    throw LauncherError("Desired start-up cache setting is not correct.");
}

int StartupCache::featureVersion(const std::string& version) {
    int numbers[2] = {0, 0};
    int count = 0;
    bool digits = false;
    for (const char c : version) {
        if (c >= '0' && c <= '9') {
            if (numbers[count] > 100000) return 0;
            numbers[count] = numbers[count] * 10 + (c - '0');
            digits = true;
        } else if (c == '.' && digits && count == 0) {
            count = 1;
            digits = false;
        } else {
            break;
        }
    }
    // "1.8.0_401": the feature is the second number.
    return numbers[0] == 1 ? numbers[1] : numbers[0];
}

std::string StartupCache::digestOf(std::istream& stream) {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    std::vector<char> buffer(1 << 16);
    while (stream) {
        stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = stream.gcount();
        if (got > 0) XXH3_64bits_update(&state, buffer.data(), static_cast<std::size_t>(got));
    }
    if (stream.bad() || !stream.eof()) return std::string();
    return hex64(XXH3_64bits_digest(&state));
}

void StartupCache::prepare() {
    m_mode = modeOf(m_settings.m_startupCache);
    if (m_mode == Mode::Off) return;
    std::vector<std::string>& options = m_settings.m_javaSystemProperties;
    const std::size_t before = options.size();
    try {
        // Nothing here may stop the start.
        const GuardScope passedOver(GuardScope::kPassedOver);
        m_state = "unused";
        plan();
    } catch (const std::exception& failure) {
        options.resize(std::min(before, options.size()));
        m_added.clear();
        if (!m_temporary.empty()) {
            try {
                m_platform.removeFile(m_temporary);
            } catch (const std::exception&) {
            }
            m_temporary.clear();
        }
        if (!m_classList.empty()) {
            try {
                m_platform.removeFile(m_classList);
            } catch (const std::exception&) {
            }
            m_classList.clear();
        }
        m_state = "unused";
        note("not used: " + std::string(failure.what()));
    }
}

void StartupCache::plan() {
    std::vector<std::string>& options = m_settings.m_javaSystemProperties;
    for (const std::string& option : options) {
        if (managesSharing(option)) {
            note("not used: the .lap's own option " + option + " manages class data sharing");
            return;
        }
    }
    const std::string version = runtimeVersion();
    if (version.empty()) {
        note("not used: the runtime's version is not known (no release file)");
        return;
    }
    const int feature = featureVersion(version);
    m_feature = feature;
    if (feature < kFirstArchivingVersion) {
        note("not used: Java " + version + " keeps no class-data archive of an application (Java 13 or later)");
        return;
    }
    m_folder = m_settings.m_startupCacheDir.empty() ? defaultFolder() : m_settings.m_startupCacheDir;
    if (m_folder.empty()) {
        note("not used: no folder for it (the variable the default folder is made from is not set)");
        return;
    }
    while (m_folder.size() > 1 && (m_folder.back() == '/' || m_folder.back() == m_platform.pathSeparator())) {
        m_folder.pop_back();
    }
    m_keyText = makeKeyText(version);
    m_key = hex64(XXH3_64bits(m_keyText.data(), m_keyText.size()));
    const std::string intro = "mode auto, Java " + version + ", folder " + m_folder + ", key " + m_key + ": ";

    // Kept off the console: what the JVM would say about an archive it
    // cannot use or write. (Java 25 reports archives under "aot" as well; an
    // older JVM refuses that tag, so it is given only where it exists.)
    std::vector<std::string> quiet = {"-Xlog:cds*=off"};
    if (feature >= 25) quiet.push_back("-Xlog:aot*=off");

    // An archive of the application builds on the runtime's own archive of
    // its classes, beside its JVM library; a JVM told to write one without
    // it refuses to start.
    const std::string base = baseArchive();
    if (!m_platform.isRegularFile(base)) {
        note(intro + "not used: the runtime has no archive of its own classes (" + base +
             "), which one of the application builds on");
        return;
    }

    std::string reason;
    if (validEntry(reason)) {
        m_added.push_back("-XX:SharedArchiveFile=" + m_archive);
        m_added.insert(m_added.end(), quiet.begin(), quiet.end());
        options.insert(options.end(), m_added.begin(), m_added.end());
        m_state = "used";
        note(intro + "used " + m_archive);
        return;
    }
    // One start at a time trains for a key, and none while the builder of
    // another works on it: a second would only write the same entry again.
    const InstanceLock lock = m_platform.createInstanceLock(lockName(m_key));
    if (lock == InstanceLock::AlreadyExists || lock == InstanceLock::AccessDenied) {
        note(intro + (reason.empty() ? "no entry" : "entry not used: " + reason) +
             "; not written: another start or its builder is writing this entry");
        return;
    }
    if (!reason.empty()) removeEntry();
    const std::string rejected = reason.empty() ? "no entry" : "entry rejected: " + reason;
    if (!ensureFolder(m_folder, 0)) {
        note(intro + rejected + "; not written: the folder cannot be created");
        return;
    }
    const std::string suffix = uniqueSuffix();
    m_java = javaProgram();
    if (!m_java.empty()) {
        m_form = Form::Background;
        m_classList = path(m_key + "-" + suffix + kClassListExtension);
        // Made here first, as the archive below: the JVM then only writes it.
        if (!m_platform.writeNewFile(m_classList, std::string())) {
            m_classList.clear();
            note(intro + rejected + "; not written: nothing can be written in the folder");
            return;
        }
        m_temporary = path(m_key + "-" + suffix + kArchiveExtension + kTemporaryExtension);
        m_added.push_back("-XX:DumpLoadedClassList=" + m_classList);
        m_added.insert(m_added.end(), quiet.begin(), quiet.end());
        options.insert(options.end(), m_added.begin(), m_added.end());
        m_state = "training";
        note(intro + rejected + "; training: the JVM lists the classes it loads in " + m_classList +
             ", a builder makes the archive in the background after the program's end");
        return;
    }
    m_temporary = path(m_key + "-" + suffix + kTemporaryExtension);
    // Made here first: a JVM that cannot create its archive at its end
    // prints so and ends with code 1, after the program has run.
    if (!m_platform.writeNewFile(m_temporary, std::string())) {
        m_temporary.clear();
        note(intro + rejected + "; not written: nothing can be written in the folder");
        return;
    }
    m_added.push_back("-XX:ArchiveClassesAtExit=" + m_temporary);
    m_added.insert(m_added.end(), quiet.begin(), quiet.end());
    options.insert(options.end(), m_added.begin(), m_added.end());
    m_state = "training";
    note(intro + rejected + "; the JVM writes a new archive at its end to " + m_temporary +
         " (the runtime has no java program to make one in the background)");
}

std::string StartupCache::lockName(const std::string& key) { return "cashvigil-startup-cache-" + key; }

std::string StartupCache::javaProgram() {
    if (m_platform.executablePath().empty()) return std::string();
    const char separator = m_platform.pathSeparator();
    const std::string home = homeOfLibrary(m_settings.m_foundJvm->m_jvmPath, separator);
    if (home.empty()) return std::string();
    const bool windows = m_platform.operatingSystem() == Platform::OperatingSystem::Windows;
    const std::string java = home + separator + "bin" + separator + (windows ? "java.exe" : "java");
    if (!m_platform.isRegularFile(java)) return std::string();
    // The request to the builder is one line per item.
    for (const std::string& option : m_settings.m_javaSystemProperties) {
        if (option.find_first_of("\r\n") != std::string::npos) return std::string();
    }
    if ((m_folder + m_settings.m_jarsInClasspath + m_settings.m_debugFile).find_first_of("\r\n") !=
        std::string::npos) {
        return std::string();
    }
    return java;
}

std::vector<std::string> StartupCache::dumpArguments() const {
    std::vector<std::string> arguments = {"-Xshare:dump", "-XX:SharedClassListFile=" + m_classList,
                                          "-XX:SharedArchiveFile=" + m_temporary};
    // From Java 24 the archive holds the classes linked as well (what the
    // JVM's ahead-of-time cache holds of them).
    if (m_feature >= 24) arguments.push_back("-XX:+AOTClassLinking");
    arguments.push_back("-Xlog:cds*=off");
    if (m_feature >= 25) arguments.push_back("-Xlog:aot*=off");
    // The options an archive must be made with to fit the start; agents
    // are left out (one may wait for a debugger), they do not change what
    // the archive holds.
    for (const std::string& option : m_settings.m_javaSystemProperties) {
        if (keyForm(option).empty() || startsWith(option, "-javaagent") || startsWith(option, "-agent")) continue;
        if (std::find(m_added.begin(), m_added.end(), option) != m_added.end()) continue;  // the cache's own
        if (startsWith(option, "-D") && !startsWith(option, "-Djdk.module.")) continue;
        arguments.push_back(option);
    }
    arguments.push_back("-cp");
    arguments.push_back(classPath());
    return arguments;
}

void StartupCache::adopt(const std::string& folder, const std::string& key, const std::string& temporary) {
    m_mode = Mode::Auto;
    m_folder = folder;
    m_key = key;
    m_temporary = temporary;
    m_form = Form::InProcess;
    m_state = "training";
}

std::string StartupCache::baseArchive() const {
    // Which of them the JVM maps follows its pointer modes: compressed
    // object pointers (the default below 30 GiB of heap) and, from Java 24,
    // compact object headers.
    bool compressedOops = true;
    bool compactHeaders = false;
    for (const std::string& option : m_settings.m_javaSystemProperties) {
        if (startsWith(option, "-Xmx")) {
            const std::optional<std::uint64_t> bytes = heapBytes(option.substr(4));
            compressedOops = !bytes || *bytes < (std::uint64_t{30} << 30);
        } else if (option == "-XX:-UseCompressedOops") {
            compressedOops = false;
        } else if (option == "-XX:+UseCompressedOops") {
            compressedOops = true;
        } else if (option == "-XX:+UseCompactObjectHeaders") {
            compactHeaders = true;
        } else if (option == "-XX:-UseCompactObjectHeaders") {
            compactHeaders = false;
        }
    }
    const std::string& library = m_settings.m_foundJvm->m_jvmPath;
    const std::string::size_type at = library.find_last_of(m_platform.pathSeparator() == '\\' ? "\\/" : "/");
    const std::string folder = at == std::string::npos ? std::string() : library.substr(0, at + 1);
    return folder + "classes" + (compressedOops ? "" : "_nocoops") + (compactHeaders ? "_coh" : "") + ".jsa";
}

std::string StartupCache::runtimeVersion() {
    const JVMRecord* const jvm = m_settings.m_foundJvm;
    if (jvm == nullptr) return std::string();
    // The runtime's own word, its release file, before what the source said.
    const std::string home = homeOfLibrary(jvm->m_jvmPath, m_platform.pathSeparator());
    if (!home.empty()) {
        const RuntimeLayout layout(m_platform);
        if (const std::unique_ptr<std::istream> release = m_platform.openTextFile(layout.releasePath(home))) {
            const std::string version = RuntimeLayout::releaseVersion(*release);
            if (!version.empty()) return version;
        }
    }
    return jvm->m_version.empty() ? std::string() : jvm->m_version + jvm->m_preRelease;
}

std::string StartupCache::defaultFolder() {
    if (m_platform.operatingSystem() == Platform::OperatingSystem::Windows) {
        const std::optional<std::string> local = m_platform.environmentVariable("LOCALAPPDATA");
        if (!local || local->empty()) return std::string();
        return *local + "\\Cashvigil\\startup-cache";
    }
    // The XDG base directory rules: a relative XDG_CACHE_HOME is ignored.
    const std::optional<std::string> cache = m_platform.environmentVariable("XDG_CACHE_HOME");
    if (cache && !cache->empty() && cache->front() == '/') return *cache + "/cashvigil/startup-cache";
    const std::optional<std::string> home = m_platform.environmentVariable("HOME");
    if (!home || home->empty()) return std::string();
    return *home + "/.cache/cashvigil/startup-cache";
}

bool StartupCache::ensureFolder(const std::string& folder, int depth) {
    if (m_platform.createFolder(folder)) return true;
    if (depth > 8) return false;
    const std::string::size_type at =
        folder.find_last_of(m_platform.pathSeparator() == '\\' ? "\\/" : "/");
    if (at == std::string::npos || at == 0) return false;
    const std::string parent = folder.substr(0, at);
    if (parent.size() <= 2 && parent.back() == ':') return false;  // a drive
    return ensureFolder(parent, depth + 1) && m_platform.createFolder(folder);
}

std::string StartupCache::classPath() const {
    // The launch appends the jars to every class-path option; the JVM takes
    // the last one.
    std::string path;
    bool seen = false;
    for (const std::string& option : m_settings.m_javaSystemProperties) {
        if (LaunchSettings::isClassPathOption(option)) {
            const std::string::size_type equals = option.find('=');
            path = equals == std::string::npos ? std::string() : option.substr(equals + 1);
            seen = true;
        }
    }
    static_cast<void>(seen);
    return path + m_settings.m_jarsInClasspath;
}

std::string StartupCache::makeKeyText(const std::string& version) {
    const JVMRecord& jvm = *m_settings.m_foundJvm;
    std::string text = "runtime " + jvm.m_jvmPath + "; " + statusText(m_platform, jvm.m_jvmPath) + "; version " +
                       version + "; launcher " + std::to_string(sizeof(void*) * 8) + "-bit\n";
    const std::string entries = classPath();
    const char separator = m_platform.pathListSeparator();
    std::string::size_type start = 0;
    while (start <= entries.size()) {
        std::string::size_type end = entries.find(separator, start);
        if (end == std::string::npos) end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        if (!entry.empty()) text += "class path " + entry + "; " + statusText(m_platform, entry) + "\n";
        start = end + 1;
    }
    for (const std::string& option : m_settings.m_javaSystemProperties) {
        const std::string form = keyForm(option);
        if (!form.empty()) text += "option " + form + "\n";
    }
    return text;
}

std::string StartupCache::path(const std::string& name) const {
    return m_folder + m_platform.pathSeparator() + name;
}

bool StartupCache::validEntry(std::string& reason) {
    reason.clear();
    m_archive.clear();
    const std::unique_ptr<std::istream> record = m_platform.openTextFile(path(m_key + kRecordExtension));
    if (record == nullptr) return false;
    std::string text(kMaxRecordSize + 1, '\0');
    record->read(&text[0], static_cast<std::streamsize>(text.size()));
    if (record->bad()) {
        reason = "its record cannot be read";
        return false;
    }
    text.resize(static_cast<std::size_t>(record->gcount()));
    std::string file;
    std::string size;
    std::string digest;
    {
        std::string::size_type start = 0;
        int lineNumber = 0;
        bool headerSeen = false;
        while (start < text.size()) {
            std::string::size_type end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            ++lineNumber;
            if (lineNumber == 1) {
                headerSeen = line == kRecordHeader;
            } else if (startsWith(line, "file ")) {
                file = line.substr(5);
            } else if (startsWith(line, "size ")) {
                size = line.substr(5);
            } else if (startsWith(line, "xxh3 ")) {
                digest = line.substr(5);
            }
        }
        if (!headerSeen || text.size() > kMaxRecordSize || file.empty() || size.empty() || digest.size() != 16) {
            reason = "its record is no record of this launcher";
            return false;
        }
    }
    // The record names only its own archive, never a file elsewhere: a
    // damaged one must not make the launcher read or remove another file.
    if (file != m_key + "-" + digest + kArchiveExtension) {
        reason = "its record names another file";
        return false;
    }
    m_archive = path(file);
    Platform::FileStatus status;
    if (!m_platform.fileStatus(m_archive, status)) {
        reason = "the archive " + file + " is missing";
        return false;
    }
    if (std::to_string(status.size) != size) {
        reason = "the archive has " + std::to_string(status.size) + " bytes, its record says " + size;
        return false;
    }
    std::string actual;
    if (const std::unique_ptr<std::istream> archive = m_platform.openBinaryFile(m_archive)) {
        actual = digestOf(*archive);
    }
    if (actual.empty()) {
        reason = "the archive cannot be read";
        return false;
    }
    if (actual != digest) {
        reason = "the archive's digest " + actual + " is not the one of its record, " + digest;
        return false;
    }
    return true;
}

void StartupCache::removeEntry() {
    // The record first: an archive without its record is never used. Then
    // every archive of this key, whatever the record said.
    m_platform.removeFile(path(m_key + kRecordExtension));
    for (const Platform::DirectoryEntry& entry : m_platform.findFiles(path(m_key + "-*" + kArchiveExtension))) {
        if (!entry.isDirectory) m_platform.removeFile(path(entry.name));
    }
    m_archive.clear();
}

void StartupCache::finish(int exitCode) noexcept {
    if (m_finished.exchange(true)) return;
    if (m_state != "training") return;
    try {
        const GuardScope passedOver(GuardScope::kPassedOver);
        if (m_form == Form::Background) {
            finishListed(exitCode);
        } else {
            finishWritten(exitCode);
        }
    } catch (const std::exception& failure) {
        if (m_state != "building") {
            m_state = "not written";
            note("not written: " + std::string(failure.what()));
            try {
                if (m_form == Form::Background) {
                    m_platform.removeFile(m_classList);
                } else {
                    m_platform.removeFile(m_temporary);
                }
            } catch (const std::exception&) {
            }
        }
    }
}

void StartupCache::abandon(const std::string& why) noexcept {
    if (m_finished.exchange(true)) return;
    if (m_state != "training") return;
    m_state = "not written";
    try {
        const GuardScope passedOver(GuardScope::kPassedOver);
        m_platform.removeFile(m_form == Form::Background ? m_classList : m_temporary);
    } catch (const std::exception&) {
    }
    note("not written: " + why);
}

void StartupCache::finishListed(int exitCode) {
    m_state = "not written";
    if (exitCode != 0) {
        m_platform.removeFile(m_classList);
        note("not written: the program ended with exit code " + std::to_string(exitCode));
        return;
    }
    Platform::FileStatus status;
    if (!m_platform.fileStatus(m_classList, status) || status.size == 0) {
        m_platform.removeFile(m_classList);
        note("not written: the JVM listed no classes");
        return;
    }
    StartupCacheBuilder::Request request;
    request.folder = m_folder;
    request.key = m_key;
    request.classList = m_classList;
    request.archive = m_temporary;
    request.debugFile = m_settings.m_debugFile;
    request.program = m_java;
    request.arguments = dumpArguments();
    m_request = request.text();
    Platform::ProcessRequest builder;
    builder.program = m_platform.executablePath();
    builder.arguments = {StartupCacheBuilder::kArgument};
    builder.input = m_request;
    builder.detached = true;
    if (m_platform.startProcess(builder) == nullptr) {
        m_platform.removeFile(m_classList);
        note("not written: the builder (" + builder.program + " " + StartupCacheBuilder::kArgument +
             ") could not be started");
        return;
    }
    // From here on the class list is the builder's.
    m_state = "building";
    note("building in the background: " + m_java + " makes " + m_temporary + " from " + m_classList);
}

void StartupCache::finishWritten(int exitCode) {
    m_state = "not written";
    if (exitCode != 0) {
        m_platform.removeFile(m_temporary);
        note("not written: the program ended with exit code " + std::to_string(exitCode));
        return;
    }
    Platform::FileStatus status;
    if (!m_platform.fileStatus(m_temporary, status) || status.size == 0) {
        m_platform.removeFile(m_temporary);
        note("not written: the JVM wrote no archive");
        return;
    }
    std::string digest;
    if (std::unique_ptr<std::istream> archive = m_platform.openBinaryFile(m_temporary)) {
        digest = digestOf(*archive);
    }
    if (digest.empty()) {
        m_platform.removeFile(m_temporary);
        note("not written: the archive the JVM wrote cannot be read");
        return;
    }
    const std::string name = m_key + "-" + digest + kArchiveExtension;
    m_archive = path(name);
    if (!m_platform.replaceFile(m_temporary, m_archive)) {
        m_platform.removeFile(m_temporary);
        note("not written: the archive cannot be moved to " + m_archive);
        return;
    }
    const std::string record = std::string(kRecordHeader) + "\nfile " + name + "\nsize " +
                               std::to_string(status.size) + "\nxxh3 " + digest + "\n";
    const std::string recordTemporary = path(m_key + "-" + uniqueSuffix() + kRecordExtension + kTemporaryExtension);
    if (!m_platform.writeNewFile(recordTemporary, record)) {
        note("not written: its record cannot be written");
        return;
    }
    if (!m_platform.replaceFile(recordTemporary, path(m_key + kRecordExtension))) {
        m_platform.removeFile(recordTemporary);
        note("not written: its record cannot be moved into place");
        return;
    }
    m_state = "written";
    note("written " + m_archive + " (" + std::to_string(status.size) + " bytes)");
    prune();
}

void StartupCache::prune() {
    Platform::FileStatus own;
    if (!m_platform.fileStatus(path(m_key + kRecordExtension), own)) return;
    const std::int64_t now = own.modified;
    const auto keyOf = [](const std::string& name) { return name.substr(0, std::min<std::size_t>(16, name.size())); };

    std::vector<std::pair<std::int64_t, std::string>> records;  // (modified, key)
    for (const Platform::DirectoryEntry& entry : m_platform.findFiles(path(std::string("*") + kRecordExtension))) {
        Platform::FileStatus status;
        if (entry.isDirectory || !m_platform.fileStatus(path(entry.name), status)) continue;
        const std::string key = keyOf(entry.name);
        if (entry.name != key + kRecordExtension) continue;
        records.emplace_back(status.modified, key);
    }
    std::sort(records.begin(), records.end(), std::greater<>());
    std::set<std::string> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i < kKeptEntries || records[i].second == m_key) {
            kept.insert(records[i].second);
        } else {
            m_platform.removeFile(path(records[i].second + kRecordExtension));
        }
    }
    // Archives of entries no longer kept; an archive without a record may
    // belong to a start that is writing its record right now, so only an
    // old one goes.
    for (const Platform::DirectoryEntry& entry : m_platform.findFiles(path(std::string("*") + kArchiveExtension))) {
        if (entry.isDirectory || kept.count(keyOf(entry.name)) != 0) continue;
        Platform::FileStatus status;
        if (m_platform.fileStatus(path(entry.name), status) && status.modified < now - kStaleNanoseconds) {
            m_platform.removeFile(path(entry.name));
        }
    }
    // What starts and builders that were killed left behind.
    for (const auto& [extension, age] : {std::make_pair(kTemporaryExtension, kStaleNanoseconds),
                                         std::make_pair(kClassListExtension, kStaleClassListNanoseconds)}) {
        for (const Platform::DirectoryEntry& entry : m_platform.findFiles(path(std::string("*") + extension))) {
            Platform::FileStatus status;
            if (!entry.isDirectory && m_platform.fileStatus(path(entry.name), status) &&
                status.modified < now - age) {
                m_platform.removeFile(path(entry.name));
            }
        }
    }
}

std::string StartupCache::uniqueSuffix() {
    std::uint64_t random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        random ^= (static_cast<std::uint64_t>(device()) << 32) | device();
    } catch (const std::exception&) {
        // The clock alone, with the process id, still tells starts apart.
    }
    return std::to_string(m_platform.processId()) + "-" + hex64(random);
}

void StartupCache::note(const std::string& text) noexcept {
    try {
        const GuardScope passedOver(GuardScope::kPassedOver);
        const std::string line = "Start-up cache: " + text + "\n";
        if (!m_settings.m_debugFile.empty()) m_platform.appendToFile(m_settings.m_debugFile, line);
        const std::optional<std::string> report = m_platform.environmentVariable(SelectionReport::kVariable);
        if (report && !report->empty()) {
            m_platform.appendToFile(*report, "start-up cache of process " + std::to_string(m_platform.processId()) +
                                                 ": " + text + "\n");
        }
    } catch (const std::exception&) {
        // A report is a help, never a reason not to start.
    }
}

}  // namespace launcher
