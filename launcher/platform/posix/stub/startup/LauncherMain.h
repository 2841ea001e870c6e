#ifndef CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERMAIN_H
#define CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERMAIN_H

// TEMPORARY stand-in until the launcher core's entry point is merged; removed
// together with stub/.
namespace launcher {
class Platform;
int launcherMain(Platform& platform, int argc, char** argv);
}  // namespace launcher

#endif
