#ifndef CASHVIGIL_LAUNCHER_PLATFORM_PROCESSEXIT_H
#define CASHVIGIL_LAUNCHER_PLATFORM_PROCESSEXIT_H

namespace launcher {

// Thrown by test platforms from Platform::exitProcess in place of ending the
// test process. It deliberately derives from nothing, so that no handler
// written for real failures mistakes it for one; the core's catch-all
// handlers (Guarded.h) rethrow it untouched.
struct ProcessExit {
    int exitCode;
};

}  // namespace launcher

#endif
