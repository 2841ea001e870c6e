#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_CHILDPROCESS_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_TESTS_CHILDPROCESS_H

#include <windows.h>

#include <string>
#include <vector>

namespace launcher::testing {

// A child process of the test, started in the given folder (default: the
// test's current folder). One still running when the object goes is
// terminated, so a failing test leaves nothing behind.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& commandLine, const std::string& folder = "") {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        m_started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder.empty() ? nullptr : folder.c_str(), &startup,
                                   &m_info) != FALSE;
    }
    ~ChildProcess() {
        if (!m_started) return;
        if (running()) TerminateProcess(m_info.hProcess, 99);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_started; }
    DWORD processId() const { return m_info.dwProcessId; }
    bool running() const { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }

    // The exit code, or -1 when the process has not ended within the time.
    long exitCode(DWORD timeoutMs) const {
        if (WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_info.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    PROCESS_INFORMATION m_info{};
    bool m_started = false;
};

}  // namespace launcher::testing

#endif
