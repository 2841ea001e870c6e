// Entry point of the windowed launcher program on Windows.
#include <windows.h>

#include <cstdlib>

#include "platform/win32/Win32Platform.h"
#include "startup/LauncherMain.h"

// The windowed entry ignores its parameters: the launcher takes the command
// line as the C runtime has split it, program name first.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    launcher::Win32Platform platform;
    return launcher::launcherMain(platform, __argc, __argv);
}
