#ifndef CASHVIGIL_LAUNCHER_STARTUP_GUARDED_H
#define CASHVIGIL_LAUNCHER_STARTUP_GUARDED_H

#include "platform/ProcessExit.h"
#include "startup/ErrorReporter.h"
#include "startup/GuardScope.h"
#include "startup/LauncherError.h"

namespace launcher {

// Runs an operation under the launcher's catch-all handler: a LauncherError
// ends the process with its own text as detail, any other failure with the
// operation's fixed text. Because the process ends inside the handler, the
// innermost handler's message is the only one ever shown.
//
// Apart from the error box itself (ErrorReporter), this is the only place in
// the core that catches everything. A ProcessExit (a test platform ending the
// "process") passes through untouched. The GuardScope ends with the try
// block: inside the handler, the next outer operation is the innermost one.
template <typename Body>
auto guarded(const char* failureText, Body&& body) -> decltype(body()) {
    try {
        const GuardScope scope(failureText);
        return body();
    } catch (const ProcessExit&) {
        throw;
    } catch (const LauncherError& error) {
        exitWithError(error.what());
    } catch (...) {
        exitWithError(failureText);
    }
}

// The same for the outermost steps, which show the error text alone.
template <typename Body>
auto guardedDefault(Body&& body) -> decltype(body()) {
    try {
        const GuardScope scope(GuardScope::kErrorTextAlone);
        return body();
    } catch (const ProcessExit&) {
        throw;
    } catch (...) {
        exitWithDefaultError();
    }
}

}  // namespace launcher

#endif
