#include "platform/posix/ConsoleSignalRelay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

namespace launcher {

namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

// Shared with the signal handler and the relay thread; plain atomics, so they
// need no destruction at exit.
std::atomic<Platform::ConsoleControlHandler> g_handler{nullptr};
std::atomic<int> g_writeEnd{-1};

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
    if (g_writeEnd.load() < 0 && !startRelayThread()) {
        return false;
    }
    g_handler.store(handler);
    for (const int signalNumber : kSignals) {
        if (!setDisposition(signalNumber, &ConsoleSignalRelay::onSignal, SA_RESTART)) {
            return false;
        }
    }
    return true;
}

bool ConsoleSignalRelay::remove(Platform::ConsoleControlHandler handler) {
    const std::lock_guard<std::mutex> lock(setupMutex());
    if (handler == nullptr || g_handler.load() != handler) {
        return false;
    }
    bool restored = true;
    for (const int signalNumber : kSignals) {
        restored = setDisposition(signalNumber, SIG_DFL, 0) && restored;
    }
    g_handler.store(nullptr);
    return restored;
}

bool ConsoleSignalRelay::startRelayThread() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    // A full pipe must never block the signal handler; a lost event of a
    // burst of thousands is acceptable.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    try {
        std::thread(&ConsoleSignalRelay::relayLoop, ends[0]).detach();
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

void ConsoleSignalRelay::relayLoop(int readEnd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(readEnd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != 1) {
            return;
        }
        const int signalNumber = byte;
        std::uint32_t eventType = 0;
        const Platform::ConsoleControlHandler handler = g_handler.load();
        if (handler == nullptr || !eventForSignal(signalNumber, eventType)) {
            continue;
        }
        if (!handler(eventType)) {
            // Not handled: the signal takes its default course, as an
            // unhandled console event ends a Windows process.
            setDisposition(signalNumber, SIG_DFL, 0);
            ::kill(::getpid(), signalNumber);
        }
    }
}

}  // namespace launcher
