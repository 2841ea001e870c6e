/*
 * Turns a build request read from standard input into a finished cache entry, and reports the
 * result as an exit code. The request's text form is written and read back here, and parse()
 * refuses it as a whole unless its key, paths, program and time limit pass the checks above it. A
 * valid request goes from run() to build(), which hands the temporary archive to a StartupCache,
 * waits for the key's lock, runs java and then calls finish() or abandon(). The class list is
 * removed however build() ends.
 */
#include "jvm/StartupCacheBuilder.h"

#include <exception>
#include <thread>

#include "jvm/LaunchSettings.h"
#include "jvm/StartupCache.h"
#include "platform/Platform.h"
#include "startup/GuardScope.h"

namespace launcher {

namespace {

constexpr const char* kRequestHeader = "cashvigil startup cache build 1";
// The most a request may hold (the class path and the options included).
constexpr std::size_t kMaxRequestSize = 1 << 20;

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A file of that key directly in the folder: "<folder><separator><key>-...".
bool ownFile(const std::string& file, const std::string& folder, const std::string& key, char separator) {
    // With folder "/c", separator '/' and key "0123456789abcdef" the prefix is
    // "/c/0123456789abcdef-".
    const std::string prefix = folder + separator + key + "-";
    if (!startsWith(file, prefix) || file.size() == prefix.size()) return false;
    const std::string name = file.substr(prefix.size());
    // Both kinds of slash are refused whatever the separator, so the rest is a plain name directly
    // in the folder; ".." is refused anywhere in it, even in "a..b".
    return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

// A runtime's own java program, <runtime>/bin/java (java.exe on Windows):
// the only program a request may have the builder start.
bool isRuntimeJava(const std::string& program, char separator) {
    const std::string tail = std::string(1, separator) + "bin" + separator + "java";
    for (const std::string& end : {tail, tail + ".exe"}) {
        // The comparison is of text only. "/opt/jre/bin/java" passes, while "/bin/java" alone does
        // not, as a runtime folder must come before the tail; the size check also keeps the
        // subtraction from wrapping.
        if (program.size() > end.size() && program.compare(program.size() - end.size(), end.size(), end) == 0) {
            return true;
        }
    }
    return false;
}

bool isKey(const std::string& key) {
    // The key becomes part of file names and of the lock's name, so only 16 lowercase hex digits
    // are taken.
    if (key.size() != 16) return false;
    for (const char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

// The form must stay in step with parse(), which splits at newlines, so no value may contain one.
// Arguments keep their order, and the closing "end" lets parse() tell a whole request from a cut
// one.
std::string StartupCacheBuilder::Request::text() const {
    std::string text = std::string(kRequestHeader) + "\nfolder " + folder + "\nkey " + key + "\nlist " + classList +
                       "\narchive " + archive + "\ndebug " + debugFile + "\nlimit " + std::to_string(limitSeconds) +
                       "\nprogram " + program + "\n";
    for (const std::string& argument : arguments) text += "argument " + argument + "\n";
    return text + "end\n";
}

std::optional<StartupCacheBuilder::Request> StartupCacheBuilder::Request::parse(const std::string& text,
                                                                               char pathSeparator) {
    Request request;
    // Replaces the default limit, so that a request without a "limit" line fails the check for 0
    // below.
    request.limitSeconds = 0;
    bool headerSeen = false;
    bool endSeen = false;
    std::string::size_type start = 0;
    while (start < text.size() && !endSeen) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) return std::nullopt;  // cut short
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!headerSeen) {
            if (line != kRequestHeader) return std::nullopt;
            headerSeen = true;
            continue;
        }
        // Only the first space separates, so "folder /a b" yields "/a b". An item given twice
        // keeps its last value, except "argument", which adds to the list.
        const std::string::size_type space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (word == "end") {
            endSeen = true;
        } else if (word == "folder") {
            request.folder = value;
        } else if (word == "key") {
            request.key = value;
        } else if (word == "list") {
            request.classList = value;
        } else if (word == "archive") {
            request.archive = value;
        } else if (word == "debug") {
            request.debugFile = value;
        } else if (word == "program") {
            request.program = value;
        } else if (word == "argument") {
            request.arguments.push_back(value);
        } else if (word == "limit") {
            // Six digits keep std::stoul in range and also the later conversion to milliseconds:
            // 999999 * 1000 is 999999000, which fits 32 bits, while 9999999 * 1000 would not.
            if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos) {
                return std::nullopt;
            }
            request.limitSeconds = static_cast<std::uint32_t>(std::stoul(value));
        } else {
            return std::nullopt;
        }
    }
    // Whatever the request says, the builder touches no file but the ones
    // of its key in its folder, and starts no program but a runtime's java.
    if (!endSeen || request.folder.empty() || !isKey(request.key) || !isRuntimeJava(request.program, pathSeparator) ||
        request.limitSeconds == 0 || !ownFile(request.classList, request.folder, request.key, pathSeparator) ||
        !ownFile(request.archive, request.folder, request.key, pathSeparator) || request.classList == request.archive) {
        return std::nullopt;
    }
    return request;
}

int StartupCacheBuilder::run() noexcept {
    try {
        // Nothing here reports through the launcher's messages.
        const GuardScope passedOver(GuardScope::kPassedOver);
        const std::string text = m_platform.readStandardInput(kMaxRequestSize);
        const std::optional<Request> request = Request::parse(text, m_platform.pathSeparator());
        // A refused request ends here, before any file it names is touched.
        if (!request) return 1;
        return build(*request);
    } catch (...) {
        return 1;
    }
}

int StartupCacheBuilder::build(const Request& request) {
    LaunchSettings settings;
    settings.m_debugFile = request.debugFile;
    StartupCache cache(settings, m_platform);
    // Comes before anything that can fail, since abandon() and finish() act on the archive named
    // here.
    cache.adopt(request.folder, request.key, request.archive);
    // Whatever ends the build, the class list goes.
    struct ListRemoval {
        Platform& platform;
        const std::string& list;
        ~ListRemoval() {
            // An exception leaving a destructor would end the process, so a list that cannot be
            // removed is passed over.
            try {
                platform.removeFile(list);
            } catch (const std::exception&) {
            }
        }
    } const listRemoval{m_platform, request.classList};

    // The start that trained holds the key's lock until it has ended.
    const auto lockDeadline = std::chrono::steady_clock::now() + m_lockWait;
    for (;;) {
        const Platform::InstanceLock lock = m_platform.createInstanceLock(StartupCache::lockName(request.key));
        // Failed and Unusable end the wait as well: the build then goes on without the lock. Any
        // other result is tried again every 50 ms.
        if (lock == Platform::InstanceLock::Acquired || lock == Platform::InstanceLock::Failed ||
            lock == Platform::InstanceLock::Unusable) {
            break;
        }
        // Checked after the attempt, so the lock is tried at least once even with a wait of zero.
        if (std::chrono::steady_clock::now() >= lockDeadline) {
            cache.abandon("the builder found the entry's lock taken for " +
                          std::to_string(m_lockWait.count() / 1000) + " s");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    Platform::ProcessRequest java;
    java.program = request.program;
    java.arguments = request.arguments;
    java.outputFile = request.debugFile;
    const std::unique_ptr<Platform::ChildProcess> child = m_platform.startProcess(java);
    if (child == nullptr) {
        cache.abandon(request.program + " could not be started");
        return 1;
    }
    int exitCode = 0;
    if (!child->wait(request.limitSeconds * 1000U, exitCode)) {
        // Java is ended before abandon() removes the archive it may still be writing.
        child->kill();
        cache.abandon(request.program + " took longer than " + std::to_string(request.limitSeconds) +
                      " s and was ended");
        return 1;
    }
    if (exitCode != 0) {
        cache.abandon(request.program + " ended with exit code " + std::to_string(exitCode));
        return 1;
    }
    cache.finish(0);
    // finish() returns nothing and never throws, so the state is the only sign of whether the
    // entry was really written; java's exit code 0 alone is not enough.
    return cache.state() == "written" ? 0 : 1;
}

}  // namespace launcher
