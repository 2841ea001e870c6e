#ifndef CASHVIGIL_LAUNCHER_JVM_STARTUPCACHEBUILDER_H
#define CASHVIGIL_LAUNCHER_JVM_STARTUPCACHEBUILDER_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

class Platform;

// The start-up cache's builder: the launcher started by itself, detached,
// with kArgument as its only argument, after a start whose JVM listed the
// classes it loaded (see StartupCache). It reads its request from its
// standard input, takes the key's lock (which the start that trained holds
// until it has ended), has the runtime's java make the archive of the
// class list within a time limit (ended after it), and finishes the entry
// as a start does: checked, moved to its digest's name, its record written
// last. It shows nothing, takes no single-instance lock, and its java's
// output goes to the debug file, if the start had one, or nowhere.
class StartupCacheBuilder {
public:
    // The launcher's reserved first argument for the builder.
    static constexpr const char* kArgument = "--cashvigil-startup-cache-builder";
    // How long java may take to make the archive.
    static constexpr std::uint32_t kTimeLimitSeconds = 600;
    // How long the builder waits for the start that trained to end.
    static constexpr std::chrono::milliseconds kLockWait{60000};

    // What the start that trained asks for, one line per item.
    struct Request {
        std::string folder;     // the cache folder
        std::string key;        // the entry's key
        std::string classList;  // the JVM's class list, removed at the end
        std::string archive;    // the temporary name java writes the archive to
        std::string debugFile;  // empty: none
        std::string program;    // the runtime's java
        std::vector<std::string> arguments;
        std::uint32_t limitSeconds = kTimeLimitSeconds;

        std::string text() const;
        // Empty when the text is no request of this launcher, or names files
        // outside the folder or not of its key.
        static std::optional<Request> parse(const std::string& text, char pathSeparator);
    };

    explicit StartupCacheBuilder(Platform& platform, std::chrono::milliseconds lockWait = kLockWait)
        : m_platform(platform), m_lockWait(lockWait) {}

    // Builds what the standard input asks for. The process's exit code: 0
    // when the entry was written, 1 otherwise. Never throws.
    int run() noexcept;

private:
    int build(const Request& request);

    Platform& m_platform;
    const std::chrono::milliseconds m_lockWait;
};

}  // namespace launcher

#endif
