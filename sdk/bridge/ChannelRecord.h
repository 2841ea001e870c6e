// A channel's record as the channel keeps it and the storage holds it: the
// three settings the host changes, and everything else (identifier, names,
// event lists, flags, camera output) in one part shared between the record's
// versions, since it never changes after the channel is made. A change of a
// setting copies two texts and a pointer; the engine's record
// (Orvane::ChannelConfiguration) is built by Whole(), when it is read.
#ifndef CASHVIGIL_CHANNEL_RECORD_H
#define CASHVIGIL_CHANNEL_RECORD_H

#include "orvane_sdk.h"

#include <memory>

// A value type: copies are independent (the shared part is never changed),
// and copies on different threads may be used at the same time; one copy is
// used by one thread at a time.
class ChannelRecord {
public:
    // Every field of `whole`.
    explicit ChannelRecord(const Orvane::ChannelConfiguration& whole);

    const icu::UnicodeString& Identifier() const { return m_fixed->identifier; }
    const icu::UnicodeString& PosKind() const { return m_posKind; }
    const icu::UnicodeString& PosSource() const { return m_posSource; }
    bool Enabled() const { return m_enabled; }
    void SetPosKind(icu::UnicodeString posKind);
    void SetPosSource(icu::UnicodeString posSource);
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // The engine's record, with lists and parameters of its own.
    Orvane::ChannelConfiguration Whole() const;

private:
    // All but the three settings below (those fields of it are not used).
    std::shared_ptr<const Orvane::ChannelConfiguration> m_fixed;
    icu::UnicodeString m_posKind;
    icu::UnicodeString m_posSource;
    bool m_enabled;
};

#endif  // CASHVIGIL_CHANNEL_RECORD_H
