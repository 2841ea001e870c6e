#include "startup/LauncherMain.h"

#include "jvm/JVMLauncher.h"
#include "jvm/LaunchSettings.h"
#include "jvm/SelectionReport.h"
#include "jvm/StartupCacheBuilder.h"
#include "platform/Platform.h"
#include "startup/ErrorReporter.h"
#include "startup/Guarded.h"

#include <memory>
#include <string>

namespace launcher {

namespace {

// Said on standard error (the error box on Windows) and in the selection
// report, if one is asked for.
void reportUnusableLock(Platform& platform) {
    const std::string problem = "The single-instance lock cannot be used: " + platform.instanceLockProblem();
    // With its reason whatever runova.error.show.detail would say: the .lap
    // is not read yet, and without it the message would not say why.
    platform.showErrorBox(platform.executablePath(), ErrorReporter::current().errorText() + " " + problem);
    if (const std::unique_ptr<SelectionReport> report = SelectionReport::fromEnvironment(platform)) {
        report->none(problem);
        report->write();
    }
}

}  // namespace

int launcherMain(Platform& platform, int argc, char** argv) {
    ScopedErrorReporter reporter(platform);
    // The start-up cache's builder, which a start started: no window, no
    // single-instance lock, no message (it passes every failure over).
    if (argc == 2 && argv[1] != nullptr && std::string(argv[1]) == StartupCacheBuilder::kArgument) {
        return StartupCacheBuilder(platform).run();
    }
    return guardedDefault([&] {
        // A lock that could not be created for another reason does not stop
        // the start; the lock is never released, the process end drops it.
        const Platform::InstanceLock lock = platform.createInstanceLock(kInstanceLockName);
        if (lock == Platform::InstanceLock::AlreadyExists || lock == Platform::InstanceLock::AccessDenied) {
            return 1;  // another copy runs: leave silently
        }
        if (lock == Platform::InstanceLock::Unusable) {
            // Not another copy: someone or something has put a file the
            // launcher cannot lock where its lock file belongs. Said on
            // standard error and in the selection report, if one is asked
            // for (the .lap, and so the debug file, is not read yet).
            reportUnusableLock(platform);
            return 1;
        }
        const Properties built = buildProperties(platform, argc, argv);
        // The launch works on main's own copy of the record.
        Properties properties(built);
        runLauncher(properties, platform);
        return 0;
    });
}

Properties buildProperties(Platform& platform, int argc, char** argv) {
    return guardedDefault([&] {
        Properties properties;
        properties.setFullPathAndNameOfExe(platform.executablePath(), platform.pathSeparator());
        properties.m_callerDir = platform.currentDirectory();
        // From here on relative configuration paths mean the home folder; if
        // the change fails the caller's folder stays current.
        platform.setCurrentDirectory(properties.m_selfHomePath);
        // An empty argument vector (possible on POSIX) counts as no arguments.
        properties.m_commandLineArgumentCount = argc > 0 ? argc - 1 : 0;
        for (int i = 1; i < argc; ++i) {
            properties.setCommandLineArgument(argv[i] != nullptr ? argv[i] : "", static_cast<std::size_t>(i - 1));
        }
        properties.load(platform);
        return properties;
    });
}

void runLauncher(Properties& properties, Platform& platform) {
    guardedDefault([&] {
        LaunchSettings settings = properties.launchSettings();
        JVMLauncher(settings, platform).launch();
    });
}

}  // namespace launcher
