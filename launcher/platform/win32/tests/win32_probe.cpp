// Runs one call of the Windows backend in a process of its own, for the
// tests that need a second process:
//   win32_probe lock <name>
//       takes the single-instance lock; the exit code is the result
//       (0 acquired, 1 already exists, 2 access denied, 3 failed).
//   win32_probe errorbox <text> <marker file>
//       shows the error box as the launcher does (captioned with the probe's
//       own path), then ends through exitProcess(1); an exit-time handler
//       writes the marker file, showing that the C runtime's clean-up ran.
//   win32_probe echo ...
//       writes its arguments, one a line, then "input:" and what
//       readStandardInput read, to standard output and ends with code 7.
//   win32_probe sleep
//       waits without end (for a test that ends it).
//   win32_probe holdlock <name>
//       takes the single-instance lock, prints "held" and waits without end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Win32Platform.h"

namespace {

std::string g_markerFile;

void writeMarker() {
    if (std::FILE* const file = std::fopen(g_markerFile.c_str(), "w")) {
        std::fputs("exit handlers ran\n", file);
        std::fclose(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    launcher::Win32Platform platform;
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
        return static_cast<int>(platform.createInstanceLock(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "errorbox") == 0) {
        g_markerFile = argv[3];
        std::atexit(writeMarker);
        platform.showErrorBox(platform.executablePath(), argv[2]);
        platform.exitProcess(1);
    }
    if (argc >= 2 && std::strcmp(argv[1], "echo") == 0) {
        for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
        std::printf("input:%s", platform.readStandardInput(1 << 20).c_str());
        return 7;
    }
    if (argc == 3 && std::strcmp(argv[1], "holdlock") == 0) {
        if (platform.createInstanceLock(argv[2]) != launcher::Platform::InstanceLock::Acquired) return 1;
        std::printf("held\n");
        std::fflush(stdout);
        Sleep(INFINITE);
    }
    if (argc == 2 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(INFINITE);
    }
    std::fputs("usage: win32_probe lock <name> | errorbox <text> <marker file> | echo ... | sleep\n", stderr);
    return 64;
}
