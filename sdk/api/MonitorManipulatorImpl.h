// The engine's monitor output of one POS channel, relayed to the host cameras
// subscribed to the channel.
#ifndef CASHVIGIL_SDK_MONITOR_MANIPULATOR_IMPL_H
#define CASHVIGIL_SDK_MONITOR_MANIPULATOR_IMPL_H

#include "CameraList.h"
#include "orvane_sdk.h"

#include <cstdint>

// The engine finds it in the channel's entry of the display record and calls
// it from its own threads. Owned by the application object. When its channel
// is removed it is taken out of service (camera list emptied) but kept until
// the engine has been shut down, because the engine may still hold the
// display record that names it.
class MonitorManipulatorImpl final : public Orvane::MonitorManipulator {
public:
    MonitorManipulatorImpl() = default;
    ~MonitorManipulatorImpl() = default;  // touches no camera
    MonitorManipulatorImpl(const MonitorManipulatorImpl&) = delete;
    MonitorManipulatorImpl& operator=(const MonitorManipulatorImpl&) = delete;

    void AddCamera(VidarraCamera* camera) { cameras.Add(camera); }
    void RemoveCamera(VidarraCamera* camera) { cameras.Remove(camera); }
    // After this, engine calls reach no camera.
    void TakeOutOfService() { cameras.Clear(); }

    // OnMonitorTrigger on every camera.
    void Trigger() override;
    // OnMonitorTime(time x 1000, wrapping) on every camera.
    void SendTime(std::int64_t time) override;

private:
    CameraList cameras;
};

#endif  // CASHVIGIL_SDK_MONITOR_MANIPULATOR_IMPL_H
