// The stand-in engine's demo job: replays a text file of POS lines to a
// channel's outputs, so that a host sees the whole road of a change.
#ifndef ORVANE_STANDIN_REPLAY_JOB_H
#define ORVANE_STANDIN_REPLAY_JOB_H

#include "orvane_sdk.h"

#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class StandinApplication;

// When a channel's record arrives enabled with a posSource that names a
// readable text file, a thread of the job sends the file's lines, one every
// ORVANE_STANDIN_REPLAY_MS milliseconds (default 200), to the channel's camera
// manipulator with SendText (engine time in seconds, one more per line). On a
// line that names one of the channel's cancel events it also triggers the
// channel's monitor manipulator (from the display record's entry), sends it
// the line's time and reports the line number to the host's listeners.
//
// A record that arrives disabled, with another source, or not at all any
// more stops the channel's replay; the same source again leaves a running or
// finished replay alone. With ORVANE_STANDIN_TRACE set, the job prints what
// the engine read and did, one line each, to standard output.
class ReplayJob {
public:
    ReplayJob(StandinApplication& engine, Orvane::DelegatedApplicationConfigurer& configurer);
    // Stops every replay and waits for its thread.
    ~ReplayJob();

    ReplayJob(const ReplayJob&) = delete;
    ReplayJob& operator=(const ReplayJob&) = delete;

    // The engine was told the channel record changed (notifier's worker).
    // Reads the record through the configurer and starts or stops a replay.
    void ChannelUpdated(const icu::UnicodeString& identifier);
    // With tracing on, print the log or display record the engine is told
    // about (so the batch's order shows: logs, channels, displays).
    void TraceLogUpdate(const icu::UnicodeString& identifier) const;
    void TraceUiUpdate(const icu::UnicodeString& identifier) const;

private:
    struct Stop {
        std::mutex mutex;
        std::condition_variable signal;
        bool requested = false;
    };
    struct Replay {
        std::string source;
        std::shared_ptr<Stop> stop;
        std::thread thread;
    };

    void Run(const icu::UnicodeString& channel, const std::vector<std::string>& lines,
             const std::list<icu::UnicodeString>& cancelEvents, Stop& stop);
    static void End(Replay& replay);

    StandinApplication& m_engine;
    Orvane::DelegatedApplicationConfigurer& m_configurer;
    const bool m_trace;
    std::mutex m_mutex;
    std::map<icu::UnicodeString, Replay> m_replays;  // by channel identifier
};

#endif  // ORVANE_STANDIN_REPLAY_JOB_H
