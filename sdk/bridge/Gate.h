// Test helper: a one-way gate a thread can wait at until another opens it.
#ifndef CASHVIGIL_GATE_H
#define CASHVIGIL_GATE_H

#include <chrono>
#include <condition_variable>
#include <mutex>

// Nothing closes the gate again, so a wait that starts after Open() returns at once.
class Gate {
public:
    void Open()
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_open = true;
        }
        // Wakes every waiter, after the mutex is released so they need not block on it.
        m_changed.notify_all();
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate handles spurious wakeups and an earlier Open().
        m_changed.wait(lock, [this] { return m_open; });
    }

    bool WaitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // False if the gate is still closed when `limit` runs out.
        return m_changed.wait_for(lock, limit, [this] { return m_open; });
    }

    bool IsOpen()
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

#endif  // CASHVIGIL_GATE_H
