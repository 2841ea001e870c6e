// Test helper: a host camera that records every call into a journal (as
// RecordingCamera does), then throws std::runtime_error from one operation.
#ifndef CASHVIGIL_SDK_THROWING_CAMERA_H
#define CASHVIGIL_SDK_THROWING_CAMERA_H

#include "RecordingCamera.h"
#include "cashvigil_sdk.h"

#include <stdexcept>
#include <string>

class ThrowingCamera final : public VidarraCamera {
public:
    // The operations the library calls on a camera; with Notify (the
    // listener's) the camera throws from none of them.
    enum class Call { OnPosReset, OnPosText, OnPosCode, OnMonitorTrigger, OnMonitorTime, Notify };

    ThrowingCamera(CallJournal& journal, std::string name, Call throwsFrom)
        : m_recorder(journal, std::move(name)), m_throwsFrom(throwsFrom)
    {
    }

    bool HostOperation0() override { return m_recorder.HostOperation0(); }
    bool OnPosText(std::int64_t time, const std::string& utf8Text) override
    {
        m_recorder.OnPosText(time, utf8Text);
        return ThrowIf(Call::OnPosText);
    }
    bool OnPosReset() override
    {
        m_recorder.OnPosReset();
        return ThrowIf(Call::OnPosReset);
    }
    bool HostOperation3() override { return m_recorder.HostOperation3(); }
    bool OnPosCode(std::int32_t code) override
    {
        m_recorder.OnPosCode(code);
        return ThrowIf(Call::OnPosCode);
    }
    bool OnMonitorTrigger() override
    {
        m_recorder.OnMonitorTrigger();
        return ThrowIf(Call::OnMonitorTrigger);
    }
    bool OnMonitorTime(std::int64_t time) override
    {
        m_recorder.OnMonitorTime(time);
        return ThrowIf(Call::OnMonitorTime);
    }

private:
    bool ThrowIf(Call call) const
    {
        if (call == m_throwsFrom) {
            throw std::runtime_error("the host's camera failed");
        }
        return true;
    }

    RecordingCamera m_recorder;
    const Call m_throwsFrom;
};

#endif  // CASHVIGIL_SDK_THROWING_CAMERA_H
