#include "ChannelRecord.h"

#include <utility>

ChannelRecord::ChannelRecord(const Orvane::ChannelConfiguration& whole)
    : m_fields{whole.identifier, whole.name, whole.logIdentifier, whole.posKind, whole.posSource, whole.enabled,
               whole.flagA,      {},         {},                  {},            whole.flagB,     whole.cameraManipulator},
      m_parameters(std::make_shared<const Parameters>(whole.parameters)),
      m_changeEvents(std::make_shared<const Texts>(whole.changeEvents)),
      m_cancelEvents(std::make_shared<const Texts>(whole.cancelEvents))
{
}

void ChannelRecord::SetPosKind(icu::UnicodeString posKind)
{
    m_fields.posKind = std::move(posKind);
}

void ChannelRecord::SetPosSource(icu::UnicodeString posSource)
{
    m_fields.posSource = std::move(posSource);
}

Orvane::ChannelConfiguration ChannelRecord::Whole() const
{
    Orvane::ChannelConfiguration whole = m_fields;
    whole.parameters = *m_parameters;
    whole.changeEvents = *m_changeEvents;
    whole.cancelEvents = *m_cancelEvents;
    return whole;
}
