#include "PosChannelImpl.h"

#include "CameraManipulatorImpl.h"
#include "ConfigurationStorage.h"
#include "MonitorManipulatorImpl.h"
#include "NarrowText.h"
#include "PosKindTable.h"

#include <utility>

namespace {

// Asks the processor for the memory a change reads and writes: the
// channel's record and its place in the storage. On a large site neither is
// in the cache, and fetched at the start of a setter they arrive together,
// while the host's text is converted, instead of one after the other.
void FetchEarly(const void* const address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
}

}  // namespace

PosChannelImpl::PosChannelImpl(ConfigurationStorage& ownerStorage, const Orvane::ChannelConfiguration& record,
                               std::string channelName, CameraManipulatorImpl& cameraOutput,
                               MonitorManipulatorImpl& monitorOutput)
    : storage(ownerStorage),
      configuration(std::make_shared<const ChannelRecord>(record)),
      identifier(&configuration->Identifier()),
      name(std::move(channelName)),
      cameraManipulator(cameraOutput),
      monitorManipulator(monitorOutput)
{
}

void PosChannelImpl::SetPosSource(const std::string& source)
{
    FetchEarly(configuration.get());
    FetchEarly(identifier);  // beside the count of the shared part, which the new version takes
    FetchEarly(place.get());
    icu::UnicodeString converted = NarrowText::ToUnicode(source);
    if (converted != configuration->PosSource()) {
        auto next = std::make_shared<ChannelRecord>(*configuration);
        next->SetPosSource(std::move(converted));
        Store(std::move(next));
    }
}

void PosChannelImpl::SetEnabled(bool enabled)
{
    FetchEarly(configuration.get());
    FetchEarly(identifier);  // beside the count of the shared part, which the new version takes
    FetchEarly(place.get());
    if (enabled != configuration->Enabled()) {
        auto next = std::make_shared<ChannelRecord>(*configuration);
        next->SetEnabled(enabled);
        Store(std::move(next));
    }
}

void PosChannelImpl::SetPosKind(const std::string& posKindName)
{
    FetchEarly(configuration.get());
    FetchEarly(identifier);  // beside the count of the shared part, which the new version takes
    FetchEarly(place.get());
    icu::UnicodeString code = NarrowText::ToUnicode(PosKindTable::EngineCode(posKindName));
    if (code != configuration->PosKind()) {
        auto next = std::make_shared<ChannelRecord>(*configuration);
        next->SetPosKind(std::move(code));
        Store(std::move(next));
    }
}

void PosChannelImpl::Subscribe(VidarraCamera* camera)
{
    // Separate steps: an engine call in between sees the camera in one list only.
    cameraManipulator.AddCamera(camera);
    monitorManipulator.AddCamera(camera);
}

void PosChannelImpl::Unsubscribe(VidarraCamera* camera)
{
    cameraManipulator.RemoveCamera(camera);
    monitorManipulator.RemoveCamera(camera);
}

void PosChannelImpl::Store(std::shared_ptr<ChannelRecord> next)
{
    // The whole record, not only the changed field.
    std::shared_ptr<const ChannelRecord> record = std::move(next);
    storage.SetChannel(place, record);
    configuration = std::move(record);
}
