#include "platform/win32/Win32ChildProcess.h"

#include "platform/win32/AnsiText.h"

#include <algorithm>

namespace launcher {

namespace {

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    HANDLE* out() { return &m_handle; }
    void reset() {
        if (m_handle != nullptr) CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};

// The attribute list that limits what the child inherits to the handles
// named in it.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : m_handles(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        m_ready = size != 0 && InitializeProcThreadAttributeList(m_list, 1, 0, &size) != FALSE;
        m_ready = m_ready && UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                                       m_handles.size() * sizeof(HANDLE), nullptr, nullptr) != FALSE;
    }
    ~InheritedHandles() {
        if (m_list != nullptr && !m_storage.empty()) DeleteProcThreadAttributeList(m_list);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    bool ready() const { return m_ready; }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    std::vector<char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
    bool m_ready = false;
};

// The file the child's output goes to, inheritable: appended to (the file
// created when missing), or the null device.
HANDLE openOutput(const std::string& path, SECURITY_ATTRIBUTES& inheritable) {
    const std::wstring name = path.empty() ? std::wstring(L"NUL") : ansiToWide(path);
    if (name.empty()) return nullptr;
    const HANDLE file = CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    path.empty() ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

}  // namespace

std::wstring Win32ChildProcess::commandLine(const std::vector<std::wstring>& arguments) {
    // CommandLineToArgvW: backslashes are literal unless they come before a
    // quote; 2n backslashes and a quote are n backslashes and the quote's
    // meaning, 2n+1 and a quote are n and a literal quote.
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty()) line += L' ';
        if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += argument;
            continue;
        }
        line += L'"';
        std::size_t backslashes = 0;
        for (const wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            if (c == L'"') {
                line.append(backslashes * 2 + 1, L'\\');
            } else {
                line.append(backslashes, L'\\');
            }
            backslashes = 0;
            line += c;
        }
        // Before the closing quote every backslash is doubled.
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

std::unique_ptr<Platform::ChildProcess> Win32ChildProcess::start(const Platform::ProcessRequest& request) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    Handle readEnd;
    Handle writeEnd;
    // Large enough for the request in one write; more waits for the reader.
    const DWORD pipeSize = static_cast<DWORD>(request.input.size() + 4096);
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, pipeSize)) return nullptr;
    // Only the child's end is inherited.
    SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, 0);
    const Handle output(openOutput(request.outputFile, inheritable));
    if (output.get() == nullptr) return nullptr;

    std::vector<std::wstring> arguments;
    arguments.push_back(ansiToWide(request.program));
    if (arguments.front().empty()) return nullptr;
    for (const std::string& argument : request.arguments) {
        arguments.push_back(ansiToWide(argument));
        if (arguments.back().empty() && !argument.empty()) return nullptr;
    }
    std::wstring line = commandLine(arguments);

    const InheritedHandles inherited({readEnd.get(), output.get()});
    if (!inherited.ready()) return nullptr;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = readEnd.get();
    startup.StartupInfo.hStdOutput = output.get();
    startup.StartupInfo.hStdError = output.get();
    startup.lpAttributeList = inherited.list();
    // No console window for a console program such as java.exe; a detached
    // child also leaves the launcher's job of console events.
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW;
    if (request.detached) flags |= CREATE_NEW_PROCESS_GROUP;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(arguments.front().c_str(), &line[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup.StartupInfo, &created)) {
        return nullptr;
    }
    CloseHandle(created.hThread);
    auto child = std::make_unique<Win32ChildProcess>(created.hProcess);
    readEnd.reset();
    // A child that has ended already, or does not read, is no failure of
    // the start.
    std::size_t done = 0;
    while (done < request.input.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(request.input.size() - done, 1 << 20));
        if (!WriteFile(writeEnd.get(), request.input.data() + done, chunk, &written, nullptr) || written == 0) break;
        done += written;
    }
    return child;
}

Win32ChildProcess::~Win32ChildProcess() { CloseHandle(m_process); }

bool Win32ChildProcess::wait(std::uint32_t milliseconds, int& exitCode) {
    if (WaitForSingleObject(m_process, milliseconds) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(m_process, &code)) return false;
    exitCode = static_cast<int>(code);
    return true;
}

bool Win32ChildProcess::kill() {
    if (WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0) return true;
    if (!TerminateProcess(m_process, 1)) return false;
    return WaitForSingleObject(m_process, INFINITE) == WAIT_OBJECT_0;
}

}  // namespace launcher
