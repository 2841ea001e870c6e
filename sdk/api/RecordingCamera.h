// Test helper: a host camera that records every call it receives, as text,
// into a journal it may share with other cameras (thread-safe).
#ifndef CASHVIGIL_SDK_RECORDING_CAMERA_H
#define CASHVIGIL_SDK_RECORDING_CAMERA_H

#include "cashvigil_sdk.h"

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

// Entries: "<name>:text:<time>:<utf8>", ":reset", ":code:<n>", ":trigger", ":time:<t>".
class RecordingCamera final : public VidarraCamera {
public:
    RecordingCamera(CallJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}

    bool HostOperation0() override
    {
        m_journal.Add(m_name + ":slot0");
        return true;
    }
    bool OnPosText(std::int64_t time, const std::string& utf8Text) override
    {
        m_journal.Add(m_name + ":text:" + std::to_string(time) + ":" + utf8Text);
        return true;
    }
    bool OnPosReset() override
    {
        m_journal.Add(m_name + ":reset");
        return true;
    }
    bool HostOperation3() override
    {
        m_journal.Add(m_name + ":slot3");
        return true;
    }
    bool OnPosCode(std::int32_t code) override
    {
        m_journal.Add(m_name + ":code:" + std::to_string(code));
        return true;
    }
    bool OnMonitorTrigger() override
    {
        m_journal.Add(m_name + ":trigger");
        return true;
    }
    bool OnMonitorTime(std::int64_t time) override
    {
        m_journal.Add(m_name + ":time:" + std::to_string(time));
        return true;
    }

private:
    CallJournal& m_journal;
    const std::string m_name;
};

// Entries: "<name>:notify:<text>:<value>".
class RecordingListener final : public PosApplicationListener {
public:
    RecordingListener(CallJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void Notify(const std::string& text, std::int32_t value) override
    {
        m_journal.Add(m_name + ":notify:" + text + ":" + std::to_string(value));
    }

private:
    CallJournal& m_journal;
    const std::string m_name;
};

#endif  // CASHVIGIL_SDK_RECORDING_CAMERA_H
