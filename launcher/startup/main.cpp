// Entry point of the launcher program on Linux: the real OS backend and the
// launcher's main routine, whose result is the process's exit code.
#include "platform/posix/PosixPlatform.h"
#include "startup/LauncherMain.h"

int main(int argc, char** argv) {
    // Before anything opens a file: see openClosedStandardDescriptors.
    launcher::PosixPlatform::openClosedStandardDescriptors();
    launcher::PosixPlatform platform;
    return launcher::launcherMain(platform, argc, argv);
}
