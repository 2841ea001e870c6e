// TEMPORARY stand-in until the launcher core's entry point is merged.
#include "startup/LauncherMain.h"

#include "platform/Platform.h"
#include "startup/ErrorReporter.h"

namespace launcher {

int launcherMain(Platform& platform, int /*argc*/, char** /*argv*/) {
    ScopedErrorReporter reporter(platform);
    if (platform.createInstanceLock("CASHVIGIL-3B271A14-272E-4e22-94B1-75D8824653C4") !=
        Platform::InstanceLock::Acquired) {
        return 1;
    }
    exitWithDefaultError();
}

}  // namespace launcher
