#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32CHILDPROCESS_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32CHILDPROCESS_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace launcher {

// A child started with CreateProcessW; the destructor closes its handle,
// and the child runs on.
class Win32ChildProcess final : public Platform::ChildProcess {
public:
    // Null when the program cannot be started.
    static std::unique_ptr<Platform::ChildProcess> start(const Platform::ProcessRequest& request);

    // The command line CreateProcessW gets for these arguments (the
    // program's path first), each quoted so that CommandLineToArgvW (and
    // the C runtime of the child) reads it back unchanged.
    static std::wstring commandLine(const std::vector<std::wstring>& arguments);

    explicit Win32ChildProcess(HANDLE process) : m_process(process) {}
    ~Win32ChildProcess() override;

    bool wait(std::uint32_t milliseconds, int& exitCode) override;
    bool kill() override;

private:
    HANDLE m_process;
};

}  // namespace launcher

#endif
