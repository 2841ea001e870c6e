#include "PosChannelImpl.h"

#include "ConfigurationStorage.h"
#include "NarrowText.h"
#include "PosKindTable.h"

PosChannelImpl::PosChannelImpl(PosApplicationImpl* owner, ConfigurationStorage* ownerStorage,
                               const Orvane::ChannelConfiguration& record)
    : application(owner),
      storage(ownerStorage),
      configuration(record),
      // Back through the default converter: for a name in the host's code
      // page, the very bytes the host gave.
      name(NarrowText::FromUnicode(record.name))
{
}

void PosChannelImpl::SetPosSource(const std::string& source)
{
    icu::UnicodeString converted = NarrowText::ToUnicode(source);
    if (converted != configuration.posSource) {
        configuration.posSource = std::move(converted);
        Store();
    }
}

void PosChannelImpl::SetEnabled(bool enabled)
{
    if (enabled != configuration.enabled) {
        configuration.enabled = enabled;
        Store();
    }
}

void PosChannelImpl::SetPosKind(const std::string& posKindName)
{
    icu::UnicodeString code = NarrowText::ToUnicode(PosKindTable::EngineCode(posKindName));
    if (code != configuration.posKind) {
        configuration.posKind = std::move(code);
        Store();
    }
}

void PosChannelImpl::Store()
{
    // The whole record, not only the changed field.
    storage->SetChannel(configuration.identifier, configuration);
}
