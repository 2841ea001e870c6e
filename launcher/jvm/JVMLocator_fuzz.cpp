// Fuzzes JVM selection over fuzzed registry records. The input is text, one
// item a line:
//   line 1 to 4      the bundle wish, the JVM kind wish, the lowest and the
//                    highest version (the wishes of the settings record)
//   K<m><ver>=<home> a JDK sub-key <ver> with JavaHome <home>
//   R<m><ver>=<home> the same under the JRE key
//   P<m><path>       runova.jvm.path (the library exists when m is odd)
//   H<m><home>       runova.java.home.path
// where the digit m says which JVM libraries exist: 1 client, 2 server (under
// the record's kinds folder; for H under <home>\bin\), 4 client and 8 server
// under <home>\jre\bin\ for H.
//
// Checked for every input: selection ends exactly as a plain reading of the
// selection rules says: the same record (library path, bundle, kind, version,
// comparable key), or the same message; and never any other way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "configuration/Properties.h"
#include "jvm/JVMLocator.h"
#include "jvm/JVMRecord.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"

namespace {

using namespace launcher;

constexpr const char* kJdkKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
constexpr const char* kJreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, detail.c_str());
    std::abort();
}

int digit(char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

// ---- The machine from the input ------------------------------------------

struct Wishes {
    std::string bundle, kind, min, max, jvmPath, javaHome;
};

Wishes layOut(const std::string& input, FakePlatform& machine) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start <= input.size()) {
        const std::string::size_type end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    lines.resize(std::max<std::size_t>(lines.size(), 4));
    Wishes wishes{lines[0], lines[1], lines[2], lines[3], "", ""};
    machine.setCurrentFolder("C:\\App");
    machine.addFolder("C:\\App");
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() < 2) continue;
        const int mask = digit(line[1]);
        std::string rest = line.substr(2);
        // A registry key name cannot hold a backslash.
        const auto noBackslash = [](std::string text) {
            for (char& c : text) {
                if (c == '\\') c = '_';
            }
            return text;
        };
        const auto addJvm = [&](const std::string& folder, int bit, const char* kind) {
            if ((mask & bit) != 0) machine.addFile(folder + kind + "\\jvm.dll");
        };
        if (line[0] == 'K' || line[0] == 'R') {
            const std::string::size_type equals = rest.find('=');
            const std::string version = noBackslash(rest.substr(0, equals));
            const std::string home = equals == std::string::npos ? std::string() : rest.substr(equals + 1);
            const bool jdk = line[0] == 'K';
            if (version.empty()) continue;  // an empty sub-key name cannot be made
            machine.setRegistryString(std::string(jdk ? kJdkKey : kJreKey) + "\\" + version, "JavaHome", home);
            if (home.empty()) continue;
            const std::string kinds = machine.jvmKindsFolder(home, jdk);
            addJvm(kinds, 1, "client");
            addJvm(kinds, 2, "server");
        } else if (line[0] == 'P') {
            wishes.jvmPath = rest;
            if ((mask & 1) != 0 && !rest.empty()) machine.addFile(rest);
        } else if (line[0] == 'H' && !rest.empty()) {
            wishes.javaHome = rest;
            addJvm(rest + "\\bin\\", 1, "client");
            addJvm(rest + "\\bin\\", 2, "server");
            addJvm(rest + "\\jre\\bin\\", 4, "client");
            addJvm(rest + "\\jre\\bin\\", 8, "server");
        }
    }
    return wishes;
}

// ---- The rules, read plainly ---------------------------------------------

struct Candidate {
    std::string bundle, kind, version, home, jvmPath, key;
    bool acceptable = true;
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

Ending select(const Wishes& wishes, Platform& platform) {
    try {
        if (!wishes.jvmPath.empty()) {
            if (!exists(platform, wishes.jvmPath)) throw Failure{"This JVM file could not be found: " + wishes.jvmPath};
            Candidate c;
            c.jvmPath = wishes.jvmPath;
            return {c, ""};
        }
        if (!wishes.javaHome.empty()) {
            const std::string& home = wishes.javaHome;
            std::vector<std::string> kinds;
            std::string error = "A JVM could not be found for Java home: " + home;
            if (wishes.kind == "require_server") {
                kinds = {"server"};
                error = "The server JVM could not be found for Java home: " + home;
            } else if (wishes.kind == "require_client") {
                kinds = {"client"};
                error = "The client JVM could not be found for Java home: " + home;
            } else if (wishes.kind == "prefer_server") {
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

        // The registry's records, JDKs first, in enumeration order.
        std::vector<Candidate> list;
        for (const auto& [keyPath, bundle] : {std::pair<const char*, const char*>{kJdkKey, "sdk"}, {kJreKey, "jre"}}) {
            const auto key = platform.openLocalMachineKey(keyPath);
            if (key == nullptr) continue;
            std::string name;
            for (std::uint32_t i = 0; key->enumerateSubKey(i, 260, name); ++i) {
                if (name.empty()) continue;
                std::string home;
                const auto sub = platform.openLocalMachineKey(std::string(keyPath) + "\\" + name);
                if (sub == nullptr || !sub->queryStringValue("JavaHome", 260, home) || home.empty()) continue;
                Candidate c;
                c.bundle = bundle;
                c.home = home;
                c.version = name;
                list.push_back(c);
            }
        }
        // Kinds, walking backwards; server twins go to the end, reversed.
        std::vector<Candidate> twins;
        for (std::size_t i = list.size(); i-- > 0;) {
            Candidate& c = list[i];
            const std::string folder = platform.jvmKindsFolder(c.home, c.bundle == "sdk");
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
        // Windows and ranks.
        const bool bundleRequired = wishes.bundle == "require_jre" || wishes.bundle == "require_sdk";
        const bool bundlePreferred = wishes.bundle == "prefer_jre" || wishes.bundle == "prefer_sdk";
        const bool kindRequired = wishes.kind == "require_client" || wishes.kind == "require_server";
        const bool bundleFirst = (wishes.bundle.empty() && wishes.kind.empty()) || bundleRequired ||
                                 (bundlePreferred && !kindRequired);
        for (Candidate& c : list) {
            if (!wishes.min.empty() && comparable(c.version) < comparable(wishes.min)) {
                c.acceptable = false;
            } else if (!wishes.max.empty() && comparable(c.version) > comparable(wishes.max)) {
                c.acceptable = false;
            }
            c.key = comparable(c.version);
            const std::string bundleWish = wishes.bundle.empty() ? "prefer_jre" : wishes.bundle;
            const std::string kindWish = wishes.kind.empty() ? "prefer_client" : wishes.kind;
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
        const Candidate* best = nullptr;
        for (const Candidate& c : list) {
            if (c.acceptable && (best == nullptr || c.key > best->key)) best = &c;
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
        const Wishes wishes = layOut(input, machine);
        Properties properties;
        properties.m_customJavaBundle = wishes.bundle;
        properties.m_customBinJvmDir = wishes.kind;
        properties.m_minJavaVersion = wishes.min;
        properties.m_maxJavaVersion = wishes.max;
        properties.m_customJvmPath = wishes.jvmPath;
        properties.m_customJavaHomePath = wishes.javaHome;

        const Ending expected = select(wishes, machine);
        try {
            const JVMRecord& chosen = JVMLocator(properties, machine).locateMostAppropriateJVM();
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
