// A host camera of the C face: the VidarraCamera the channel outputs call,
// passing each call on to the host's table of C functions.
#ifndef CASHVIGIL_SDK_C_CAMERA_H
#define CASHVIGIL_SDK_C_CAMERA_H

#include "cashvigil_sdk.h"
#include "cashvigil_sdk_c.h"

#include <cstdint>
#include <string>

// Made and owned by CApplication for one subscription; called on the engine's
// threads. A function that throws (a C++ host's) is caught here and logged:
// it never unwinds through the library.
class CCamera final : public VidarraCamera {
public:
    // Every entry of `callbacks` is set (checked by the caller); the table is copied.
    CCamera(const cashvigil_camera_callbacks& callbacks, void* user);
    ~CCamera() = default;
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    bool HostOperation0() override { return false; }
    bool OnPosText(std::int64_t time, const std::string& utf8Text) override;
    bool OnPosReset() override;
    bool HostOperation3() override { return false; }
    bool OnPosCode(std::int32_t code) override;
    bool OnMonitorTrigger() override;
    bool OnMonitorTime(std::int64_t time) override;

    // True when every entry of the table is set.
    static bool Complete(const cashvigil_camera_callbacks& callbacks);

private:
    const cashvigil_camera_callbacks m_callbacks;
    void* const m_user;
};

#endif  // CASHVIGIL_SDK_C_CAMERA_H
