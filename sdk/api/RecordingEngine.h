// Test helper: the engine library as the application tests need it. It
// defines Orvane::CreateApplication and Orvane::ShutdownApplication (link it
// in place of liborvane_sdk), reads back every record it is told about,
// remembers every manipulator it has seen and can drive them, and runs a
// test's hooks: inside CreateApplication and ShutdownApplication, and first
// in each of the engine's operations (to make it slow or make it throw).
#ifndef CASHVIGIL_SDK_RECORDING_ENGINE_H
#define CASHVIGIL_SDK_RECORDING_ENGINE_H

#include "orvane_sdk.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class RecordingEngine final : public Orvane::Application {
public:
    explicit RecordingEngine(Orvane::DelegatedApplicationConfigurer& configurer);
    ~RecordingEngine() override;

    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    // The engine made by the latest CreateApplication that is not shut down.
    static RecordingEngine* Latest();
    // Runs inside ShutdownApplication, before the engine goes.
    static void SetShutdownHook(std::function<void(RecordingEngine&)> hook);
    // How many engines ShutdownApplication has ended in this process.
    static int ShutdownCount();
    // Runs inside CreateApplication before the engine is made; may throw.
    static void SetCreateHook(std::function<void()> hook);

    enum class Operation { UpdateChannel, UpdateLog, UpdateUi, IsDbConnected, SetUiValues, GetState };
    // Runs first in every operation of the engine, on the caller's thread and
    // without the engine's lock: may wait, read records or throw.
    void SetFault(std::function<void(Operation)> fault);

    void UpdateChannel(const icu::UnicodeString& identifier) override;
    void UpdateLog(const icu::UnicodeString& identifier) override;
    void UpdateUi(const icu::UnicodeString& identifier) override;
    bool IsDbConnected(const icu::UnicodeString& logIdentifier) override;
    void SetUiValues(std::int32_t first, std::int32_t second) override;
    std::int32_t GetState() override;

    void SetAnswer(bool connected);
    void SetState(std::int32_t state);

    // Update calls in order, as "L:id", "C:id", "U:id" (UTF-8); cleared by Take.
    std::vector<std::string> TakeUpdates();
    std::vector<std::string> UiValueCalls() const;  // "first,second"
    // The records as last read (a channel that was gone reads as absent).
    bool HasChannel(const std::string& identifier) const;
    Orvane::ChannelConfiguration Channel(const std::string& identifier) const;
    Orvane::LogConfiguration Log() const;
    Orvane::UiConfiguration Ui() const;

    // Every manipulator found in any record read, driven as the engine would.
    void SendCodeToEveryCameraManipulator(std::int32_t code);
    void TriggerEveryMonitorManipulator();

    Orvane::DelegatedApplicationConfigurer& Configurer() { return m_configurer; }

private:
    void Fault(Operation operation);

    Orvane::DelegatedApplicationConfigurer& m_configurer;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_updates;
    std::vector<std::string> m_uiValueCalls;
    std::map<std::string, Orvane::ChannelConfiguration> m_channels;
    Orvane::LogConfiguration m_log;
    Orvane::UiConfiguration m_ui;
    std::set<Orvane::CameraManipulator*> m_cameraManipulators;
    std::set<Orvane::MonitorManipulator*> m_monitorManipulators;
    std::function<void(Operation)> m_fault;
    bool m_answer = true;
    std::int32_t m_state = 0;
};

#endif  // CASHVIGIL_SDK_RECORDING_ENGINE_H
