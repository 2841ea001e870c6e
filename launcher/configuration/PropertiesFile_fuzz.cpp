// Fuzzes the .lap file: the input is the whole file, loaded as the launcher
// loads it (reading, the six passes with key processing and variables, JVM
// selection among the registered installations of an in-memory machine, heap
// options).
//
// Checked for every input:
// - the load either returns, or ends the process with exit code 1 and one
//   box whose detail is one that bad input may cause on a healthy machine
//   (anything else, "Error processing property." say, is a fault);
// - the reader gives the same logical lines as a plain reading of the rules,
//   and rejects exactly the files with a line over 4,999 characters or a NUL;
// - every line's variables resolve as the simple replace-in-place reading of
//   the rules resolves them, and a late reference counts as a reference;
// - a finished load has a JVM whose library exists, only option lines among
//   the JVM options, and heap sizes within their limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "configuration/Properties.h"
#include "configuration/PropertiesFile.h"
#include "configuration/PropertyValueVariables.h"
#include "configuration/TextUtil.h"
#include "jvm/JVMLocator.h"
#include "jvm/JVMRecord.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"
#include "startup/LauncherError.h"

namespace {

using namespace launcher;

constexpr const char* kExe = "C:\\App\\bin\\launcher.exe";
constexpr const char* kLap = "C:\\App\\bin\\launcher.lap";

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, detail.c_str());
    std::abort();
}

void addInstallation(FakePlatform& machine, const std::string& key, const std::string& version,
                     const std::string& home, const std::vector<std::string>& jvms) {
    machine.setRegistryString("SOFTWARE\\JavaSoft\\" + key + "\\" + version, "JavaHome", home);
    for (const std::string& jvm : jvms) machine.addFile(home + jvm);
}

void layOut(FakePlatform& machine) {
    machine.setExecutablePath(kExe);
    machine.addFolder("C:\\App\\bin");
    machine.addFile("C:\\App\\lib\\a.jar");
    machine.addFile("C:\\App\\lib\\B.JAR");
    machine.addFolder("C:\\App\\lib\\sub.jar");
    machine.addFolder("D:\\Work");
    machine.setCurrentFolder("D:\\Work");
    machine.setEnvironmentVariable("PLAIN", "value");
    machine.setEnvironmentVariable("REF", "${SELF_HOME}");
    machine.setEnvironmentVariable("OPEN", "${");
    machine.setEnvironmentVariable("CLOSE", "}");
    addInstallation(machine, "Java Development Kit", "1.6.0_16", "C:\\Java\\jdk6",
                    {"\\jre\\bin\\client\\jvm.dll", "\\jre\\bin\\server\\jvm.dll"});
    addInstallation(machine, "Java Runtime Environment", "1.6.0_16", "C:\\Java\\jre6", {"\\bin\\client\\jvm.dll"});
    addInstallation(machine, "Java Runtime Environment", "1.8.0_202", "C:\\Java\\jre8", {"\\bin\\server\\jvm.dll"});
    machine.addFile("C:\\Java\\Home\\bin\\client\\jvm.dll");
}

// ---- The rules, read plainly ---------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The logical lines of a file, or false when the reader must reject it.
bool referenceEntries(const std::string& text, std::vector<std::pair<std::int32_t, std::string>>& entries) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const std::string& line : lines) {
        if (line.size() > PropertiesFile::kMaxLineLength || line.find('\0') != std::string::npos) return false;
    }
    std::string pending;
    std::int32_t first = 0;
    bool continued = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string piece = trimBlanks(lines[i]);
        if (piece.empty() || piece[0] == '#') continue;
        const bool continues = piece.back() == '^';
        if (continues) piece = trimBlanks(piece.substr(0, piece.size() - 1));
        if (!continued) first = static_cast<std::int32_t>(i + 1);
        pending += piece;
        if (!continues) {
            entries.emplace_back(first, pending);
            pending.clear();
        }
        continued = continues;
    }
    if (continued) entries.emplace_back(first, pending);
    return true;
}

// Resolution as the rules describe it: replace each reference in place and
// go on right after the inserted value.
std::string referenceResolve(std::string text, PropertyValueVariables& variables) {
    std::string::size_type scan = 0;
    for (;;) {
        const std::string::size_type open = text.find("${", scan);
        if (open == std::string::npos) return text;
        const std::string::size_type close = text.find('}', open + 2);
        if (close == std::string::npos) return text;
        std::string name = text.substr(open + 2, close - open - 2);
        while (!name.empty() && isBlank(name.back())) name.pop_back();
        const std::string value = variables.getVariableValue(name);
        text.replace(open, close - open + 1, value);
        scan = open + value.size();
    }
}

// Details that bad input can cause on a machine whose every call succeeds.
bool expectedDetail(const std::string& detail) {
    static const char* const kTexts[] = {
        "Error loading properties from configuration file.",  // a line too long, a NUL byte
        "No acceptable JVMs were found.",
        "Desired Java bundle settings are not correct.",
        "Desired JVM settings are not correct.",
        "Error while getting comparable JVM version using regular version.",  // a limit of 100 characters or more
    };
    static const char* const kPrefixes[] = {
        "The server JVM could not be found for Java home: ",
        "The client JVM could not be found for Java home: ",
        "A JVM could not be found for Java home: ",
    };
    for (const char* text : kTexts) {
        if (detail == text) return true;
    }
    for (const char* prefix : kPrefixes) {
        if (detail.compare(0, std::string(prefix).size(), prefix) == 0) return true;
    }
    return false;
}

void checkHeapSize(std::int32_t size, std::int32_t lower, std::int32_t upper, const std::string& input) {
    const bool atUpper = size == upper;
    const bool between = size >= lower && size < upper;
    if (!atUpper && !between) fail("heap size outside its limits", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The text as the file gives it in text mode (CR LF read as LF).
    std::string text;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '\r' || i + 1 == input.size() || input[i + 1] != '\n') text += input[i];
    }
    {
        // One machine per input: what an input allocates it also frees, which
        // keeps libFuzzer's leak check from scanning after every input.
        FakePlatform machine;
        layOut(machine);
        machine.addFile(kLap, input);
        ScopedErrorReporter reporter(machine);
        reporter.reporter().setShowDetail(true);
        Properties properties;
        properties.setFullPathAndNameOfExe(kExe, '\\');
        properties.m_callerDir = "D:\\Work";
        machine.setCurrentDirectory("C:\\App");

        // The reader against the rules (on the text as the file gives it).
        std::vector<std::pair<std::int32_t, std::string>> expected;
        const bool readable = referenceEntries(text, expected);
        {
            std::istringstream stream(text);
            std::vector<PropertyFileEntry> entries;
            bool rejected = false;
            try {
                PropertiesFile::readEntries(stream, entries);
            } catch (const LauncherError&) {
                rejected = true;
            }
            if (rejected == readable) fail("the reader rejects differently from the rules", input);
            if (readable) {
                if (entries.size() != expected.size()) fail("the reader gives other lines", input);
                JVMRecord found;
                found.m_javaHomePath = "C:\\Java\\${PLAIN}";
                Properties resolving = properties;
                resolving.m_foundJvm = &found;
                PropertyValueVariables variables(resolving, machine);
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    if (entries[i].m_lineNumber != expected[i].first || entries[i].m_text != expected[i].second) {
                        fail("the reader gives other lines", input);
                    }
                    std::string resolved = entries[i].m_text;
                    if (variables.resolveVariables(resolved) != referenceResolve(entries[i].m_text, variables)) {
                        fail("variables resolve otherwise than the rules say", entries[i].m_text);
                    }
                    if (PropertyValueVariables::containsLateVariables(entries[i].m_text) &&
                        !PropertyValueVariables::containsVariables(entries[i].m_text)) {
                        fail("a late reference that is no reference", entries[i].m_text);
                    }
                }
            }
        }

        // The whole load.
        try {
            properties.load(machine);
        } catch (const ProcessExit& exit) {
            if (exit.exitCode != 1 || machine.errorBoxes().size() != 1) fail("not one box and exit code 1", input);
            const std::string& box = machine.errorBoxes()[0].text;
            const ErrorReporter& shown = reporter.reporter();
            if (!shown.showDetail()) {
                if (box != shown.errorText()) fail("the box is not the error text", box);
            } else if (box.compare(0, shown.errorText().size() + 1, shown.errorText() + " ") != 0 ||
                       !expectedDetail(box.substr(shown.errorText().size() + 1))) {
                fail("unexpected message", box);
            }
            JVMLocator::releaseSelectedRecords();
            return 0;
        }
        if (!readable) fail("a file the reader must reject was loaded", input);
        if (properties.m_foundJvm == nullptr) fail("no JVM chosen", input);
        if (!fileExists(machine, properties.m_foundJvm->m_jvmPath)) fail("the JVM chosen does not exist", input);
        for (const std::string& option : properties.m_javaSystemProperties) {
            if (option.empty() || option[0] != '-') fail("a JVM option that is no option line", option);
        }
        checkHeapSize(properties.m_memoryMax, properties.m_memoryMaxLowerLimit, properties.m_memoryMaxUpperLimit,
                      input);
        checkHeapSize(properties.m_memoryInit, properties.m_memoryInitLowerLimit,
                      properties.m_memoryInitUpperLimit, input);
    }
    JVMLocator::releaseSelectedRecords();
    return 0;
}
