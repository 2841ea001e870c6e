// Test helper: a host listener that records every Notify into a journal.
#ifndef CASHVIGIL_SDK_RECORDING_LISTENER_H
#define CASHVIGIL_SDK_RECORDING_LISTENER_H

#include "CallJournal.h"
#include "cashvigil_sdk.h"

#include <string>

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

#endif  // CASHVIGIL_SDK_RECORDING_LISTENER_H
