// The stand-in engine application: reads back the records it is told about,
// answers the two questions, and drives the manipulators found in the records.
#ifndef ORVANE_STANDIN_APPLICATION_H
#define ORVANE_STANDIN_APPLICATION_H

#include "ReplayJob.h"
#include "orvane_sdk.h"

#include <cstdint>
#include <map>
#include <mutex>

// Thread-safe: updates arrive on the notifier's worker, questions and drive
// calls on any thread. Manipulators are called without the stand-in's lock.
//
// Jobs that play a channel's output (a replay of a text file, say) run on
// threads of their own, owned and joined by this object, and use the drive
// operations below; UpdateChannel, which sees every new channel record, is
// where such a job is started or restarted.
class StandinApplication final : public Orvane::Application {
public:
    explicit StandinApplication(Orvane::DelegatedApplicationConfigurer& configurer);

    // Read the record back; a record that is gone is forgotten.
    void UpdateChannel(const icu::UnicodeString& identifier) override;
    void UpdateLog(const icu::UnicodeString& identifier) override;
    void UpdateUi(const icu::UnicodeString& identifier) override;
    // True once the log record read under that identifier names a database server.
    bool IsDbConnected(const icu::UnicodeString& logIdentifier) override;
    void SetUiValues(std::int32_t first, std::int32_t second) override;
    // The number of channel records read and still held.
    std::int32_t GetState() override;

    // Drive the outputs of a channel the stand-in knows; false when it has no
    // such manipulator. Jobs (for example a replay of a text file) use these.
    bool SendText(const icu::UnicodeString& channel, std::int64_t time, const icu::UnicodeString& text);
    bool SendCode(const icu::UnicodeString& channel, std::int32_t code);
    bool Reset(const icu::UnicodeString& channel);
    bool Trigger(const icu::UnicodeString& channel);
    bool SendTime(const icu::UnicodeString& channel, std::int64_t time);

private:
    Orvane::CameraManipulator* CameraOf(const icu::UnicodeString& channel) const;
    Orvane::MonitorManipulator* MonitorOf(const icu::UnicodeString& channel) const;

    Orvane::DelegatedApplicationConfigurer& m_configurer;
    mutable std::mutex m_mutex;
    std::map<icu::UnicodeString, Orvane::ChannelConfiguration> m_channels;
    std::map<icu::UnicodeString, Orvane::LogConfiguration> m_logs;
    Orvane::UiConfiguration m_ui;
    std::int32_t m_uiValues[2] = {0, 0};
    // Last, so it stops its threads while everything they use still exists.
    ReplayJob m_replay;
};

#endif  // ORVANE_STANDIN_APPLICATION_H
