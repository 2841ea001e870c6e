#include "PosChannelImpl.h"

#include "ConfigurationStorage.h"
#include "NarrowText.h"
#include "PosKindTable.h"

PosChannelImpl::PosChannelImpl(PosApplicationImpl* application, ConfigurationStorage* storage,
                               const Orvane::ChannelConfiguration& configuration)
    : m_application(application),
      m_storage(storage),
      m_configuration(configuration),
      // Back through the default converter: for a name in the host's code
      // page, the very bytes the host gave.
      m_name(NarrowText::FromUnicode(configuration.name))
{
}

void PosChannelImpl::SetPosSource(const std::string& source)
{
    icu::UnicodeString converted = NarrowText::ToUnicode(source);
    if (converted != m_configuration.posSource) {
        m_configuration.posSource = std::move(converted);
        Store();
    }
}

void PosChannelImpl::SetEnabled(bool enabled)
{
    if (enabled != m_configuration.enabled) {
        m_configuration.enabled = enabled;
        Store();
    }
}

void PosChannelImpl::SetPosKind(const std::string& posKindName)
{
    icu::UnicodeString code = NarrowText::ToUnicode(PosKindTable::EngineCode(posKindName));
    if (code != m_configuration.posKind) {
        m_configuration.posKind = std::move(code);
        Store();
    }
}

void PosChannelImpl::Store()
{
    // The whole record, not only the changed field.
    m_storage->SetChannel(m_configuration.identifier, m_configuration);
}
