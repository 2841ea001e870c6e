#include "RecordingEngine.h"

#include <atomic>
#include <memory>
#include <utility>

namespace {

std::string Utf8(const icu::UnicodeString& text)
{
    std::string utf8;
    return text.toUTF8String(utf8);
}

std::mutex g_registryMutex;
RecordingEngine* g_latest = nullptr;
std::function<void(RecordingEngine&)> g_shutdownHook;
std::function<void()> g_createHook;
std::atomic<int> g_shutdowns{0};

}  // namespace

RecordingEngine::RecordingEngine(Orvane::DelegatedApplicationConfigurer& configurer) : m_configurer(configurer) {}

RecordingEngine::~RecordingEngine() = default;

RecordingEngine* RecordingEngine::Latest()
{
    const std::lock_guard<std::mutex> guard(g_registryMutex);
    return g_latest;
}

void RecordingEngine::SetShutdownHook(std::function<void(RecordingEngine&)> hook)
{
    const std::lock_guard<std::mutex> guard(g_registryMutex);
    g_shutdownHook = std::move(hook);
}

int RecordingEngine::ShutdownCount()
{
    return g_shutdowns.load();
}

void RecordingEngine::SetCreateHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> guard(g_registryMutex);
    g_createHook = std::move(hook);
}

void RecordingEngine::SetFault(std::function<void(Operation)> fault)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_fault = std::move(fault);
}

void RecordingEngine::Fault(const Operation operation)
{
    std::function<void(Operation)> fault;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        fault = m_fault;
    }
    if (fault) {
        fault(operation);
    }
}

void RecordingEngine::UpdateChannel(const icu::UnicodeString& identifier)
{
    Fault(Operation::UpdateChannel);
    const std::string key = Utf8(identifier);
    try {
        const Orvane::ChannelConfiguration record = m_configurer.GetChannelConfiguration(identifier);
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_updates.push_back("C:" + key);
        m_channels[key] = record;
        m_cameraManipulators.insert(record.cameraManipulator);
    } catch (const Orvane::UnknownIdentifierException&) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_updates.push_back("C:" + key);
        m_channels.erase(key);
    }
}

void RecordingEngine::UpdateLog(const icu::UnicodeString& identifier)
{
    Fault(Operation::UpdateLog);
    const Orvane::LogConfiguration record = m_configurer.GetLogConfiguration(identifier);
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_updates.push_back("L:" + Utf8(identifier));
    m_log = record;
}

void RecordingEngine::UpdateUi(const icu::UnicodeString& identifier)
{
    Fault(Operation::UpdateUi);
    const Orvane::UiConfiguration record = m_configurer.GetUiConfiguration(identifier);
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_updates.push_back("U:" + Utf8(identifier));
    m_ui = record;
    for (const Orvane::UiChannelEntry& entry : record.channels) {
        m_monitorManipulators.insert(entry.monitorManipulator);
    }
}

bool RecordingEngine::IsDbConnected(const icu::UnicodeString& /*logIdentifier*/)
{
    Fault(Operation::IsDbConnected);
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_answer;
}

void RecordingEngine::SetUiValues(std::int32_t first, std::int32_t second)
{
    Fault(Operation::SetUiValues);
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_uiValueCalls.push_back(std::to_string(first) + "," + std::to_string(second));
}

std::int32_t RecordingEngine::GetState()
{
    Fault(Operation::GetState);
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_state;
}

void RecordingEngine::SetAnswer(bool connected)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_answer = connected;
}

void RecordingEngine::SetState(std::int32_t state)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_state = state;
}

std::vector<std::string> RecordingEngine::TakeUpdates()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return std::exchange(m_updates, {});
}

std::vector<std::string> RecordingEngine::UiValueCalls() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_uiValueCalls;
}

bool RecordingEngine::HasChannel(const std::string& identifier) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_channels.count(identifier) != 0;
}

Orvane::ChannelConfiguration RecordingEngine::Channel(const std::string& identifier) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_channels.at(identifier);
}

Orvane::LogConfiguration RecordingEngine::Log() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_log;
}

Orvane::UiConfiguration RecordingEngine::Ui() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_ui;
}

void RecordingEngine::SendCodeToEveryCameraManipulator(std::int32_t code)
{
    std::set<Orvane::CameraManipulator*> manipulators;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        manipulators = m_cameraManipulators;
    }
    for (Orvane::CameraManipulator* manipulator : manipulators) {
        manipulator->SendCode(code);
    }
}

void RecordingEngine::TriggerEveryMonitorManipulator()
{
    std::set<Orvane::MonitorManipulator*> manipulators;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        manipulators = m_monitorManipulators;
    }
    for (Orvane::MonitorManipulator* manipulator : manipulators) {
        manipulator->Trigger();
    }
}

namespace Orvane {

Application* CreateApplication(DelegatedApplicationConfigurer* configurer)
{
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> guard(g_registryMutex);
        hook = g_createHook;
    }
    if (hook) {
        hook();
    }
    auto engine = std::make_unique<RecordingEngine>(*configurer);
    const std::lock_guard<std::mutex> guard(g_registryMutex);
    g_latest = engine.get();
    return engine.release();
}

void ShutdownApplication(Application* application)
{
    const std::unique_ptr<RecordingEngine> engine(static_cast<RecordingEngine*>(application));
    std::function<void(RecordingEngine&)> hook;
    {
        const std::lock_guard<std::mutex> guard(g_registryMutex);
        hook = g_shutdownHook;
        if (g_latest == engine.get()) {
            g_latest = nullptr;
        }
        ++g_shutdowns;
    }
    if (hook) {
        hook(*engine);  // may throw, as a failing engine would
    }
}

}  // namespace Orvane
