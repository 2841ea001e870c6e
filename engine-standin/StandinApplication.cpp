#include "StandinApplication.h"

#include <cstdlib>

namespace {

// With ORVANE_STANDIN_NOT_CONNECTED set (not empty), the questions a host
// asks through the system fail as a real engine's do when it has lost its
// connection: for tests of how that exception travels back to the host.
void ThrowWhenNotConnected()
{
    const char* const notConnected = std::getenv("ORVANE_STANDIN_NOT_CONNECTED");
    if (notConnected != nullptr && *notConnected != '\0') {
        throw Orvane::NotConnectedException();
    }
}

}  // namespace

StandinApplication::StandinApplication(Orvane::DelegatedApplicationConfigurer& configurer)
    : m_configurer(configurer), m_replay(*this, configurer)
{
}

void StandinApplication::UpdateChannel(const icu::UnicodeString& identifier)
{
    Orvane::CameraManipulator* camera = nullptr;
    try {
        const Orvane::ChannelConfiguration record = m_configurer.GetChannelConfiguration(identifier);
        camera = record.cameraManipulator;
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_channels[identifier] = record;
    } catch (const Orvane::UnknownIdentifierException&) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_channels.erase(identifier);
    }
    // A channel whose settings changed starts again from a clean view.
    if (camera != nullptr) {
        camera->Reset();
    }
    m_replay.ChannelUpdated(identifier);
}

void StandinApplication::UpdateLog(const icu::UnicodeString& identifier)
{
    m_replay.TraceLogUpdate(identifier);
    try {
        const Orvane::LogConfiguration record = m_configurer.GetLogConfiguration(identifier);
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_logs[identifier] = record;
    } catch (const Orvane::UnknownIdentifierException&) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_logs.erase(identifier);
    }
}

void StandinApplication::UpdateUi(const icu::UnicodeString& identifier)
{
    m_replay.TraceUiUpdate(identifier);
    const Orvane::UiConfiguration record = m_configurer.GetUiConfiguration(identifier);
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_ui = record;
}

bool StandinApplication::IsDbConnected(const icu::UnicodeString& logIdentifier)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_logs.find(logIdentifier);
    return found != m_logs.end() && !found->second.dbServer.isEmpty();
}

void StandinApplication::SetUiValues(const std::int32_t first, const std::int32_t second)
{
    ThrowWhenNotConnected();
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_uiValues[0] = first;
    m_uiValues[1] = second;
}

std::int32_t StandinApplication::GetState()
{
    ThrowWhenNotConnected();
    const std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<std::int32_t>(m_channels.size());
}

bool StandinApplication::SendText(const icu::UnicodeString& channel, const std::int64_t time,
                                  const icu::UnicodeString& text)
{
    Orvane::CameraManipulator* const camera = CameraOf(channel);
    if (camera == nullptr) {
        return false;
    }
    camera->SendText(time, text);
    return true;
}

bool StandinApplication::SendCode(const icu::UnicodeString& channel, const std::int32_t code)
{
    Orvane::CameraManipulator* const camera = CameraOf(channel);
    if (camera == nullptr) {
        return false;
    }
    camera->SendCode(code);
    return true;
}

bool StandinApplication::Reset(const icu::UnicodeString& channel)
{
    Orvane::CameraManipulator* const camera = CameraOf(channel);
    if (camera == nullptr) {
        return false;
    }
    camera->Reset();
    return true;
}

bool StandinApplication::Trigger(const icu::UnicodeString& channel)
{
    Orvane::MonitorManipulator* const monitor = MonitorOf(channel);
    if (monitor == nullptr) {
        return false;
    }
    monitor->Trigger();
    return true;
}

bool StandinApplication::SendTime(const icu::UnicodeString& channel, const std::int64_t time)
{
    Orvane::MonitorManipulator* const monitor = MonitorOf(channel);
    if (monitor == nullptr) {
        return false;
    }
    monitor->SendTime(time);
    return true;
}

Orvane::CameraManipulator* StandinApplication::CameraOf(const icu::UnicodeString& channel) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_channels.find(channel);
    return found == m_channels.end() ? nullptr : found->second.cameraManipulator;
}

Orvane::MonitorManipulator* StandinApplication::MonitorOf(const icu::UnicodeString& channel) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    for (const Orvane::UiChannelEntry& entry : m_ui.channels) {
        if (entry.identifier == channel) {
            return entry.monitorManipulator;
        }
    }
    return nullptr;
}
