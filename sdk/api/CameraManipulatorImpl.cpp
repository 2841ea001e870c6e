#include "CameraManipulatorImpl.h"

#include "EngineTime.h"
#include "Utf8Text.h"

#include <string>

void CameraManipulatorImpl::SendCode(std::int32_t code)
{
    cameras.ForEach([code](VidarraCamera& camera) { camera.OnPosCode(code); });
}

void CameraManipulatorImpl::SendText(std::int64_t time, const icu::UnicodeString& text)
{
    // Converted before the lock is taken, so a long text does not hold up
    // subscriptions.
    std::string utf8;
    if (!Utf8Text::Convert(text, utf8)) {
        return;
    }
    const std::int64_t hostTime = EngineTimeForHost(time);
    cameras.ForEach([hostTime, &utf8](VidarraCamera& camera) { camera.OnPosText(hostTime, utf8); });
}

void CameraManipulatorImpl::Reset()
{
    cameras.ForEach([](VidarraCamera& camera) { camera.OnPosReset(); });
}
