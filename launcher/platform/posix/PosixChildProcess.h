#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXCHILDPROCESS_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXCHILDPROCESS_H

#include <sys/types.h>

#include <memory>

#include "platform/Platform.h"

namespace launcher {

// A child started with posix_spawn. The destructor forgets it: a child
// that was not waited for is reaped by the system once the launcher ends.
class PosixChildProcess final : public Platform::ChildProcess {
public:
    // Null when the program cannot be started.
    static std::unique_ptr<Platform::ChildProcess> start(const Platform::ProcessRequest& request);

    explicit PosixChildProcess(pid_t pid);
    ~PosixChildProcess() override;

    bool wait(std::uint32_t milliseconds, int& exitCode) override;
    bool kill() override;

private:
    // Reaps the child if it has ended; true with its code then.
    bool reap(bool block, int& exitCode);

    const pid_t m_pid;
    int m_pidFd = -1;  // pidfd_open's descriptor, to wait with poll; -1 without
    bool m_ended = false;
    int m_exitCode = 0;
};

}  // namespace launcher

#endif
