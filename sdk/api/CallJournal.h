// Test helper: a thread-safe list of call descriptions that cameras and
// listeners of a test share, and that a test can wait on.
#ifndef CASHVIGIL_SDK_CALL_JOURNAL_H
#define CASHVIGIL_SDK_CALL_JOURNAL_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class CallJournal {
public:
    void Add(std::string entry)
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_entries.push_back(std::move(entry));
        }
        m_added.notify_all();
    }
    // Waits until `done(entries)` holds; false when `limit` passed first.
    template <typename Predicate>
    bool WaitUntil(Predicate done, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_added.wait_for(lock, limit, [&] { return done(m_entries); });
    }
    std::vector<std::string> Entries() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_entries;
    }
    std::vector<std::string> Take()
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        std::vector<std::string> taken;
        taken.swap(m_entries);
        return taken;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<std::string> m_entries;
};

#endif  // CASHVIGIL_SDK_CALL_JOURNAL_H
