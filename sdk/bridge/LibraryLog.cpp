#include "LibraryLog.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace {

// The sink and the lock its calls hold shared; SetSink holds it exclusively.
// Never destroyed: a thread of the engine may still log while the process
// ends and static objects go.
struct SinkSlot {
    std::shared_mutex lock;
    LibraryLog::Sink sink;
    std::atomic<bool> set{false};
};

SinkSlot& Slot()
{
    static SinkSlot* const slot = new SinkSlot();
    return *slot;
}

thread_local bool t_inSink = false;

}  // namespace

bool LibraryLog::SetSink(Sink sink)
{
    if (t_inSink) {
        return false;
    }
    SinkSlot& slot = Slot();
    Sink old;
    {
        const std::unique_lock<std::shared_mutex> guard(slot.lock);
        old = std::exchange(slot.sink, std::move(sink));
        slot.set.store(static_cast<bool>(slot.sink), std::memory_order_release);
    }
    // `old` (and what it holds) goes outside the lock.
    return true;
}

void LibraryLog::Report(const Level level, const char* const component, const std::string& message) noexcept
{
    SinkSlot& slot = Slot();
    if (!slot.set.load(std::memory_order_acquire) || t_inSink) {
        return;
    }
    try {
        const std::shared_lock<std::shared_mutex> guard(slot.lock);
        if (!slot.sink) {
            return;
        }
        t_inSink = true;
        try {
            slot.sink(level, component, message);
        } catch (...) {
            // The host's sink threw: the message is lost, the library goes on.
        }
        t_inSink = false;
    } catch (...) {
        // The lock could not be taken: nothing to report it to.
        t_inSink = false;
    }
}

void LibraryLog::ReportCaught(const Level level, const char* const component, const char* const what) noexcept
{
    if (!Slot().set.load(std::memory_order_acquire)) {
        return;
    }
    try {
        std::string message(what);
        try {
            throw;
        } catch (const std::exception& caught) {
            message += ": ";
            message += caught.what();
        } catch (...) {
            message += ": an exception of unknown type";
        }
        Report(level, component, message);
    } catch (...) {
        // Out of memory for the message: dropped.
    }
}

bool LibraryLog::InSink() noexcept
{
    return t_inSink;
}

LibraryLog::SlowWatch::SlowWatch(const char* const component, const char* const what,
                                 const std::chrono::milliseconds limit) noexcept
    : m_component(component), m_what(what), m_limit(limit), m_start(std::chrono::steady_clock::now())
{
}

LibraryLog::SlowWatch::~SlowWatch()
{
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    if (took > m_limit && Slot().set.load(std::memory_order_acquire)) {
        try {
            Report(Level::Warning, m_component,
                   std::string(m_what) + " took " + std::to_string(took.count()) + " ms.");
        } catch (...) {
            // Out of memory for the message: dropped.
        }
    }
}
