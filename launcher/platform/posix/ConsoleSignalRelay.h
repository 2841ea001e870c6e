#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_CONSOLESIGNALRELAY_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_CONSOLESIGNALRELAY_H

#include "platform/Platform.h"

namespace launcher {

// Turns SIGINT, SIGHUP and SIGTERM into console-control events (CtrlC,
// CtrlClose, CtrlShutdown) and hands them to the registered handler on a
// thread of its own, as Windows does. The handler calls into the JVM, which
// is not allowed inside a signal handler: the signal handler only writes the
// signal number to a pipe, and a relay thread reads it and calls the handler.
//
// Signals are process-wide, so there is one relay per process (instance()).
// The relay thread is started on the first add and then waits on the pipe for
// the rest of the process's life; it holds no resource that exit must free,
// so it neither keeps the process alive nor disturbs its end.
class ConsoleSignalRelay {
public:
    static ConsoleSignalRelay& instance();

    // Registers the handler (replacing an earlier one) and takes the three
    // signals over from whatever handled them, the JVM included.
    bool add(Platform::ConsoleControlHandler handler);

    // Unregisters the handler and gives the three signals back their default
    // course. Removing a handler that is not registered changes nothing.
    bool remove(Platform::ConsoleControlHandler handler);

    // The console-control event a signal stands for; false for other signals.
    static bool eventForSignal(int signalNumber, std::uint32_t& eventType);

    ConsoleSignalRelay(const ConsoleSignalRelay&) = delete;
    ConsoleSignalRelay& operator=(const ConsoleSignalRelay&) = delete;

private:
    ConsoleSignalRelay() = default;
    ~ConsoleSignalRelay() = default;

    bool startRelayThread();
    static void relayLoop(int readEnd);
    static void onSignal(int signalNumber);
};

}  // namespace launcher

#endif
