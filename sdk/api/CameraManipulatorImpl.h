// The engine's text output of one POS channel, relayed to the host cameras
// subscribed to the channel.
#ifndef CASHVIGIL_SDK_CAMERA_MANIPULATOR_IMPL_H
#define CASHVIGIL_SDK_CAMERA_MANIPULATOR_IMPL_H

#include "CameraList.h"
#include "orvane_sdk.h"

#include <cstdint>

// The engine finds it in the channel's record and calls it from its own
// threads; the host's thread subscribes cameras. Owned by the application
// object, which frees it only after the engine has been shut down.
class CameraManipulatorImpl final : public Orvane::CameraManipulator {
public:
    CameraManipulatorImpl() = default;
    ~CameraManipulatorImpl() = default;  // touches no camera
    CameraManipulatorImpl(const CameraManipulatorImpl&) = delete;
    CameraManipulatorImpl& operator=(const CameraManipulatorImpl&) = delete;

    void AddCamera(VidarraCamera* camera) { cameras.Add(camera); }
    void RemoveCamera(VidarraCamera* camera) { cameras.Remove(camera); }

    // OnPosCode(code) on every camera.
    void SendCode(std::int32_t code) override;
    // OnPosText(time x 1000, text in UTF-8 up to its first U+0000) on every
    // camera; nothing at all when the text does not convert (an unpaired
    // surrogate, a bogus string).
    void SendText(std::int64_t time, const icu::UnicodeString& text) override;
    // OnPosReset on every camera.
    void Reset() override;

private:
    CameraList cameras;
};

#endif  // CASHVIGIL_SDK_CAMERA_MANIPULATOR_IMPL_H
