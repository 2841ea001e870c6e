// The four functions the host calls by name.
#include "cashvigil_sdk.h"

#include "PosApplicationImpl.h"
#include "PosChannelImpl.h"
#include "ProcessTermination.h"

#include <stdexcept>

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

namespace {

// Both arguments are objects the host must pass; a null one is refused at
// the call instead of failing later on an engine thread.
PosChannelImpl& Checked(VidarraCamera* camera, PosChannel* channel)
{
    if (camera == nullptr) {
        throw std::invalid_argument("Null camera.");
    }
    if (channel == nullptr) {
        throw std::invalid_argument("Null channel.");
    }
    // Every channel the host holds is one this library made.
    return *static_cast<PosChannelImpl*>(channel);
}

}  // namespace

void SubscribeVidarraCamera(VidarraCamera* camera, PosChannel* channel)
{
    Checked(camera, channel).Subscribe(camera);
}

void UnSubscribeVidarraCamera(VidarraCamera* camera, PosChannel* channel)
{
    Checked(camera, channel).Unsubscribe(camera);
}
