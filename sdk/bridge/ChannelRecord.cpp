/*
 * Copies the caller's record once, at construction; versions copied from that object share the
 * copy, and Whole() lays their own three settings over it.
 */
#include "ChannelRecord.h"

#include <utility>

ChannelRecord::ChannelRecord(const Orvane::ChannelConfiguration& whole)
    : m_fixed(std::make_shared<const Orvane::ChannelConfiguration>(whole)),
      m_posKind(whole.posKind),
      m_posSource(whole.posSource),
      m_enabled(whole.enabled)
{
}

void ChannelRecord::SetPosKind(icu::UnicodeString posKind)
{
    m_posKind = std::move(posKind);
}

void ChannelRecord::SetPosSource(icu::UnicodeString posSource)
{
    m_posSource = std::move(posSource);
}

Orvane::ChannelConfiguration ChannelRecord::Whole() const
{
    Orvane::ChannelConfiguration whole = *m_fixed;
    // The shared part still holds the settings given at construction, so all three are
    // overwritten.
    whole.posKind = m_posKind;
    whole.posSource = m_posSource;
    whole.enabled = m_enabled;
    return whole;
}
