#include "platform/posix/PosixChildProcess.h"

#include "platform/posix/SigpipeHeldBack.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace launcher {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Where the child's output goes: the file (a regular one only, as the debug
// file is written), or the null device.
int openOutput(const std::string& path) {
    if (path.empty()) return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class SpawnSettings {
public:
    SpawnSettings() {
        m_actionsReady = ::posix_spawn_file_actions_init(&m_actions) == 0;
        m_attributesReady = ::posix_spawnattr_init(&m_attributes) == 0;
    }
    ~SpawnSettings() {
        if (m_actionsReady) ::posix_spawn_file_actions_destroy(&m_actions);
        if (m_attributesReady) ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    bool prepare(int input, int output, bool detached) {
        if (!m_actionsReady || !m_attributesReady) return false;
        // The JVM blocks and handles signals of its own; the child starts
        // with none blocked and every handler at its default.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (detached) flags |= POSIX_SPAWN_SETSID;
        return ::posix_spawn_file_actions_adddup2(&m_actions, input, STDIN_FILENO) == 0 &&
               ::posix_spawn_file_actions_adddup2(&m_actions, output, STDOUT_FILENO) == 0 &&
               ::posix_spawn_file_actions_adddup2(&m_actions, output, STDERR_FILENO) == 0 &&
               // Nothing else of the launcher's: descriptors the JVM or a
               // library opened without close-on-exec included.
               ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1) == 0 &&
               ::posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               ::posix_spawnattr_setflags(&m_attributes, flags) == 0;
    }

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions{};
    posix_spawnattr_t m_attributes{};
    bool m_actionsReady = false;
    bool m_attributesReady = false;
};

}  // namespace

std::unique_ptr<Platform::ChildProcess> PosixChildProcess::start(const Platform::ProcessRequest& request) {
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return nullptr;
    Descriptor readEnd(pipeEnds[0]);
    Descriptor writeEnd(pipeEnds[1]);
    const Descriptor output(openOutput(request.outputFile));
    if (output.get() < 0) return nullptr;

    SpawnSettings settings;
    if (!settings.prepare(readEnd.get(), output.get(), request.detached)) return nullptr;
    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, request.program.c_str(), settings.actions(), settings.attributes(), argv.data(),
                      environ) != 0) {
        return nullptr;
    }
    auto child = std::make_unique<PosixChildProcess>(pid);
    readEnd.reset();
    // A child that has ended already, or does not read, is no failure of
    // the start: it reads its end of file or nothing.
    SigpipeHeldBack::writeAll(writeEnd.get(), request.input);
    writeEnd.reset();
    return child;
}

PosixChildProcess::PosixChildProcess(pid_t pid) : m_pid(pid) {
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

PosixChildProcess::~PosixChildProcess() {
    if (m_pidFd >= 0) ::close(m_pidFd);
}

bool PosixChildProcess::reap(bool block, int& exitCode) {
    if (!m_ended) {
        int status = 0;
        pid_t got = -1;
        do {
            got = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got != m_pid) return false;
        m_ended = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
    }
    exitCode = m_exitCode;
    return true;
}

bool PosixChildProcess::wait(std::uint32_t milliseconds, int& exitCode) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!reap(false, exitCode)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        if (m_pidFd >= 0) {
            pollfd ready{m_pidFd, POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 60000)));
        } else {
            // A kernel without pidfd_open: looked at every few milliseconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 20)));
        }
    }
    return true;
}

bool PosixChildProcess::kill() {
    int exitCode = 0;
    if (m_ended) return true;
    if (::kill(m_pid, SIGKILL) != 0 && errno != ESRCH) return false;
    return reap(true, exitCode);
}

}  // namespace launcher
