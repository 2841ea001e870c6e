#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_SIGPIPEHELDBACK_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_SIGPIPEHELDBACK_H

#include <signal.h>

#include <string>

namespace launcher {

// Holds SIGPIPE back on this thread while it lives: a write to a pipe whose
// reader has gone fails with EPIPE instead of ending the process. A SIGPIPE
// the writes raised is taken off again, so none is left pending.
class SigpipeHeldBack {
public:
    SigpipeHeldBack();
    ~SigpipeHeldBack();
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

    // Writes all of the text to a descriptor, SIGPIPE held back; false on
    // failure (a reader that has gone included). errno is kept as it was
    // when the write fails.
    static bool writeAll(int fd, const std::string& text);

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
    bool m_blocked = false;
};

}  // namespace launcher

#endif
