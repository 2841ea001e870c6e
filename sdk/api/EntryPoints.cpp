// The four functions the host calls by name.
#include "cashvigil_sdk.h"

#include "CameraManipulatorImpl.h"
#include "MonitorManipulatorImpl.h"
#include "PosApplicationImpl.h"
#include "PosChannelImpl.h"
#include "ProcessTermination.h"

PosApplication* CreatePosApplication(short /*reserved*/)
{
    // Ownership passes to the host, which deletes it through PosApplication.
    return new PosApplicationImpl();
}

void ShutdownPosApplication(PosApplication* /*application*/)
{
    // The host asks for its process to end now: nothing of the application,
    // the engine or the host's exit handlers runs.
    sdkplatform::TerminateCurrentProcess(0);
}

void SubscribeVidarraCamera(VidarraCamera* camera, PosChannel* channel)
{
    // Every channel the host holds is one this library made.
    const PosChannelImpl* const impl = static_cast<PosChannelImpl*>(channel);
    auto* const cameraManipulator = static_cast<CameraManipulatorImpl*>(impl->Configuration().cameraManipulator);
    if (cameraManipulator == nullptr) {
        return;
    }
    cameraManipulator->AddCamera(camera);
    // Separate steps: an engine call in between sees the camera in one list only.
    if (MonitorManipulatorImpl* const monitor = impl->Application()->MonitorManipulatorOf(impl)) {
        monitor->AddCamera(camera);
    }
}

void UnSubscribeVidarraCamera(VidarraCamera* camera, PosChannel* channel)
{
    const PosChannelImpl* const impl = static_cast<PosChannelImpl*>(channel);
    auto* const cameraManipulator = static_cast<CameraManipulatorImpl*>(impl->Configuration().cameraManipulator);
    if (cameraManipulator == nullptr) {
        return;
    }
    cameraManipulator->RemoveCamera(camera);
    if (MonitorManipulatorImpl* const monitor = impl->Application()->MonitorManipulatorOf(impl)) {
        monitor->RemoveCamera(camera);
    }
}
