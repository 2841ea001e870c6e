#include "configuration/PropertiesFile.h"

#include <istream>
#include <memory>
#include <utility>

#include "configuration/Properties.h"
#include "configuration/PropertiesCustom.h"
#include "configuration/PropertyValueVariables.h"
#include "configuration/TextUtil.h"
#include "jvm/JVMLocator.h"
#include "jvm/JVMRecord.h"
#include "jvm/MemorySizing.h"
#include "platform/Platform.h"
#include "startup/Guarded.h"
#include "startup/LauncherError.h"

namespace launcher {

namespace {

constexpr const char* kLoadFailure = "Error loading properties from configuration file.";

// Reads one physical line without its line feed into line, never more than
// kMaxLineLength characters. False at the end of the file when nothing was
// left to read. A longer line, or one holding a NUL byte (a binary file), is
// rejected rather than split or truncated: either would apply a line the
// author never wrote; and the rest of such a file is never read. So is a file
// that cannot be read to its end: a read error is no end of file.
bool readPhysicalLine(std::istream& stream, std::string& line) {
    using Traits = std::char_traits<char>;
    line.clear();
    std::streambuf* const buffer = stream.rdbuf();
    if (buffer == nullptr) throw LauncherError(kLoadFailure);
    try {
        for (Traits::int_type next = buffer->sbumpc(); next != Traits::eof(); next = buffer->sbumpc()) {
            const char c = Traits::to_char_type(next);
            if (c == '\n') return true;
            if (c == '\0' || line.size() == PropertiesFile::kMaxLineLength) throw LauncherError(kLoadFailure);
            line += c;
        }
    } catch (const std::ios_base::failure&) {
        throw LauncherError(kLoadFailure);
    }
    return !line.empty();
}

std::string bundleWish(const std::string& value) {
    const std::string word = toLowerAscii(value);
    if (word == "jre") return "require_jre";
    if (word == "sdk") return "require_sdk";
    return word;
}

std::string binJvmDirWish(const std::string& value) {
    const std::string word = toLowerAscii(value);
    if (word == "client") return "require_client";
    if (word == "server") return "require_server";
    return word;
}

}  // namespace

PropertiesFile::PropertiesFile(Properties& properties, Platform& platform)
    : m_properties(properties), m_platform(platform) {}

const std::string& PropertiesFile::getConfigurationFileName() {
    return guarded("Error getting configuration file name.", [&]() -> const std::string& {
        const std::string& exe = m_properties.m_fullPathAndNameOfExe;
        const std::string::size_type dot = exe.rfind('.');
        if (dot != std::string::npos && dot > 0 && toLowerAscii(exe.substr(dot)) == ".exe") {
            m_configurationFileName = exe.substr(0, dot) + ".lap";
        } else {
            m_configurationFileName = exe + ".lap";
        }
        return m_configurationFileName;
    });
}

void PropertiesFile::readEntries(std::istream& stream, std::vector<PropertyFileEntry>& entries) {
    std::string line;
    std::string pending;
    std::int32_t lineNumber = 0;
    std::int32_t firstLineNumber = 0;
    bool continued = false;  // the previous non-skipped line ended in "^"
    while (readPhysicalLine(stream, line)) {
        ++lineNumber;
        std::string piece = trimBlanks(line);
        if (piece.empty() || piece.front() == '#') continue;
        const bool continues = piece.back() == '^';
        if (continues) {
            piece.pop_back();
            piece = trimBlanks(piece);
        }
        if (!continued) firstLineNumber = lineNumber;
        pending += piece;
        if (!continues) {
            entries.emplace_back(firstLineNumber, pending);
            pending.clear();
        }
        continued = continues;
    }
    // A continued line at the end of the file still counts.
    if (continued) entries.emplace_back(firstLineNumber, pending);
}

void PropertiesFile::load() {
    guarded(kLoadFailure, [&] {
        const std::string fileName = getConfigurationFileName();
        std::vector<PropertyFileEntry> entries;
        {
            const std::unique_ptr<std::istream> stream = m_platform.openTextFile(fileName);
            if (stream == nullptr) throw LauncherError("Could not open file " + fileName);
            readEntries(*stream, entries);
        }

        // Classified once, on the text as read: applying an entry rewrites
        // its text, and a value inserted there must not move it to a pass.
        struct Kind {
            bool own;
            bool variables;
            bool late;
        };
        const PropertiesCustom custom;
        std::vector<Kind> kinds;
        kinds.reserve(entries.size());
        for (const PropertyFileEntry& entry : entries) {
            kinds.push_back({custom.isCustom(entry.m_text), PropertyValueVariables::containsVariables(entry.m_text),
                             PropertyValueVariables::containsLateVariables(entry.m_text)});
        }
        const auto pass = [&](bool own, bool variables, bool late) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Kind& kind = kinds[i];
                if (kind.own == own && kind.variables == variables && kind.late == late) {
                    processProperty(entries[i]);
                }
            }
        };
        pass(true, false, false);
        pass(true, true, false);
        pass(false, false, false);
        pass(false, true, false);
        const SelectionSettings settings = m_properties.selectionSettings();
        JVMLocator locator(settings, m_platform);
        m_properties.m_foundJvm = &locator.locateMostAppropriateJVM();
        m_properties.m_jvmLoadFailures = locator.loadFailures();
        pass(true, true, true);
        pass(false, true, true);
    });
}

void PropertiesFile::processProperty(PropertyFileEntry& entry) {
    guarded("Error processing property.", [&] {
        PropertyValueVariables variables(m_properties, m_platform);
        variables.resolveVariables(entry.m_text);
        const std::string name = entry.getName();
        const std::string value = entry.getValue();
        // An option line reaches the JVM exactly as written, blanks included.
        if (!entry.m_text.empty() && entry.m_text.front() == '-') {
            m_properties.addJavaSystemProperty(entry.m_text);
            return;
        }
        applyKey(entry, name, value);
    });
}

void PropertiesFile::applyKey(PropertyFileEntry& entry, const std::string& name, const std::string& value) {
    Properties& p = m_properties;
    if (name == "runova.main.class") {
        p.m_mainClass = value;
    } else if (name == "runova.java.bundle") {
        p.m_customJavaBundle = bundleWish(value);
    } else if (name == "runova.bin.jvm.dir") {
        p.m_customBinJvmDir = binJvmDirWish(value);
    } else if (name == "runova.jvm.path") {
        // Lower-cased where file names ignore case; on POSIX that would name
        // another file.
        if (fileExists(m_platform, value)) {
            p.m_customJvmPath = m_platform.caseInsensitiveFileNames() ? toLowerAscii(value) : value;
        }
    } else if (name == "runova.java.home.path") {
        if (fileExists(m_platform, value)) p.m_customJavaHomePath = value;
    } else if (name == "runova.min.java.version") {
        p.m_minJavaVersion = value;
    } else if (name == "runova.max.java.version") {
        p.m_maxJavaVersion = value;
    } else if (name == "runova.trap.console.ctrl") {
        p.m_trapConsoleCtrl = value;
    } else if (name == "runova.classpath.jars.dir") {
        p.addJarsToClasspath(m_platform, value);
    } else if (name == "runova.debug.file") {
        p.m_debugFile = value;
    } else if (name == "runova.library.path.dir") {
        p.addLibraryPath(m_platform, value);
    } else if (name == "runova.main.argument") {
        entry.m_value = value;
        p.addMainArgument(entry);
    } else if (name == "runova.sysprop.process.id") {
        p.addProcessIdProperty(m_platform, value);
    } else if (name == "runova.memory.max.available.percent") {
        p.m_memoryMax = heapSizeFromPercentage(availablePhysicalMemoryKb(m_platform), value);
    } else if (name == "runova.memory.init.available.percent") {
        p.m_memoryInit = heapSizeFromPercentage(availablePhysicalMemoryKb(m_platform), value);
    } else if (name == "runova.memory.max.total.percent") {
        p.m_memoryMax = heapSizeFromPercentage(totalPhysicalMemoryKb(m_platform), value);
    } else if (name == "runova.memory.init.total.percent") {
        p.m_memoryInit = heapSizeFromPercentage(totalPhysicalMemoryKb(m_platform), value);
    } else if (name == "runova.memory.max.upper.limit") {
        p.m_memoryMaxUpperLimit = readLimit(value);
    } else if (name == "runova.memory.init.upper.limit") {
        p.m_memoryInitUpperLimit = readLimit(value);
    } else if (name == "runova.memory.max.lower.limit") {
        p.m_memoryMaxLowerLimit = readLimit(value);
    } else if (name == "runova.memory.init.lower.limit") {
        p.m_memoryInitLowerLimit = readLimit(value);
    } else if (name == "runova.error.default.text") {
        // Takes effect for every failure from here on.
        p.m_errorDefaultText = value;
        ErrorReporter::current().setErrorText(value);
    } else if (name == "runova.java.rank.all.sources") {
        p.m_rankAllSources = value;
    } else if (name == "runova.startup.cache") {
        p.m_startupCache = value;
    } else if (name == "runova.startup.cache.dir") {
        p.m_startupCacheDir = value;
    } else if (name == "runova.error.show.detail") {
        p.m_errorShowDetail = parseSwitch(value);
        ErrorReporter::current().setShowDetail(p.m_errorShowDetail);
    }
    // Any other name is ignored: a system property must be an option line.
}

}  // namespace launcher
