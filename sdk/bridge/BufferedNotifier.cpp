#include "BufferedNotifier.h"

#include "MR_End.h"
#include "MR_Flush.h"
#include "MR_IsDbConnected.h"
#include "MR_ScheduleUpdate.h"

#include "AnswerCell.h"
#include "LibraryLog.h"
#include <ace/Guard_T.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

const ACE_Time_Value kDeliveryDelay(1);
const ACE_Time_Value kQuestionLimit(3);

// A delivery's identifiers of one kind, in code-unit order.
template <typename Identifiers>
std::vector<icu::UnicodeString> InKeyOrder(const Identifiers& identifiers)
{
    std::vector<icu::UnicodeString> ordered(identifiers.begin(), identifiers.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

}  // namespace

BufferedNotifier::BufferedNotifier(const std::size_t queueBound, const MachineClock& clock,
                                   TimerNodes* const timerNodes)
    : m_clock(clock), m_timers(nullptr, timerNodes), m_requests(queueBound)
{
    if (activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, 1) == -1) {
        throw std::runtime_error("Cannot start the notifier's worker thread.");
    }
}

BufferedNotifier::~BufferedNotifier()
{
    if (!Enqueue(std::unique_ptr<ACE_Method_Request>(new (std::nothrow) MR_End), nullptr)) {
        // No memory for the end request: a deactivated queue ends the loop too.
        m_requests.Deactivate();
    }
    wait();

    // The worker is gone; what it left is dropped without reaching the engine.
    if (m_timerHandle != -1) {
        m_timers.cancel(m_timerHandle, nullptr, 1);
        m_timerHandle = -1;
    }
    {
        ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        m_pendingLogs.clear();
        m_pendingChannels.clear();
        ++m_channelRound;
        m_pendingUis.clear();
    }
    // The request queue deletes what the worker left in it.
}

void BufferedNotifier::SetEngine(Orvane::Application* const engine)
{
    if (engine == nullptr) {
        // Said before the wait: the worker checks it before every engine
        // call, so the wait is for the one call under way, not for each
        // request the worker would take (and the lock with it) meanwhile.
        m_engineLeaving.store(true);
    }
    {
        ACE_Guard<ACE_Thread_Mutex> guard(m_engineLock);
        m_engine = engine;
        m_engineLeaving.store(false);  // no engine now, or a new one
    }
    // Announcements made while there was no engine still get delivered.
    if (engine != nullptr) {
        ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        if (!m_pendingLogs.empty() || !m_pendingChannels.empty() || !m_pendingUis.empty()) {
            ScheduleDelivery();
        }
    }
}

void BufferedNotifier::UpdateChannel(const icu::UnicodeString& identifier)
{
    Announce(m_pendingChannels, identifier);
}

void BufferedNotifier::UpdateChannel(const icu::UnicodeString& identifier, PendingStamp& stamp)
{
    Announce(m_pendingChannels, identifier, &stamp);
}

void BufferedNotifier::UpdateLog(const icu::UnicodeString& identifier)
{
    Announce(m_pendingLogs, identifier);
}

void BufferedNotifier::UpdateUi(const icu::UnicodeString& identifier)
{
    Announce(m_pendingUis, identifier);
}

bool BufferedNotifier::IsDbConnected(const icu::UnicodeString& logIdentifier)
{
    // The deadline is taken first and bounds the queueing too: a full queue
    // behind a worker stuck in the engine cannot hold the caller longer.
    MachineClock::Monotonic deadline = m_clock.MonotonicNow();
    deadline += kQuestionLimit;
    const auto result = std::make_shared<AnswerCell>();
    if (!Enqueue(std::make_unique<MR_Flush>(*this), &deadline) ||
        !Enqueue(std::make_unique<MR_IsDbConnected>(*this, logIdentifier, result), &deadline)) {
        return false;
    }
    bool answer = false;
    return result->WaitUntil(deadline, answer) && answer;
}

void BufferedNotifier::SetUiValues(std::int32_t /*first*/, std::int32_t /*second*/) {}

std::int32_t BufferedNotifier::GetState()
{
    return 0;
}

void BufferedNotifier::ArmDelivery()
{
    ACE_Time_Value due;
    {
        ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        due = m_lastAnnouncement + kDeliveryDelay;
    }
    ArmTimer(due);
}

void BufferedNotifier::DeliverPending()
{
    Deliver(false);
}

bool BufferedNotifier::AskDbConnected(const icu::UnicodeString& logIdentifier)
{
    ACE_Guard<ACE_Thread_Mutex> engineGuard(m_engineLock);
    // A question abandoned by a leaving engine answers false at once.
    return EngineStays() && m_engine->IsDbConnected(logIdentifier);
}

void BufferedNotifier::ArmTimer(const ACE_Time_Value& due)
{
    if (m_timerHandle != -1) {
        m_timers.cancel(m_timerHandle, nullptr, 1);  // 1: no handle_close
    }
    m_timerHandle = m_timers.schedule(this, nullptr, due);
    // Without a timer the worker's own wait ends at the due time: a
    // delivery pending meanwhile must not wait for a question's flush.
    m_dueUnarmed = m_timerHandle == -1;
    m_unarmedDue = due;
}

void BufferedNotifier::Deliver(const bool onlyIfDue)
{
    ACE_Guard<ACE_Thread_Mutex> engineGuard(m_engineLock);
    Pending logs;
    Pending channels;
    Pending uis;
    ACE_Time_Value notBefore = ACE_Time_Value::zero;
    {
        ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        const ACE_Time_Value due = m_lastAnnouncement + kDeliveryDelay;
        if (onlyIfDue && m_clock.MonotonicNow() < due) {
            notBefore = due;  // announced again since the timer was armed
        } else if (!EngineStays()) {
            m_deliveryScheduled = false;  // kept; SetEngine schedules them
            return;
        } else {
            // Taken out under the lock, delivered without it: announcements
            // made meanwhile wait for nothing and go with a later pass.
            logs.swap(m_pendingLogs);
            channels.swap(m_pendingChannels);
            ++m_channelRound;  // every stamp given so far names a set taken out
            uis.swap(m_pendingUis);
            m_deliveryScheduled = false;
        }
    }
    if (notBefore != ACE_Time_Value::zero) {
        ArmTimer(notBefore);
        return;
    }
    const LibraryLog::SlowWatch watch("notifier", "A delivery to the engine", std::chrono::milliseconds(500));
    try {
        // Checked before every call: an engine that is leaving hears nothing
        // more, and the rest of the pass is dropped with it.
        for (const icu::UnicodeString& identifier : InKeyOrder(logs)) {
            if (!EngineStays()) {
                return;
            }
            m_engine->UpdateLog(identifier);
        }
        for (const icu::UnicodeString& identifier : InKeyOrder(channels)) {
            if (!EngineStays()) {
                return;
            }
            m_engine->UpdateChannel(identifier);
        }
        for (const icu::UnicodeString& identifier : InKeyOrder(uis)) {
            if (!EngineStays()) {
                return;
            }
            m_engine->UpdateUi(identifier);
        }
    } catch (...) {
        LibraryLog::ReportCaught(LibraryLog::Level::Error, "notifier", "An engine update failed, its batch dropped");
        // NotConnectedException and the like: the rest of this pass is lost.
        // Anything else is treated alike so the worker keeps running.
    }
}

bool BufferedNotifier::EngineStays() const
{
    return m_engine != nullptr && !m_engineLeaving.load();
}

int BufferedNotifier::svc()
{
    MachineClock::Monotonic deadline;
    MachineClock::Monotonic* wait = nullptr;  // unlimited
    for (;;) {
        const std::unique_ptr<ACE_Method_Request> request = m_requests.Dequeue(wait);
        // A due timer runs before the request that woke us.
        const MachineClock::Monotonic now = m_clock.MonotonicNow();
        if (!m_timers.is_empty()) {
            m_timers.expire(now);
        }
        if (m_dueUnarmed && now >= m_unarmedDue) {
            m_dueUnarmed = false;
            Deliver(true);
        }
        if (request) {
            int result = 0;
            try {
                result = request->call();
            } catch (...) {
                LibraryLog::ReportCaught(LibraryLog::Level::Error, "notifier", "A request of the worker failed");
                result = 0;  // a failed request must not end the worker
            }
            if (result == -1) {
                return 0;
            }
        } else if (m_requests.Deactivated()) {
            return 0;
        }
        wait = nullptr;
        if (!m_timers.is_empty()) {
            deadline = MachineClock::Monotonic(m_timers.earliest_time());
            wait = &deadline;
        }
        if (m_dueUnarmed && (wait == nullptr || m_unarmedDue < deadline)) {
            deadline = MachineClock::Monotonic(m_unarmedDue);
            wait = &deadline;
        }
    }
}

int BufferedNotifier::handle_timeout(const ACE_Time_Value& /*now*/, const void* /*act*/)
{
    m_timerHandle = -1;  // fired: no longer in the queue
    Deliver(true);
    return 0;
}

int BufferedNotifier::handle_close(ACE_HANDLE /*handle*/, ACE_Reactor_Mask /*mask*/)
{
    return 0;
}

void BufferedNotifier::Announce(Pending& pending, const icu::UnicodeString& identifier, PendingStamp* const stamp)
{
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    if (stamp == nullptr) {
        pending.insert(identifier);
    } else if (*stamp != m_channelRound) {
        pending.insert(identifier);
        *stamp = m_channelRound;  // only once it is in
    }
    m_lastAnnouncement = m_clock.MonotonicNow();
    ScheduleDelivery();
}

void BufferedNotifier::ScheduleDelivery()
{
    if (m_deliveryScheduled) {
        return;  // the worker reads the latest time when its timer fires
    }
    // Without waiting: a full queue (questions behind a stuck worker) must
    // not hold the host. What cannot be queued stays pending, and the next
    // announcement or question tries again.
    MachineClock::Monotonic now = m_clock.MonotonicNow();
    m_deliveryScheduled = Enqueue(std::unique_ptr<ACE_Method_Request>(new (std::nothrow) MR_ScheduleUpdate(*this)), &now);
}

bool BufferedNotifier::Enqueue(std::unique_ptr<ACE_Method_Request> request, MachineClock::Monotonic* const deadline)
{
    return m_requests.Enqueue(request, deadline);  // when false, lost; a question then answers false
}
