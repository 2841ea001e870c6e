#include "TestSystem.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

extern char** environ;

namespace sdktesting {

ProgramRun RunProgram(const std::string& program, const std::string& argument)
{
    ProgramRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string path = program;
    std::string argumentCopy = argument;
    std::vector<char*> argv = {path.data(), argumentCopy.data(), nullptr};
    pid_t child = 0;
    run.started = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[256];
    pollfd readable{pipeEnds[0], POLLIN, 0};
    while (run.started && std::chrono::steady_clock::now() < deadline && poll(&readable, 1, 100) >= 0) {
        if (readable.revents == 0) {
            continue;
        }
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (!run.started) {
        return run;
    }
    // The pipe's end comes a moment before the child can be reaped.
    int status = 0;
    pid_t reaped = waitpid(child, &status, WNOHANG);
    while (reaped == 0 && std::chrono::steady_clock::now() < deadline) {
        poll(nullptr, 0, 10);
        reaped = waitpid(child, &status, WNOHANG);
    }
    if (reaped == 0) {
        kill(child, SIGKILL);  // still running after the time limit
        waitpid(child, &status, 0);
        return run;
    }
    run.exited = reaped == child && WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

std::string BesideThisProgram(const std::string& fileName)
{
    std::vector<char> path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    std::string self(path.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    return self.substr(0, self.rfind('/') + 1) + fileName;
}

void SetEnvironment(const std::string& name, const std::string& value)
{
    setenv(name.c_str(), value.c_str(), 1);
}

std::string ToHostNarrow(const std::string& utf8)
{
    return utf8;
}

unsigned AnsiCodePage()
{
    return 0;
}

std::size_t ResidentBytes() noexcept
{
    // Linux: the second field is the resident size in pages. Elsewhere the
    // file is missing and the answer is 0.
    std::ifstream statm("/proc/self/statm");
    std::size_t sizePages = 0;
    std::size_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) {
        return 0;
    }
    const long pageBytes = sysconf(_SC_PAGESIZE);
    return pageBytes > 0 ? residentPages * static_cast<std::size_t>(pageBytes) : 0;
}

}  // namespace sdktesting
