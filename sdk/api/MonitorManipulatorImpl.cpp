#include "MonitorManipulatorImpl.h"

#include "EngineTime.h"

void MonitorManipulatorImpl::Trigger()
{
    cameras.ForEach([](VidarraCamera& camera) { camera.OnMonitorTrigger(); });
}

void MonitorManipulatorImpl::SendTime(std::int64_t time)
{
    const std::int64_t hostTime = EngineTimeForHost(time);
    cameras.ForEach([hostTime](VidarraCamera& camera) { camera.OnMonitorTime(hostTime); });
}
