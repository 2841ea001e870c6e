// The library's own log: what the library has no other way to tell the host
// (an engine update that failed, a refused call, a slow delivery, a host
// callback that threw), handed to the one sink the host set, if any.
#ifndef CASHVIGIL_SDK_LIBRARY_LOG_H
#define CASHVIGIL_SDK_LIBRARY_LOG_H

#include <chrono>
#include <functional>
#include <string>

class LibraryLog {
public:
    enum class Level { Error = 0, Warning = 1, Info = 2 };
    // Gets the level, a short fixed component name and the message.
    using Sink = std::function<void(Level level, const char* component, const std::string& message)>;

    // Replaces the process's sink (empty: nothing is logged). Waits for calls
    // of the old sink in progress on other threads, so once this returns the
    // old sink is not called again. False, and nothing changed, when called
    // from inside a sink (it would wait for itself).
    static bool SetSink(Sink sink);

    // Hands the message to the sink on this thread. Never throws: a sink that
    // throws loses its message. Without a sink this costs one atomic load.
    // A message reported from inside a sink is dropped.
    static void Report(Level level, const char* component, const std::string& message) noexcept;

    // Inside a catch block: reports `what` with the caught exception's text.
    static void ReportCaught(Level level, const char* component, const char* what) noexcept;

    // True while this thread runs inside the sink.
    static bool InSink() noexcept;

    // Reports, when it goes out of scope, a warning if more than `limit`
    // passed since it was made: "<what> took <n> ms.".
    class SlowWatch {
    public:
        SlowWatch(const char* component, const char* what, std::chrono::milliseconds limit) noexcept;
        ~SlowWatch();
        SlowWatch(const SlowWatch&) = delete;
        SlowWatch& operator=(const SlowWatch&) = delete;

    private:
        const char* m_component;
        const char* m_what;
        std::chrono::milliseconds m_limit;
        std::chrono::steady_clock::time_point m_start;
    };
};

#endif  // CASHVIGIL_SDK_LIBRARY_LOG_H
