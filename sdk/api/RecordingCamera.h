// Test helper: a host camera that records every call it receives, as text,
// into a journal it may share with other cameras and listeners.
#ifndef CASHVIGIL_SDK_RECORDING_CAMERA_H
#define CASHVIGIL_SDK_RECORDING_CAMERA_H

#include "CallJournal.h"
#include "cashvigil_sdk.h"

#include <string>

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

#endif  // CASHVIGIL_SDK_RECORDING_CAMERA_H
