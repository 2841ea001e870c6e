#ifndef CASHVIGIL_LAUNCHER_E2E_LAUNCHERPROCESS_H
#define CASHVIGIL_LAUNCHER_E2E_LAUNCHERPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace launcher::e2e {

// One run of the launcher program as a child process, with its standard
// output and error captured. Every wait has a limit; a child still running
// when its owner goes away is killed.
class LauncherProcess {
public:
    struct Options {
        std::string executable;
        std::vector<std::string> arguments;
        std::string workingDirectory;
        // Added to (or replacing in) this process's environment.
        std::vector<std::pair<std::string, std::string>> environment;
        // Signals the program starts with ignored, as nohup (SIGHUP) or a
        // shell's background job (SIGINT) starts it.
        std::vector<int> ignoredSignals;
        // Standard descriptors (1, 2) the program starts with closed, as a
        // service manager or "launcher >&-" starts it; their captured
        // stream then stays empty.
        std::vector<int> closedDescriptors;
    };

    explicit LauncherProcess(const Options& options);
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    // Reads output until standard output holds this exact line; false when
    // the limit passes or the child ends first.
    bool waitForLine(const std::string& line, std::chrono::seconds limit);

    // Waits for the child to end; false when the limit passes (the child is
    // then killed).
    bool waitForExit(std::chrono::seconds limit);

    void sendSignal(int signalNumber) const;

    // The signals the running child ignores (SigIgn of /proc/<pid>/status).
    std::uint64_t ignoredSignalMask() const;

    bool exited() const { return m_exited; }
    // Exit code, or -1 when the child was ended by a signal.
    int exitCode() const { return m_exitCode; }
    // The signal that ended the child, or 0.
    int terminatingSignal() const { return m_signal; }
    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }

private:
    // Reads whatever is available until the deadline or until both streams
    // have ended; returns early once stop() holds.
    template <typename Stop>
    void pump(std::chrono::steady_clock::time_point deadline, Stop stop);
    bool reap(bool block);
    void kill();

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    bool m_exited = false;
    int m_exitCode = -1;
    int m_signal = 0;
    std::string m_out;
    std::string m_err;
};

}  // namespace launcher::e2e

#endif
