#include "LauncherProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

extern char** environ;

namespace launcher::e2e {

LauncherProcess::LauncherProcess(const Options& options) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : options.environment) {
        environment[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) {
        envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& text : envText) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argText{options.executable};
    argText.insert(argText.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argText) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_pid = ::fork();
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (m_pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
            ::_exit(126);
        }
        for (const int fd : options.closedDescriptors) {
            ::close(fd);
        }
        // An ignored signal stays ignored across execve.
        for (const int signalNumber : options.ignoredSignals) {
            ::signal(signalNumber, SIG_IGN);
        }
        ::execve(options.executable.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
}

LauncherProcess::~LauncherProcess() {
    if (!m_exited && m_pid > 0) {
        kill();
    }
    for (const int fd : {m_outFd, m_errFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

template <typename Stop>
void LauncherProcess::pump(std::chrono::steady_clock::time_point deadline, Stop stop) {
    while (!stop() && (m_outFd >= 0 || m_errFd >= 0)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            int& fd = i == 0 ? m_outFd : m_errFd;
            if (got <= 0) {
                ::close(fd);
                fd = -1;
            } else {
                (i == 0 ? m_out : m_err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
}

bool LauncherProcess::waitForLine(const std::string& line, std::chrono::seconds limit) {
    const auto hasLine = [&] {
        return m_out.compare(0, line.size() + 1, line + "\n") == 0 ||
               m_out.find("\n" + line + "\n") != std::string::npos;
    };
    pump(std::chrono::steady_clock::now() + limit, hasLine);
    return hasLine();
}

bool LauncherProcess::reap(bool block) {
    int status = 0;
    const pid_t result = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (result != m_pid) {
        return false;
    }
    m_exited = true;
    if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_signal = WTERMSIG(status);
    }
    return true;
}

bool LauncherProcess::waitForExit(std::chrono::seconds limit) {
    if (m_exited) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pump(deadline, [] { return false; });
    // Both streams ended (or time is up); the child ends right after.
    while (std::chrono::steady_clock::now() < deadline) {
        if (reap(false)) {
            return true;
        }
        ::poll(nullptr, 0, 10);
    }
    kill();
    return false;
}

void LauncherProcess::sendSignal(int signalNumber) const {
    if (!m_exited && m_pid > 0) {
        ::kill(m_pid, signalNumber);
    }
}

std::uint64_t LauncherProcess::ignoredSignalMask() const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return 0;
}

void LauncherProcess::kill() {
    ::kill(m_pid, SIGKILL);
    reap(true);
}

}  // namespace launcher::e2e
