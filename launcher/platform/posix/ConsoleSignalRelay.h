#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_CONSOLESIGNALRELAY_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_CONSOLESIGNALRELAY_H

#include "platform/Platform.h"

namespace launcher {

// Turns SIGINT, SIGHUP and SIGTERM into console-control events (CtrlC,
// CtrlClose, CtrlShutdown) and hands each to the registered handler on a
// thread of its own, as Windows does: relays of two events may overlap. The
// handler calls into the JVM, which is not allowed inside a signal handler:
// the signal handler only writes the signal number to a pipe, and a
// dispatcher thread reads it and starts the event's relay thread.
//
// Signals are process-wide, so there is one relay per process (instance()).
// The dispatcher thread is started on the first add and then waits on the
// pipe for the rest of the process's life; it holds no resource that exit
// must free, so it neither keeps the process alive nor disturbs its end.
class ConsoleSignalRelay {
public:
    static ConsoleSignalRelay& instance();

    // Registers the handler (replacing an earlier one) and takes each of the
    // three signals over from whatever handled it, the JVM included, except
    // a signal that is ignored: a launcher started with SIGHUP ignored
    // (nohup) or SIGINT ignored (a shell's background job) keeps ignoring it,
    // as the JVM itself does.
    bool add(Platform::ConsoleControlHandler handler);

    // Unregisters the handler and gives each signal taken over back what
    // handled it before (the default action instead of a handler whose code
    // has been unloaded since). Removing a handler that is not registered
    // changes nothing.
    bool remove(Platform::ConsoleControlHandler handler);

    // The console-control event a signal stands for; false for other signals.
    static bool eventForSignal(int signalNumber, std::uint32_t& eventType);

    ConsoleSignalRelay(const ConsoleSignalRelay&) = delete;
    ConsoleSignalRelay& operator=(const ConsoleSignalRelay&) = delete;

private:
    ConsoleSignalRelay() = default;
    ~ConsoleSignalRelay() = default;

    bool startDispatcherThread();
    static void dispatchLoop(int readEnd);
    static void relay(int signalNumber);
    static void onSignal(int signalNumber);
};

}  // namespace launcher

#endif
