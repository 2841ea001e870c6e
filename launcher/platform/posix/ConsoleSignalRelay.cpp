#include "platform/posix/ConsoleSignalRelay.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace launcher {

namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Shared with the signal handler and the relay threads; plain atomics, so
// they need no destruction at exit.
std::atomic<Platform::ConsoleControlHandler> g_handler{nullptr};
std::atomic<int> g_writeEnd{-1};

// What handled each signal before add took it over; guarded by setupMutex().
struct Previous {
    bool taken = false;
    struct sigaction action {};
};
Previous g_previous[kSignalCount];

std::mutex& setupMutex() {
    static std::mutex mutex;
    return mutex;
}

bool setDisposition(int signalNumber, void (*action)(int), int flags) {
    struct sigaction disposition {};
    disposition.sa_handler = action;
    disposition.sa_flags = flags;
    sigemptyset(&disposition.sa_mask);
    return ::sigaction(signalNumber, &disposition, nullptr) == 0;
}

// False for a handler whose code is no longer mapped (its library has been
// unloaded): putting it back would turn the next signal into a crash.
bool handlerCodeMapped(const struct sigaction& action) {
    if ((action.sa_flags & SA_SIGINFO) == 0 &&
        (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)) {
        return true;
    }
    void* address = nullptr;
    if ((action.sa_flags & SA_SIGINFO) != 0) {
        static_assert(sizeof address == sizeof action.sa_sigaction, "function and object pointers differ");
        std::memcpy(&address, &action.sa_sigaction, sizeof address);
    } else {
        static_assert(sizeof address == sizeof action.sa_handler, "function and object pointers differ");
        std::memcpy(&address, &action.sa_handler, sizeof address);
    }
    Dl_info info{};
    return ::dladdr(address, &info) != 0;
}

}  // namespace

ConsoleSignalRelay& ConsoleSignalRelay::instance() {
    static ConsoleSignalRelay relay;
    return relay;
}

bool ConsoleSignalRelay::eventForSignal(int signalNumber, std::uint32_t& eventType) {
    switch (signalNumber) {
        case SIGINT:
            eventType = Platform::CtrlC;
            return true;
        case SIGHUP:
            eventType = Platform::CtrlClose;
            return true;
        case SIGTERM:
            eventType = Platform::CtrlShutdown;
            return true;
        default:
            return false;
    }
}

bool ConsoleSignalRelay::add(Platform::ConsoleControlHandler handler) {
    if (handler == nullptr) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(setupMutex());
    if (g_writeEnd.load() < 0 && !startDispatcherThread()) {
        return false;
    }
    g_handler.store(handler);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        Previous& previous = g_previous[i];
        if (previous.taken) {
            continue;  // added before: what it replaced is already kept
        }
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) {
            return false;
        }
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
            continue;  // ignored when the launcher started: it stays ignored
        }
        struct sigaction relayed {};
        relayed.sa_handler = &ConsoleSignalRelay::onSignal;
        relayed.sa_flags = SA_RESTART;
        sigemptyset(&relayed.sa_mask);
        if (::sigaction(kSignals[i], &relayed, nullptr) != 0) {
            return false;
        }
        previous.action = current;
        previous.taken = true;
    }
    return true;
}

bool ConsoleSignalRelay::remove(Platform::ConsoleControlHandler handler) {
    const std::lock_guard<std::mutex> lock(setupMutex());
    if (handler == nullptr || g_handler.load() != handler) {
        return false;
    }
    bool restored = true;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        Previous& previous = g_previous[i];
        if (!previous.taken) {
            continue;
        }
        if (handlerCodeMapped(previous.action)) {
            restored = ::sigaction(kSignals[i], &previous.action, nullptr) == 0 && restored;
        } else {
            restored = setDisposition(kSignals[i], SIG_DFL, 0) && restored;
        }
        previous.taken = false;
    }
    g_handler.store(nullptr);
    return restored;
}

bool ConsoleSignalRelay::startDispatcherThread() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    // A full pipe must never block the signal handler; a lost event of a
    // burst of thousands is acceptable.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    try {
        std::thread(&ConsoleSignalRelay::dispatchLoop, ends[0]).detach();
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    g_writeEnd.store(ends[1]);
    return true;
}

void ConsoleSignalRelay::onSignal(int signalNumber) {
    // Async-signal-safe: one write, errno preserved.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const int writeEnd = g_writeEnd.load();
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

void ConsoleSignalRelay::dispatchLoop(int readEnd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(readEnd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != 1) {
            return;
        }
        // Each event on a thread of its own, so that a relay still inside the
        // Java program does not hold up the next event. Should no thread be
        // had, the event is relayed here rather than lost.
        try {
            std::thread(&ConsoleSignalRelay::relay, static_cast<int>(byte)).detach();
        } catch (const std::system_error&) {
            relay(byte);
        }
    }
}

void ConsoleSignalRelay::relay(int signalNumber) {
    std::uint32_t eventType = 0;
    const Platform::ConsoleControlHandler handler = g_handler.load();
    if (handler == nullptr || !eventForSignal(signalNumber, eventType)) {
        return;
    }
    if (!handler(eventType)) {
        // Not handled: the signal takes its default course, as an unhandled
        // console event ends a Windows process.
        setDisposition(signalNumber, SIG_DFL, 0);
        ::kill(::getpid(), signalNumber);
    }
}

}  // namespace launcher
