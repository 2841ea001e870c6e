// Carries "this record changed" announcements to the engine, batched, on a
// worker thread of its own (an active object on ACE).
#ifndef CASHVIGIL_BUFFERED_NOTIFIER_H
#define CASHVIGIL_BUFFERED_NOTIFIER_H

#include "orvane_sdk.h"

// ACE's timer queue templates (compiled in our translation units) trip GCC's
// -Wnull-dereference when built for 32-bit Windows, on node pointers the
// queue checks itself; the warning is silenced for ACE's lines only.
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wnull-dereference"
#endif
#include <ace/Activation_Queue.h>
#include <ace/Task.h>
#include <ace/Thread_Mutex.h>
#include <ace/Timer_List.h>
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

// Announcements (UpdateChannel/UpdateLog/UpdateUi) only record the identifier
// and queue a request; the worker delivers everything pending one second after
// the last announcement it has taken: logs, then channels, then displays, each
// kind in UnicodeString order, with the pending-set lock held for the pass.
// IsDbConnected flushes first and waits at most three seconds for the answer.
//
// Locks: m_engineLock (held by the worker around every engine call; taken by
// SetEngine) is always taken before m_lock (the pending sets). Announcements
// take m_lock only, and the caller must not hold a lock that the engine takes
// while it reads records during a delivery.
class BufferedNotifier : public Orvane::Application, public ACE_Task_Base {
public:
    // At most this many requests wait in the queue; a caller that finds it
    // full waits until the worker has taken one.
    static constexpr std::size_t kMaxQueuedRequests = 2048;

    // Starts the worker thread. ACE must be initialised. Throws
    // std::runtime_error when the thread cannot be started.
    BufferedNotifier();
    // Runs every request queued before, joins the worker, drops what is still
    // pending and the armed delivery timer.
    ~BufferedNotifier() override;

    BufferedNotifier(const BufferedNotifier&) = delete;
    BufferedNotifier& operator=(const BufferedNotifier&) = delete;

    // Gives the engine application that receives deliveries and questions.
    // Waits until a delivery or question in progress on the worker has ended,
    // so after SetEngine(nullptr) returns the worker never calls the old
    // engine again. Without an engine, deliveries leave the announcements
    // pending and questions answer false. Not for the worker thread.
    void SetEngine(Orvane::Application* engine);

    // Host threads: queue the identifier for delivery. Return once queued.
    void UpdateChannel(const icu::UnicodeString& identifier) override;
    void UpdateLog(const icu::UnicodeString& identifier) override;
    void UpdateUi(const icu::UnicodeString& identifier) override;
    // Host thread: delivers what is pending, then asks the engine; false when
    // no answer came within three seconds.
    bool IsDbConnected(const icu::UnicodeString& logIdentifier) override;
    void SetUiValues(std::int32_t first, std::int32_t second) override;  // nothing
    std::int32_t GetState() override;                                   // 0

    // Requests waiting in the queue now (for diagnostics and tests).
    std::size_t QueuedRequests() const;

    // Worker thread only, for the method requests.
    void RearmTimer();
    void Deliver();
    bool AskDbConnected(const icu::UnicodeString& logIdentifier);

protected:
    int svc() override;
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

private:
    void Announce(std::set<icu::UnicodeString>& pending, const icu::UnicodeString& identifier);
    bool Enqueue(std::unique_ptr<ACE_Method_Request> request);
    bool HasPending() const;

    Orvane::Application* m_engine = nullptr;  // not owned; guarded by m_engineLock
    ACE_Timer_List m_timers;                  // worker thread only while it runs
    ACE_Activation_Queue m_requests;
    long m_timerHandle = -1;                  // worker thread only
    mutable ACE_Thread_Mutex m_lock;          // guards the three pending sets
    std::set<icu::UnicodeString> m_pendingChannels;
    std::set<icu::UnicodeString> m_pendingLogs;
    std::set<icu::UnicodeString> m_pendingUis;
    ACE_Thread_Mutex m_engineLock;
};

#endif  // CASHVIGIL_BUFFERED_NOTIFIER_H
