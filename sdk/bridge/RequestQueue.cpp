#include "RequestQueue.h"

#include <ace/Message_Block.h>

#include <new>

RequestQueue::RequestQueue(const std::size_t bound)
{
    // Each request counts as sizeof(ACE_Method_Request) bytes, as
    // ACE_Activation_Queue counts it. A blocked caller resumes as soon as the
    // worker has taken one request, not only when the queue has drained down
    // to ACE's default low mark.
    const std::size_t bytes = bound * sizeof(ACE_Method_Request);
    m_queue.high_water_mark(bytes);
    m_queue.low_water_mark(bytes);
}

RequestQueue::~RequestQueue()
{
    m_queue.activate();  // a deactivated queue hands nothing out
    MachineClock::Monotonic now = MachineClock::System().MonotonicNow();
    while (!m_queue.is_empty()) {
        const std::unique_ptr<ACE_Method_Request> left = Dequeue(&now);
        if (!left) {
            break;
        }
    }
}

bool RequestQueue::Enqueue(std::unique_ptr<ACE_Method_Request>& request, MachineClock::Monotonic* const deadline)
{
    if (!request) {
        return false;
    }
    // The block carries the request's address; it does not own the request.
    ACE_Message_Block* const block = new (std::nothrow) ACE_Message_Block(
        sizeof(ACE_Method_Request), ACE_Message_Block::MB_DATA, nullptr, reinterpret_cast<const char*>(request.get()));
    if (block == nullptr) {
        return false;
    }
    if (block->data_block() == nullptr || m_queue.enqueue_tail(block, deadline) == -1) {
        block->release();
        return false;
    }
    request.release();  // the queue's until the worker takes it
    return true;
}

std::unique_ptr<ACE_Method_Request> RequestQueue::Dequeue(MachineClock::Monotonic* const deadline)
{
    ACE_Message_Block* block = nullptr;
    if (m_queue.dequeue_head(block, deadline) == -1) {
        return nullptr;
    }
    std::unique_ptr<ACE_Method_Request> request(reinterpret_cast<ACE_Method_Request*>(block->base()));
    block->release();
    return request;
}

void RequestQueue::Deactivate()
{
    m_queue.deactivate();
}

bool RequestQueue::Deactivated()
{
    return m_queue.deactivated() != 0;
}
