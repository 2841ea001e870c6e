// Carries "this record changed" announcements to the engine, batched, on a
// worker thread of its own (an active object on ACE).
#ifndef CASHVIGIL_BUFFERED_NOTIFIER_H
#define CASHVIGIL_BUFFERED_NOTIFIER_H

#include "IdentifierHash.h"
#include "MachineClock.h"
#include "RequestQueue.h"
#include "orvane_sdk.h"

// ACE's timer queue templates (compiled in our translation units) trip GCC's
// -Wnull-dereference when built for 32-bit Windows, on node pointers the
// queue checks itself; the warning is silenced for ACE's lines only.
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wnull-dereference"
#endif
#include <ace/Task.h>
#include <ace/Thread_Mutex.h>
#include <ace/Time_Value.h>
#include <ace/Timer_List.h>
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif
#include <unicode/unistr.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>

class MR_Flush;
class MR_IsDbConnected;
class MR_ScheduleUpdate;

// Announcements (UpdateChannel/UpdateLog/UpdateUi) record the identifier and
// the time; the worker delivers everything pending one second after the
// latest announcement: logs, then channels, then displays, each kind in
// UnicodeString order. IsDbConnected flushes first and waits at most three
// seconds, queueing included. Every delay and deadline runs on the monotonic
// clock, so setting the machine's clock moves none of them.
//
// Host threads never wait for the engine: a delivery takes the pending sets
// under m_lock and calls the engine without it, and only the first
// announcement after a delivery queues a request (later ones find a delivery
// scheduled), so the queue's bound never holds an announcement either.
//
// Locks: m_engineLock (held by the worker around every engine call; taken by
// SetEngine, after it has said that the engine leaves) is always taken before
// m_lock (the pending sets, held only briefly). Announcements take m_lock
// only.
class BufferedNotifier : public Orvane::Application, public ACE_Task_Base {
public:
    // At most this many requests wait in the queue; a question that finds it
    // full waits for room until its deadline.
    static constexpr std::size_t kMaxQueuedRequests = 2048;

    // The timer queue: ACE's list, on the monotonic clock.
    using TimerQueue = ACE_Timer_List_T<ACE_Event_Handler*, ACE_Event_Handler_Handle_Timeout_Upcall,
                                        ACE_SYNCH_RECURSIVE_MUTEX, ACE_Monotonic_Time_Policy>;
    // Where the timer queue takes its nodes from (ACE's free list).
    using TimerNodes = ACE_Free_List<ACE_Timer_Node_T<ACE_Event_Handler*>>;

    // Starts the worker thread. ACE must be initialised. Throws
    // std::runtime_error when the thread cannot be started. `queueBound` is
    // the number of requests that may wait at once. `clock` must outlive the
    // notifier; `timerNodes` (not owned, null: the queue's own) too.
    explicit BufferedNotifier(std::size_t queueBound = kMaxQueuedRequests,
                              const MachineClock& clock = MachineClock::System(), TimerNodes* timerNodes = nullptr);
    // Runs every request queued before, joins the worker, drops what is still
    // pending and the armed delivery timer.
    ~BufferedNotifier() override;

    BufferedNotifier(const BufferedNotifier&) = delete;
    BufferedNotifier& operator=(const BufferedNotifier&) = delete;

    // Gives the engine application that receives deliveries and questions.
    // SetEngine(nullptr) first says that the engine is leaving, then waits
    // for the one engine call under way on the worker (not for the rest of
    // its delivery, nor for the requests queued behind it: those call the
    // engine no more, and questions among them answer false at once); after
    // it returns the worker never calls the old engine again. Without an
    // engine, deliveries leave the announcements pending and questions
    // answer false. Not for the worker thread.
    void SetEngine(Orvane::Application* engine);

    // Host threads: note the identifier for delivery. Never wait for the
    // worker or the engine.
    void UpdateChannel(const icu::UnicodeString& identifier) override;
    // What a caller keeps for one channel identifier (one stamp per
    // identifier, starting at 0): the delivery it was last noted for. With
    // it, announcing an identifier that is already noted for the coming
    // delivery does not search the pending identifiers (a search that misses
    // the processor's caches on a large site). Read and written under the
    // notifier's lock only.
    using PendingStamp = std::uint64_t;
    // UpdateChannel(identifier), with the identifier's stamp.
    void UpdateChannel(const icu::UnicodeString& identifier, PendingStamp& stamp);
    void UpdateLog(const icu::UnicodeString& identifier) override;
    void UpdateUi(const icu::UnicodeString& identifier) override;
    // Host thread: delivers what is pending, then asks the engine; false when
    // no answer came within three seconds of the call.
    bool IsDbConnected(const icu::UnicodeString& logIdentifier) override;
    void SetUiValues(std::int32_t first, std::int32_t second) override;  // nothing
    std::int32_t GetState() override;                                   // 0

protected:
    int svc() override;
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

private:
    // The method requests run the worker's own operations.
    friend class MR_Flush;
    friend class MR_IsDbConnected;
    friend class MR_ScheduleUpdate;

    // Worker thread only. ArmDelivery (MR_ScheduleUpdate) arms the delivery
    // timer for one second after the latest announcement; DeliverPending
    // (MR_Flush) delivers what is pending now; AskDbConnected
    // (MR_IsDbConnected) asks the engine.
    void ArmDelivery();
    void DeliverPending();
    bool AskDbConnected(const icu::UnicodeString& logIdentifier);
    void ArmTimer(const ACE_Time_Value& due);
    // With `onlyIfDue` (the timer), re-arms instead when an announcement came
    // less than a second ago.
    void Deliver(bool onlyIfDue);

    // Noted identifiers of one kind: hashed, so that noting one costs an
    // announcement O(1) however many are pending; a delivery sorts them.
    using Pending = std::unordered_set<icu::UnicodeString, IdentifierHash>;

    // `stamp` (null: none) is the identifier's; only channels have stamps.
    void Announce(Pending& pending, const icu::UnicodeString& identifier, PendingStamp* stamp = nullptr);
    // Queues a new request of the kind; false when it could not be queued by
    // `deadline` (absolute; null waits for room).
    bool Enqueue(std::unique_ptr<ACE_Method_Request> request, MachineClock::Monotonic* deadline);
    // Queues the worker's wake-up unless one is queued or a delivery is
    // armed. m_lock held.
    void ScheduleDelivery();
    // There is an engine and it is not leaving. m_engineLock held.
    bool EngineStays() const;

    const MachineClock& m_clock;
    Orvane::Application* m_engine = nullptr;  // not owned; guarded by m_engineLock
    TimerQueue m_timers;                      // worker thread only while it runs
    RequestQueue m_requests;
    long m_timerHandle = -1;                  // worker thread only
    // A delivery due while no timer could be armed (no memory for its node):
    // the worker's wait ends then instead. Worker thread only.
    bool m_dueUnarmed = false;
    ACE_Time_Value m_unarmedDue;
    mutable ACE_Thread_Mutex m_lock;          // guards the members below
    Pending m_pendingChannels;
    // The delivery m_pendingChannels is noted for: a stamp equal to it says
    // that its identifier is in the set. Moves on whenever the set is taken
    // out or cleared; never 0.
    PendingStamp m_channelRound = 1;
    Pending m_pendingLogs;
    Pending m_pendingUis;
    ACE_Time_Value m_lastAnnouncement;        // monotonic, as the timer queue counts it
    bool m_deliveryScheduled = false;         // a wake-up queued, or the timer armed, for what is pending
    ACE_Thread_Mutex m_engineLock;
    // Set by SetEngine(nullptr) before it waits for m_engineLock; read by the
    // worker before every engine call.
    std::atomic<bool> m_engineLeaving{false};
};

#endif  // CASHVIGIL_BUFFERED_NOTIFIER_H
