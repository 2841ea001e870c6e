// The notifier's queue of method requests, on the monotonic clock.
#ifndef CASHVIGIL_REQUEST_QUEUE_H
#define CASHVIGIL_REQUEST_QUEUE_H

#include "MachineClock.h"

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Message_Queue.h>
#include <ace/Thread_Mutex.h>
#include <ace/Method_Request.h>
#include <ace/Synch_Traits.h>

#include <cstddef>
#include <memory>

// What ACE_Activation_Queue does (each request carried by a message block,
// first in, first out), over a message queue whose conditions wait on the
// monotonic clock: ACE_Activation_Queue takes only a queue on the time of
// day, whose timed waits move with every setting of the clock. Deadlines are
// monotonic (MachineClock::MonotonicNow), absolute; null waits without limit.
class RequestQueue {
public:
    // At most `bound` requests wait at once.
    explicit RequestQueue(std::size_t bound);
    // Deletes the requests still queued.
    ~RequestQueue();

    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    // Queues the request, waiting for room until `deadline`. False when it
    // could not be queued (full by the deadline, deactivated, no memory):
    // the request is then still the caller's.
    bool Enqueue(std::unique_ptr<ACE_Method_Request>& request, MachineClock::Monotonic* deadline);
    // The first request; null when none came by `deadline` or the queue was
    // deactivated.
    std::unique_ptr<ACE_Method_Request> Dequeue(MachineClock::Monotonic* deadline);
    // Wakes every waiter and refuses requests from now on.
    void Deactivate();
    bool Deactivated();

private:
    ACE_Message_Queue<ACE_MT_SYNCH, ACE_Monotonic_Time_Policy> m_queue;
};

#endif  // CASHVIGIL_REQUEST_QUEUE_H
