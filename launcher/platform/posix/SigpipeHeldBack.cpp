/*
 * Blocks SIGPIPE for the calling thread in the constructor and restores the earlier mask in the
 * destructor; writeAll() does its writes under such a guard.
 */
#include "platform/posix/SigpipeHeldBack.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace launcher {

SigpipeHeldBack::SigpipeHeldBack() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    // A SIGPIPE already pending here was not raised under this guard, so the destructor leaves it
    // pending.
    m_wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    m_blocked = ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous) == 0;
}

SigpipeHeldBack::~SigpipeHeldBack() {
    if (!m_blocked) return;
    sigset_t pending;
    sigemptyset(&pending);
    // This must come before the mask is restored, since unblocking would deliver the signal.
    if (!m_wasPending && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec now{0, 0};
        while (::sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

bool SigpipeHeldBack::writeAll(int fd, const std::string& text) {
    const int savedErrno = errno;
    const SigpipeHeldBack noSignalDeath;
    errno = savedErrno;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take only a part: after 4 of 10 bytes, the next starts at offset 4 with 6
        // left.
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace launcher
