// Fuzzes JVM selection over fuzzed registry records and runtime homes. The
// input is text, one item a line:
//   line 1 to 4      the bundle wish, the JVM kind wish, the lowest and the
//                    highest version (the wishes of the settings record)
//   K<m><ver>=<home> a sub-key <ver> with JavaHome <home> under the JDK key
//                    of Java 8 and earlier; R<m>... the same under its JRE key
//   J<m><ver>=<home> the same under JavaSoft's JDK key of Java 9 and later;
//                    j<m>... under its JRE key
//   E<m><home>       JAVA_HOME
//   V<home>=<ver>    a release file in <home> with JAVA_VERSION="<ver>"
//   C<home>          bin\javac.exe in <home> (a JDK)
//   P<m><path>       runova.jvm.path (the library exists when m is odd)
//   H<m><home>       runova.java.home.path
//   A                all sources ranked together
// where the digit m says which JVM libraries exist: 1 client, 2 server in
// the kinds folder of the Java 8 keys (K, R), else in <home>\bin\; 4 client
// and 8 server in <home>\jre\bin\.
//
// Checked for every input: selection ends exactly as a plain reading of the
// selection rules says: the same record (library path, bundle, kind, version,
// home, comparable key), or the same message; and never any other way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jvm/JVMLocator.h"
#include "jvm/JVMRecord.h"
#include "jvm/RuntimeLayout.h"
#include "jvm/SelectionSettings.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"

namespace {

using namespace launcher;

constexpr const char* kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
constexpr const char* kModernJdkKey = "SOFTWARE\\JavaSoft\\JDK";
constexpr const char* kModernJreKey = "SOFTWARE\\JavaSoft\\JRE";

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, detail.c_str());
    std::abort();
}

int digit(char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

// ---- The machine from the input ------------------------------------------

SelectionSettings layOut(const std::string& input, FakePlatform& machine) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start <= input.size()) {
        const std::string::size_type end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    lines.resize(std::max<std::size_t>(lines.size(), 4));
    SelectionSettings settings;
    settings.m_customJavaBundle = lines[0];
    settings.m_customBinJvmDir = lines[1];
    settings.m_minJavaVersion = lines[2];
    settings.m_maxJavaVersion = lines[3];
    machine.addFolder("C:\\App");
    machine.setCurrentFolder("C:\\App");
    const RuntimeLayout layout(machine);
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == "A") settings.m_rankAllSources = true;
        if (line.size() < 2) continue;
        const int mask = digit(line[1]);
        const std::string rest = line.substr(2);
        // A registry key name cannot hold a backslash.
        const auto keyName = [](std::string text) {
            for (char& c : text) {
                if (c == '\\') c = '_';
            }
            return text;
        };
        const auto addJvms = [&](const std::string& home, const std::string& folder) {
            if (home.empty()) return;
            if ((mask & 1) != 0) machine.addFile(folder + "client\\jvm.dll");
            if ((mask & 2) != 0) machine.addFile(folder + "server\\jvm.dll");
            if ((mask & 4) != 0) machine.addFile(home + "\\jre\\bin\\client\\jvm.dll");
            if ((mask & 8) != 0) machine.addFile(home + "\\jre\\bin\\server\\jvm.dll");
        };
        const std::string::size_type equals = rest.find('=');
        const std::string before = rest.substr(0, equals);
        const std::string after = equals == std::string::npos ? std::string() : rest.substr(equals + 1);
        switch (line[0]) {
            case 'K':
            case 'R':
            case 'J':
            case 'j': {
                const bool legacy = line[0] == 'K' || line[0] == 'R';
                const bool jdk = line[0] == 'K' || line[0] == 'J';
                const char* key = legacy ? (jdk ? kJdkKey : kJreKey) : (jdk ? kModernJdkKey : kModernJreKey);
                const std::string version = keyName(before);
                if (version.empty()) break;  // an empty sub-key name cannot be made
                machine.setRegistryString(std::string(key) + "\\" + version, "JavaHome", after);
                addJvms(after, legacy ? layout.registryKindsFolder(machine, after, jdk) : after + "\\bin\\");
                break;
            }
            case 'E':
                machine.setEnvironmentVariable("JAVA_HOME", rest);
                addJvms(rest, rest + "\\bin\\");
                break;
            case 'V': {
                // No mask digit: <home>=<version>.
                const std::string item = line.substr(1);
                const std::string::size_type at = item.find('=');
                if (at != std::string::npos && at > 0) {
                    machine.addFile(item.substr(0, at) + "\\release", "JAVA_VERSION=\"" + item.substr(at + 1) + "\"\n");
                }
                break;
            }
            case 'C':
                if (!line.substr(1).empty()) machine.addFile(line.substr(1) + "\\bin\\javac.exe");
                break;
            case 'P':
                settings.m_customJvmPath = rest;
                if ((mask & 1) != 0 && !rest.empty()) machine.addFile(rest);
                break;
            case 'H':
                if (rest.empty()) break;
                settings.m_customJavaHomePath = rest;
                addJvms(rest, rest + "\\bin\\");
                break;
            default:
                break;
        }
    }
    return settings;
}

// ---- The rules, read plainly ---------------------------------------------

struct Candidate {
    std::string bundle, kind, version, home, jvmPath, key;
    std::string kindsFolder;  // where the "client" and "server" folders are
    bool acceptable = true;
    bool preRelease = false;  // a version of the sources of today with a "-" part
};

struct Ending {
    std::optional<Candidate> chosen;
    std::string message;  // when nothing is chosen
};

struct Failure {
    std::string message;
};

std::string comparable(const std::string& version) {
    if (version.size() >= 100) throw Failure{"Error while getting comparable JVM version using regular version."};
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : version + ".") {
        if (c == '.' || c == '_') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    std::string form;
    for (std::size_t n = 0; n < 4; ++n) {
        const std::string part = n < tokens.size() ? tokens[n] : "0";
        form += std::string(part.size() < 3 ? 3 - part.size() : 0, '0') + part + ".";
    }
    return form;
}

// A version as the window compares it: build number dropped, pre-release
// part taken off and marked ('-' in place of the last '.').
std::string windowKey(const std::string& written, bool preRelease = false) {
    const std::string withoutBuild = written.substr(0, written.find('+'));
    const std::string::size_type dash = withoutBuild.find('-');
    std::string key = comparable(withoutBuild.substr(0, dash));
    if (preRelease || dash != std::string::npos) key.back() = '-';
    return key;
}

unsigned rank(const std::string& word, const std::string& wish, const char* first, const char* second,
              bool& acceptable, const char* error) {
    // first: the word a "require_<first>"/"prefer_<first>" wish asks for.
    const bool isFirst = word == first;
    if (wish == std::string("require_") + first) {
        if (!isFirst) acceptable = false;
        return isFirst ? 3 : 0;
    }
    if (wish == std::string("require_") + second) {
        if (isFirst) acceptable = false;
        return isFirst ? 0 : 3;
    }
    if (wish == std::string("prefer_") + first) return isFirst ? 2 : 1;
    if (wish == std::string("prefer_") + second) return isFirst ? 1 : 2;
    throw Failure{error};
}

bool exists(Platform& platform, const std::string& path) { return !platform.findFiles(path).empty(); }

// JVM kinds (walking backwards; server twins go to the end, reversed),
// versions and ranks; then the unacceptable ones go.
void rankCandidates(const SelectionSettings& wishes, Platform& platform, std::vector<Candidate>& list) {
    std::vector<Candidate> twins;
    for (std::size_t i = list.size(); i-- > 0;) {
        Candidate& c = list[i];
        const std::string& folder = c.kindsFolder;
        const bool client = exists(platform, folder + "client\\jvm.dll");
        const bool server = exists(platform, folder + "server\\jvm.dll");
        if (client && server) {
            Candidate twin = c;
            twin.kind = "server";
            twin.jvmPath = folder + "server\\jvm.dll";
            twins.push_back(twin);
        }
        if (client || server) {
            c.kind = client ? "client" : "server";
            c.jvmPath = folder + c.kind + "\\jvm.dll";
        } else {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    list.insert(list.end(), twins.begin(), twins.end());
    const std::string& bundle = wishes.m_customJavaBundle;
    const std::string& kind = wishes.m_customBinJvmDir;
    const bool bundleRequired = bundle == "require_jre" || bundle == "require_sdk";
    const bool bundlePreferred = bundle == "prefer_jre" || bundle == "prefer_sdk";
    const bool kindRequired = kind == "require_client" || kind == "require_server";
    const bool bundleFirst = (bundle.empty() && kind.empty()) || bundleRequired || (bundlePreferred && !kindRequired);
    for (Candidate& c : list) {
        // A pre-release ranks just below its release: '-' in place of the
        // last '.'.
        std::string versionKey = comparable(c.version);
        if (c.preRelease) versionKey.back() = '-';
        if (!wishes.m_minJavaVersion.empty() &&
            windowKey(c.version, c.preRelease) < windowKey(wishes.m_minJavaVersion)) {
            c.acceptable = false;
        } else if (!wishes.m_maxJavaVersion.empty() &&
                   windowKey(c.version, c.preRelease) > windowKey(wishes.m_maxJavaVersion)) {
            c.acceptable = false;
        }
        c.key = versionKey;
        const std::string bundleWish = bundle.empty() ? "prefer_jre" : bundle;
        const std::string kindWish = kind.empty() ? "prefer_client" : kind;
        const auto bundleSuffix = [&] {
            return "B" + std::to_string(rank(c.bundle, bundleWish, "sdk", "jre", c.acceptable,
                                             "Desired Java bundle settings are not correct.")) + ".";
        };
        const auto kindSuffix = [&] {
            return "D" + std::to_string(rank(c.kind, kindWish, "client", "server", c.acceptable,
                                             "Desired JVM settings are not correct.")) + ".";
        };
        if (bundleFirst) {
            c.key += bundleSuffix();
            c.key += kindSuffix();
        } else {
            c.key += kindSuffix();
            c.key += bundleSuffix();
        }
    }
    for (std::size_t i = list.size(); i-- > 0;) {
        if (!list[i].acceptable) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// A home as the sources of today take it: without trailing separators, a
// drive's root excepted.
std::string trimmedHome(std::string home) {
    while (home.size() > 1 && (home.back() == '\\' || home.back() == '/')) {
        if (home.size() == 3 && home[1] == ':') break;
        home.pop_back();
    }
    return home;
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// A candidate of the sources of today: version from the home's release
// file (else the fallback), bundle as given (else by javac), kinds folder the
// first layout that holds a JVM library (else the first one).
Candidate probe(Platform& platform, const std::string& home, const std::string& bundle,
                const std::string& fallbackVersion) {
    Candidate c;
    c.home = home;
    std::string version;
    if (const auto release = platform.openTextFile(home + "\\release")) {
        std::string line;
        for (int lines = 0; lines < 200 && std::getline(*release, line); ++lines) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("JAVA_VERSION=", 0) != 0) continue;
            version = line.substr(13);
            if (version.size() >= 2 && version.front() == '"' && version.back() == '"') {
                version = version.substr(1, version.size() - 2);
            }
            break;
        }
    }
    // Numbers only: a build after "+" does not rank, a "-" part marks a
    // pre-release.
    const std::string written = (!version.empty() ? version : fallbackVersion);
    const std::string withoutBuild = written.substr(0, written.find('+'));
    c.version = withoutBuild.substr(0, withoutBuild.find('-'));
    c.preRelease = withoutBuild.find('-') != std::string::npos;
    c.bundle = !bundle.empty() ? bundle : (exists(platform, home + "\\bin\\javac.exe") ? "sdk" : "jre");
    c.kindsFolder = home + "\\bin\\";
    for (const std::string& folder : {home + "\\bin\\", home + "\\jre\\bin\\"}) {
        if (exists(platform, folder + "client\\jvm.dll") || exists(platform, folder + "server\\jvm.dll")) {
            c.kindsFolder = folder;
            break;
        }
    }
    return c;
}

// The legacy JavaSoft records, JDKs first, in enumeration order.
void legacyCandidates(Platform& platform, std::vector<Candidate>& list) {
    for (const auto& [keyPath, bundle] : {std::pair<const char*, const char*>{kJdkKey, "sdk"}, {kJreKey, "jre"}}) {
        const auto key = platform.openLocalMachineKey(keyPath, Platform::RegistryView::OwnWidth);
        if (key == nullptr) continue;
        std::string name;
        for (std::uint32_t i = 0; key->enumerateSubKey(i, 260, name); ++i) {
            if (name.empty()) continue;
            std::string home;
            const auto sub = platform.openLocalMachineKey(std::string(keyPath) + "\\" + name,
                                                          Platform::RegistryView::OwnWidth);
            if (sub == nullptr || !sub->queryStringValue("JavaHome", 260, home) || home.empty()) continue;
            Candidate c;
            c.bundle = bundle;
            c.home = home;
            c.version = name;
            c.kindsFolder = home + (std::string(bundle) == "sdk" ? "\\jre\\bin\\" : "\\bin\\");
            list.push_back(c);
        }
    }
}

// JavaSoft's keys of Java 9 and later, then JAVA_HOME; each home once, and
// none whose version is too long to compare.
void candidatesOfToday(Platform& platform, std::vector<Candidate>& list) {
    std::vector<Candidate> found;
    for (const auto& [keyPath, bundle] :
         {std::pair<const char*, const char*>{kModernJdkKey, "sdk"}, {kModernJreKey, "jre"}}) {
        const auto key = platform.openLocalMachineKey(keyPath, Platform::RegistryView::OwnWidth);
        if (key == nullptr) continue;
        std::vector<std::string> names;
        std::string name;
        for (std::uint32_t i = 0; key->enumerateSubKey(i, 256, name); ++i) {
            if (!name.empty()) names.push_back(name);
        }
        for (const std::string& version : names) {
            std::string home;
            const auto sub = platform.openLocalMachineKey(std::string(keyPath) + "\\" + version,
                                                          Platform::RegistryView::OwnWidth);
            if (sub == nullptr || !sub->queryStringValue("JavaHome", 4096, home)) continue;
            home = trimmedHome(home);
            if (home.empty()) continue;
            const bool numeric = version.front() >= '0' && version.front() <= '9';
            found.push_back(probe(platform, home, bundle, numeric ? version.substr(0, version.find('+')) : ""));
        }
    }
    if (const auto javaHome = platform.environmentVariable("JAVA_HOME"); javaHome && !javaHome->empty()) {
        found.push_back(probe(platform, trimmedHome(*javaHome), "", ""));
    }
    // A runtime whose version cannot be compared is passed over before a
    // later source may list its home again.
    std::set<std::string> homes;
    for (const Candidate& c : found) {
        if (c.version.size() >= 100) continue;
        if (homes.insert(upper(c.home)).second) list.push_back(c);
    }
}

Ending select(const SelectionSettings& wishes, Platform& platform) {
    try {
        if (!wishes.m_customJvmPath.empty()) {
            if (!exists(platform, wishes.m_customJvmPath)) {
                throw Failure{"This JVM file could not be found: " + wishes.m_customJvmPath};
            }
            Candidate c;
            c.jvmPath = wishes.m_customJvmPath;
            return {c, ""};
        }
        if (!wishes.m_customJavaHomePath.empty()) {
            const std::string& home = wishes.m_customJavaHomePath;
            std::vector<std::string> kinds;
            std::string error = "A JVM could not be found for Java home: " + home;
            if (wishes.m_customBinJvmDir == "require_server") {
                kinds = {"server"};
                error = "The server JVM could not be found for Java home: " + home;
            } else if (wishes.m_customBinJvmDir == "require_client") {
                kinds = {"client"};
                error = "The client JVM could not be found for Java home: " + home;
            } else if (wishes.m_customBinJvmDir == "prefer_server") {
                kinds = {"server", "client"};
            } else {
                kinds = {"client", "server"};
            }
            for (const std::string& kind : kinds) {
                for (const char* folder : {"\\bin\\", "\\jre\\bin\\"}) {
                    const std::string path = home + folder + kind + "\\jvm.dll";
                    if (exists(platform, path)) {
                        Candidate c;
                        c.jvmPath = path;
                        return {c, ""};
                    }
                }
            }
            throw Failure{error};
        }

        std::vector<Candidate> list;
        legacyCandidates(platform, list);
        if (wishes.m_rankAllSources) candidatesOfToday(platform, list);
        rankCandidates(wishes, platform, list);
        if (list.empty() && !wishes.m_rankAllSources) {
            candidatesOfToday(platform, list);
            rankCandidates(wishes, platform, list);
        }
        const Candidate* best = nullptr;
        for (const Candidate& c : list) {
            if (best == nullptr || c.key > best->key) best = &c;
        }
        if (best == nullptr) throw Failure{"No acceptable JVMs were found."};
        return {*best, ""};
    } catch (const Failure& failure) {
        return {std::nullopt, failure.message};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No NUL reaches selection: the .lap rejects it, registry names and
    // values end at it.
    std::string input(reinterpret_cast<const char*>(data), size);
    for (char& c : input) {
        if (c == '\0') c = ' ';
    }
    {
        // One machine per input: what an input allocates it also frees.
        FakePlatform machine;
        ScopedErrorReporter reporter(machine);
        reporter.reporter().setShowDetail(true);
        const SelectionSettings wishes = layOut(input, machine);

        const Ending expected = select(wishes, machine);
        try {
            const JVMRecord& chosen = JVMLocator(wishes, machine).locateMostAppropriateJVM();
            if (!expected.chosen) fail("a JVM was chosen where none fits", input);
            const Candidate& c = *expected.chosen;
            if (chosen.m_jvmPath != c.jvmPath || chosen.m_javaBundle != c.bundle || chosen.m_binJvmDir != c.kind ||
                chosen.m_version != c.version || chosen.m_javaHomePath != c.home ||
                chosen.m_comparableVersion != c.key || !chosen.m_acceptable) {
                fail("another JVM chosen than the rules say", chosen.toDebugString() + " / expected " + c.jvmPath +
                                                                 " " + c.key);
            }
        } catch (const ProcessExit& exit) {
            if (exit.exitCode != 1 || machine.errorBoxes().size() != 1) fail("not one box and exit code 1", input);
            const std::string& text = machine.errorBoxes()[0].text;
            if (expected.chosen) fail("no JVM chosen where one fits", text);
            if (text != std::string(ErrorReporter::kDefaultErrorText) + " " + expected.message) {
                fail("another message than the rules say", text + " / expected " + expected.message);
            }
        }
    }
    JVMLocator::releaseSelectedRecords();
    return 0;
}
