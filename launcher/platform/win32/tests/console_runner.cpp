// A console program that runs a command line in its own console and returns
// its exit code: launcher.exe, a windowed program, then shares this console
// and receives its console-control events.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: console_runner \"<command line>\"\n", stderr);
        return 64;
    }
    std::vector<char> line(argv[1], argv[1] + std::string(argv[1]).size() + 1);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "console_runner: cannot start (error %lu)\n", GetLastError());
        return 65;
    }
    // The events are the launcher's to handle; this program waits them out.
    SetConsoleCtrlHandler(nullptr, TRUE);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
