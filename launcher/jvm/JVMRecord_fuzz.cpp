// Fuzzes the comparable version and the rank suffixes: the input is split at
// its first two NUL bytes into a version text, a bundle wish and a JVM kind
// wish.
//
// Checked for every input:
// - a version that fits the working buffer gives exactly four components,
//   each at least three characters and ending in '.';
// - a longer one ends the process with the step's own message;
// - for versions of purely numeric tokens of at most three digits, the
//   comparable forms order exactly like the numbers do;
// - a rank adjustment either appends one "B<0-3>." / "D<0-3>." or ends the
//   process with one of its own messages, and clears m_acceptable only for a
//   "require_" wish the record does not meet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "jvm/JVMRecord.h"
#include "platform/ProcessExit.h"
#include "platform/fake/FakePlatform.h"
#include "startup/ErrorReporter.h"

namespace {

using launcher::FakePlatform;
using launcher::JVMRecord;
using launcher::ProcessExit;

[[noreturn]] void fail(const char* what, const std::string& input) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, input.c_str());
    std::abort();
}

struct Harness {
    FakePlatform platform;
    launcher::ScopedErrorReporter reporter{platform};
    Harness() { reporter.reporter().setShowDetail(true); }

    // The detail text of the one error box the body ended the process with,
    // or nothing when it returned.
    template <typename Body>
    bool endsProcess(Body&& body, std::string& detail) {
        const std::size_t before = platform.errorBoxes().size();
        try {
            body();
            return false;
        } catch (const ProcessExit& exit) {
            if (exit.exitCode != 1 || platform.errorBoxes().size() != before + 1) {
                fail("process ended without exactly one box and code 1", detail);
            }
            const std::string& text = platform.errorBoxes().back().text;
            const std::string prefix = std::string(launcher::ErrorReporter::kDefaultErrorText) + " ";
            detail = text.substr(prefix.size());
            return true;
        }
    }
};

// The numbers of a version made only of digit tokens of at most three digits
// (missing components count as 0); false for any other version.
bool smallNumericVersion(const std::string& version, std::vector<int>& numbers) {
    numbers.assign(4, 0);
    std::size_t n = 0;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return true;
        if (token.size() > 3 || n >= 4) return false;
        numbers[n++] = std::atoi(token.c_str());
        token.clear();
        return true;
    };
    for (const char c : version) {
        if (c == '.' || c == '_') {
            if (!flush()) return false;
        } else if (c >= '0' && c <= '9') {
            token += c;
        } else {
            return false;
        }
    }
    return flush();
}

void checkForm(const std::string& version, const std::string& form) {
    std::size_t components = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '.') {
            if (i - start < 3) fail("component shorter than three characters", version);
            ++components;
            start = i + 1;
        }
    }
    if (components != 4 || form.empty() || form.back() != '.') fail("not four components", version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One machine per input: what an input allocates it also frees, which
    // keeps libFuzzer's leak check from scanning after every input.
    Harness harness;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    const std::string version = input.substr(0, first);
    std::string bundleWish, kindWish;
    if (first != std::string::npos) {
        const std::size_t second = input.find('\0', first + 1);
        bundleWish = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos) kindWish = input.substr(second + 1);
    }

    std::string form, detail;
    if (harness.endsProcess([&] { form = JVMRecord::getComparableVersion(version); }, detail)) {
        if (version.size() < 100 || detail != "Error while getting comparable JVM version using regular version.") {
            fail("unexpected end of process for the version", version);
        }
        return 0;
    }
    if (version.size() >= 100) fail("a version too long for the buffer was accepted", version);
    checkForm(version, form);

    // Ordering against a few fixed small versions.
    std::vector<int> mine;
    if (smallNumericVersion(version, mine)) {
        for (const char* other : {"1.6", "1.6.0_16", "1.10", "9", "17.0.9", "1.8.0_401"}) {
            std::vector<int> theirs;
            smallNumericVersion(other, theirs);
            const std::string otherForm = JVMRecord::getComparableVersion(other);
            if ((mine < theirs) != (form < otherForm) || (mine == theirs) != (form == otherForm)) {
                fail("comparable forms do not order like the numbers", version);
            }
        }
    }

    for (const char* bundle : {"jre", "sdk"}) {
        for (const char* kind : {"client", "server"}) {
            JVMRecord record;
            record.m_javaBundle = bundle;
            record.m_binJvmDir = kind;
            record.m_comparableVersion = form;
            const bool bundleEnds = harness.endsProcess(
                [&] { record.adjustComparableVersionForBundle(bundleWish); }, detail);
            if (bundleEnds) {
                if (detail != "Desired Java bundle settings are not correct.") fail("bundle message", bundleWish);
                continue;
            }
            const bool kindEnds = harness.endsProcess(
                [&] { record.adjustComparableVersionForBinJvmDir(kindWish); }, detail);
            if (kindEnds) {
                if (detail != "Desired JVM settings are not correct.") fail("kind message", kindWish);
                continue;
            }
            const std::string suffix = record.m_comparableVersion.substr(form.size());
            if (suffix.size() != 6 || suffix[0] != 'B' || suffix[3] != 'D' || suffix[2] != '.' ||
                suffix[5] != '.' || suffix[1] < '0' || suffix[1] > '3' || suffix[4] < '0' || suffix[4] > '3') {
                fail("rank suffixes malformed", record.m_comparableVersion);
            }
            const bool bundleMissed = (bundleWish == "require_sdk" && std::string(bundle) == "jre") ||
                                      (bundleWish == "require_jre" && std::string(bundle) == "sdk");
            const bool kindMissed = (kindWish == "require_client" && std::string(kind) == "server") ||
                                    (kindWish == "require_server" && std::string(kind) == "client");
            if (record.m_acceptable == (bundleMissed || kindMissed)) fail("acceptable flag wrong", input);
        }
    }
    return 0;
}
