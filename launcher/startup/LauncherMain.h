#ifndef CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERMAIN_H
#define CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERMAIN_H

#include "configuration/Properties.h"

namespace launcher {

class Platform;

// The name of the lock that keeps a second launcher from starting.
constexpr const char* kInstanceLockName = "CASHVIGIL-3B271A14-272E-4e22-94B1-75D8824653C4";

// The launcher's main routine: single-instance lock, settings record, launch.
// Returns the exit code: 0 after a normal run, 1 when another copy runs.
// Every other failure ends the process with an error box and code 1.
int launcherMain(Platform& platform, int argc, char** argv);

// Fills a settings record from the executable's location, the current folder
// and the command line, moves to the home folder and loads the configuration
// (which chooses the JVM).
Properties buildProperties(Platform& platform, int argc, char** argv);

// Runs the Java program on the record: a JVMLauncher on its launch settings.
void runLauncher(Properties& properties, Platform& platform);

}  // namespace launcher

#endif
