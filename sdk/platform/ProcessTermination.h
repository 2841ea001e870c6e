// The one thing cashvigil_sdk needs from the operating system itself: ending
// the host process at once. One implementation file per OS
// (ProcessTermination_posix.cpp, ProcessTermination_win32.cpp); nothing else in
// the SDK names an OS call.
#ifndef CASHVIGIL_SDK_PLATFORM_PROCESS_TERMINATION_H
#define CASHVIGIL_SDK_PLATFORM_PROCESS_TERMINATION_H

namespace sdkplatform {

// Ends the calling process now with `exitCode`, from any thread. Nothing of the
// process runs any more: no exit handler (atexit), no destructor of a static or
// of an object on any stack, no flush of C or C++ stream buffers, no clean-up
// of a library. Other threads stop where they are. Never returns.
// POSIX: _exit. Windows: TerminateProcess on the current process.
[[noreturn]] void TerminateCurrentProcess(int exitCode) noexcept;

}  // namespace sdkplatform

#endif  // CASHVIGIL_SDK_PLATFORM_PROCESS_TERMINATION_H
