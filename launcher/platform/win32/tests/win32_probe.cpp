// Runs one call of the Windows backend in a process of its own, for the
// tests that need a second process:
//   win32_probe lock <name>
//       takes the single-instance lock; the exit code is the result
//       (0 acquired, 1 already exists, 2 access denied, 3 failed).
//   win32_probe errorbox <text> <marker file>
//       shows the error box as the launcher does (captioned with the probe's
//       own path), then ends through exitProcess(1); an exit-time handler
//       writes the marker file, showing that the C runtime's clean-up ran.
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
    std::fputs("usage: win32_probe lock <name> | errorbox <text> <marker file>\n", stderr);
    return 64;
}
