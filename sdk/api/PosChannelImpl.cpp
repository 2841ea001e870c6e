#include "PosChannelImpl.h"

#include "CameraManipulatorImpl.h"
#include "ConfigurationStorage.h"
#include "MonitorManipulatorImpl.h"
#include "NarrowText.h"
#include "PosKindTable.h"

#include <utility>

PosChannelImpl::PosChannelImpl(ConfigurationStorage& ownerStorage, const Orvane::ChannelConfiguration& record,
                               std::string channelName, CameraManipulatorImpl& cameraOutput,
                               MonitorManipulatorImpl& monitorOutput)
    : storage(ownerStorage),
      configuration(std::make_shared<const Orvane::ChannelConfiguration>(record)),
      name(std::move(channelName)),
      cameraManipulator(cameraOutput),
      monitorManipulator(monitorOutput)
{
}

void PosChannelImpl::SetPosSource(const std::string& source)
{
    icu::UnicodeString converted = NarrowText::ToUnicode(source);
    if (converted != configuration->posSource) {
        auto next = std::make_shared<Orvane::ChannelConfiguration>(*configuration);
        next->posSource = std::move(converted);
        Store(std::move(next));
    }
}

void PosChannelImpl::SetEnabled(bool enabled)
{
    if (enabled != configuration->enabled) {
        auto next = std::make_shared<Orvane::ChannelConfiguration>(*configuration);
        next->enabled = enabled;
        Store(std::move(next));
    }
}

void PosChannelImpl::SetPosKind(const std::string& posKindName)
{
    icu::UnicodeString code = NarrowText::ToUnicode(PosKindTable::EngineCode(posKindName));
    if (code != configuration->posKind) {
        auto next = std::make_shared<Orvane::ChannelConfiguration>(*configuration);
        next->posKind = std::move(code);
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

void PosChannelImpl::Store(std::shared_ptr<Orvane::ChannelConfiguration> next)
{
    // The whole record, not only the changed field.
    std::shared_ptr<const Orvane::ChannelConfiguration> record = std::move(next);
    storage.SetChannel(record->identifier, record);
    configuration = std::move(record);
}
