#ifndef CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERMAIN_H
#define CASHVIGIL_LAUNCHER_STARTUP_LAUNCHERMAIN_H

#include <functional>

#include "configuration/JvmSelector.h"
#include "configuration/Properties.h"

namespace launcher {

class Platform;

// The name of the lock that keeps a second launcher from starting.
constexpr const char* kInstanceLockName = "CASHVIGIL-3B271A14-272E-4e22-94B1-75D8824653C4";

// Starts the Java program on the finished settings record.
using JvmRunner = std::function<void(Properties&, Platform&)>;

// The launcher's own runner: a JVMLauncher on the record.
JvmRunner defaultJvmRunner();

// The two steps that reach a JVM; a test replaces them with its own.
struct LaunchSteps {
    JvmSelector selectJvm;
    JvmRunner runJvm;
};

// The launcher's main routine: single-instance lock, settings record, launch.
// Returns the exit code: 0 after a normal run, 1 when another copy runs.
// Every other failure ends the process with an error box and code 1.
int launcherMain(Platform& platform, int argc, char** argv);
int launcherMain(Platform& platform, int argc, char** argv, const LaunchSteps& steps);

// Fills a settings record from the executable's location, the current folder
// and the command line, moves to the home folder and loads the configuration.
Properties buildProperties(Platform& platform, int argc, char** argv, const JvmSelector& selectJvm);

// Runs the Java program on the record (not a copy of it).
void runLauncher(Properties& properties, Platform& platform, const JvmRunner& runJvm);

}  // namespace launcher

#endif
