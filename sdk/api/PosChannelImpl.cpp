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
      configuration(record),
      name(std::move(channelName)),
      cameraManipulator(cameraOutput),
      monitorManipulator(monitorOutput)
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

void PosChannelImpl::Store()
{
    // The whole record, not only the changed field.
    storage.SetChannel(configuration.identifier, configuration);
}
