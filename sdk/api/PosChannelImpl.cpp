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
      configuration(std::make_shared<const ChannelRecord>(record)),
      name(std::move(channelName)),
      cameraManipulator(cameraOutput),
      monitorManipulator(monitorOutput)
{
}

void PosChannelImpl::SetPosSource(const std::string& source)
{
    icu::UnicodeString converted = NarrowText::ToUnicode(source);
    if (converted != configuration->PosSource()) {
        auto next = std::make_shared<ChannelRecord>(*configuration);
        next->SetPosSource(std::move(converted));
        Store(std::move(next));
    }
}

void PosChannelImpl::SetEnabled(bool enabled)
{
    if (enabled != configuration->Enabled()) {
        auto next = std::make_shared<ChannelRecord>(*configuration);
        next->SetEnabled(enabled);
        Store(std::move(next));
    }
}

void PosChannelImpl::SetPosKind(const std::string& posKindName)
{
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
