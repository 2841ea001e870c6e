// A channel's record as the channel keeps it and the storage holds it: its
// texts and flags, and its event lists and parameters shared between the
// record's versions (they never change after the channel is made). A change
// of a setting copies the texts and three pointers, not the lists; the
// engine's record (Orvane::ChannelConfiguration) is built by Whole(), when it
// is read.
#ifndef CASHVIGIL_CHANNEL_RECORD_H
#define CASHVIGIL_CHANNEL_RECORD_H

#include "orvane_sdk.h"

#include <list>
#include <map>
#include <memory>

// A value type: copies are independent (the shared parts are never
// changed), and copies on different threads may be used at the same time;
// one copy is used by one thread at a time.
class ChannelRecord {
public:
    // Every field of `whole`.
    explicit ChannelRecord(const Orvane::ChannelConfiguration& whole);

    const icu::UnicodeString& Identifier() const { return m_fields.identifier; }
    const icu::UnicodeString& PosKind() const { return m_fields.posKind; }
    const icu::UnicodeString& PosSource() const { return m_fields.posSource; }
    bool Enabled() const { return m_fields.enabled; }
    void SetPosKind(icu::UnicodeString posKind);
    void SetPosSource(icu::UnicodeString posSource);
    void SetEnabled(bool enabled) { m_fields.enabled = enabled; }

    // The engine's record, with lists and parameters of its own.
    Orvane::ChannelConfiguration Whole() const;

private:
    using Texts = std::list<icu::UnicodeString>;
    using Parameters = std::map<icu::UnicodeString, icu::UnicodeString>;

    Orvane::ChannelConfiguration m_fields;  // its lists and map stay empty: shared below
    std::shared_ptr<const Parameters> m_parameters;
    std::shared_ptr<const Texts> m_changeEvents;
    std::shared_ptr<const Texts> m_cancelEvents;
};

#endif  // CASHVIGIL_CHANNEL_RECORD_H
