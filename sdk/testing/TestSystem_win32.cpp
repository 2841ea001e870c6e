#include "TestSystem.h"

// GetProcessMemoryInfo in its K32 form, which kernel32 itself exports: no
// psapi library.
#ifndef PSAPI_VERSION
#  define PSAPI_VERSION 2
#endif
#include <windows.h>
#include <psapi.h>

#include <cstdlib>
#include <vector>

namespace sdktesting {

namespace {

// Closes a handle when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE* Receive() { return &m_handle; }
    HANDLE Get() const { return m_handle; }
    void Close()
    {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

std::wstring Widen(const std::string& text, UINT codePage)
{
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], length);
    return wide;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::string& argument)
{
    ProgramRun run;
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    Handle readEnd;
    Handle writeEnd;
    if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inheritable, 0)) {
        return run;
    }
    // Only the child's end is inherited.
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string commandLine = "\"" + program + "\" " + argument;
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    PROCESS_INFORMATION info{};
    run.started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &info) != FALSE;
    writeEnd.Close();
    if (!run.started) {
        return run;
    }
    const Handle process(info.hProcess);
    const Handle thread(info.hThread);

    // The pipe ends when the child (and every process that inherited its end)
    // has gone.
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        run.output.append(buffer, got);
    }
    // The C runtime writes a text-mode line end as "\r\n".
    for (std::size_t at = run.output.find("\r\n"); at != std::string::npos; at = run.output.find("\r\n", at)) {
        run.output.erase(at, 1);
    }
    if (WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.Get(), 99);
        return run;
    }
    DWORD code = 0;
    run.exited = GetExitCodeProcess(process.Get(), &code) != FALSE;
    run.exitCode = run.exited ? static_cast<int>(code) : -1;
    return run;
}

std::string BesideThisProgram(const std::string& fileName)
{
    std::vector<char> path(MAX_PATH * 4, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::string self(path.data(), length);
    return self.substr(0, self.find_last_of("\\/") + 1) + fileName;
}

void SetEnvironment(const std::string& name, const std::string& value)
{
    // The C runtime's copy (getenv, also in the DLLs that share msvcrt) and
    // the process's own block.
    _putenv_s(name.c_str(), value.c_str());
    SetEnvironmentVariableA(name.c_str(), value.c_str());
}

std::string ToHostNarrow(const std::string& utf8)
{
    const std::wstring wide = Widen(utf8, CP_UTF8);
    if (wide.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lossy);
    if (length <= 0 || lossy) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, &narrow[0], length, nullptr, nullptr);
    return narrow;
}

unsigned AnsiCodePage()
{
    return GetACP();
}

std::size_t ResidentBytes() noexcept
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    return static_cast<std::size_t>(counters.WorkingSetSize);
}

}  // namespace sdktesting
