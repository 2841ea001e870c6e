#include "ReplayJob.h"

#include "StandinApplication.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

std::string Utf8(const icu::UnicodeString& text)
{
    std::string utf8;
    return text.toUTF8String(utf8);
}

std::chrono::milliseconds LineInterval()
{
    const char* const configured = std::getenv("ORVANE_STANDIN_REPLAY_MS");
    if (configured != nullptr && *configured != '\0') {
        return std::chrono::milliseconds(std::strtol(configured, nullptr, 10));
    }
    return std::chrono::milliseconds(200);
}

// One trace line, written at once so that lines of several threads do not mix.
void Trace(const std::string& text)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    const std::string line = std::string(stamp) + "  [engine] " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    // The path is UTF-8 (from the record's text): opened as such also on
    // Windows, where a narrow path would be read in the ANSI code page.
    std::ifstream file(std::filesystem::u8path(path));
    if (!file) {
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return true;
}

}  // namespace

ReplayJob::ReplayJob(StandinApplication& engine, Orvane::DelegatedApplicationConfigurer& configurer)
    : m_engine(engine), m_configurer(configurer), m_trace(std::getenv("ORVANE_STANDIN_TRACE") != nullptr)
{
}

ReplayJob::~ReplayJob()
{
    std::map<icu::UnicodeString, Replay> replays;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        replays.swap(m_replays);
    }
    for (auto& entry : replays) {
        End(entry.second);
    }
}

void ReplayJob::ChannelUpdated(const icu::UnicodeString& identifier)
{
    Orvane::ChannelConfiguration record;
    bool held = true;
    try {
        record = m_configurer.GetChannelConfiguration(identifier);
    } catch (const Orvane::UnknownIdentifierException&) {
        held = false;
    }
    const std::string source = held && record.enabled ? Utf8(record.posSource) : std::string();
    if (m_trace) {
        Trace(held ? "read channel \"" + Utf8(identifier) + "\": posKind " + Utf8(record.posKind) + ", " +
                         (record.enabled ? "enabled" : "disabled") + ", posSource \"" + Utf8(record.posSource) + "\""
                   : "channel \"" + Utf8(identifier) + "\" is gone");
    }

    Replay previous;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_replays.find(identifier);
        if (found != m_replays.end()) {
            if (!source.empty() && found->second.source == source) {
                return;  // already replaying (or replayed) this source
            }
            previous = std::move(found->second);
            m_replays.erase(found);
        }
    }
    End(previous);

    std::vector<std::string> lines;
    if (source.empty() || !ReadLines(source, lines)) {
        return;
    }
    if (m_trace) {
        Trace("replaying " + std::to_string(lines.size()) + " lines of " + source + " to channel \"" +
              Utf8(identifier) + "\"");
    }
    Replay replay;
    replay.source = source;
    replay.stop = std::make_shared<Stop>();
    std::shared_ptr<Stop> stop = replay.stop;
    replay.thread = std::thread([this, identifier, lines = std::move(lines), cancelEvents = record.cancelEvents, stop] {
        Run(identifier, lines, cancelEvents, *stop);
    });
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_replays[identifier] = std::move(replay);
}

void ReplayJob::TraceLogUpdate(const icu::UnicodeString& identifier) const
{
    if (!m_trace) {
        return;
    }
    try {
        const Orvane::LogConfiguration log = m_configurer.GetLogConfiguration(identifier);
        Trace("read log \"" + Utf8(identifier) + "\": database " + Utf8(log.dbServer) + ":" +
              std::to_string(log.dbPort) + "/" + Utf8(log.dbName) + ", option " + std::to_string(log.logOption));
    } catch (const Orvane::UnknownIdentifierException&) {
        Trace("log \"" + Utf8(identifier) + "\" is gone");
    }
}

void ReplayJob::TraceUiUpdate(const icu::UnicodeString& identifier) const
{
    if (!m_trace) {
        return;
    }
    try {
        const Orvane::UiConfiguration ui = m_configurer.GetUiConfiguration(identifier);
        std::string channels;
        for (const Orvane::UiChannelEntry& entry : ui.channels) {
            channels += (channels.empty() ? "\"" : ", \"") + Utf8(entry.identifier) + "\"";
        }
        Trace("read display \"" + Utf8(identifier) + "\": " + (ui.visible ? "visible" : "hidden") + ", channels " +
              (channels.empty() ? "none" : channels));
    } catch (const Orvane::UnknownIdentifierException&) {
        Trace("display \"" + Utf8(identifier) + "\" is gone");
    }
}

void ReplayJob::Run(const icu::UnicodeString& channel, const std::vector<std::string>& lines,
                    const std::list<icu::UnicodeString>& cancelEvents, Stop& stop)
{
    const std::chrono::milliseconds interval = LineInterval();
    const std::int64_t start = static_cast<std::int64_t>(std::time(nullptr));
    for (std::size_t index = 0; index < lines.size(); ++index) {
        {
            std::unique_lock<std::mutex> lock(stop.mutex);
            if (stop.signal.wait_for(lock, interval, [&stop] { return stop.requested; })) {
                return;
            }
        }
        const std::int64_t time = start + static_cast<std::int64_t>(index);
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(lines[index]);
        m_engine.SendText(channel, time, text);
        for (const icu::UnicodeString& event : cancelEvents) {
            if (text.indexOf(event) >= 0) {
                const auto lineNumber = static_cast<std::int32_t>(index + 1);
                if (m_trace) {
                    Trace(Utf8(event) + " on line " + std::to_string(lineNumber) + " of channel \"" + Utf8(channel) +
                          "\": monitor trigger, report " + std::to_string(lineNumber));
                }
                m_engine.Trigger(channel);
                m_engine.SendTime(channel, time);
                m_configurer.Report(lineNumber);
                break;
            }
        }
    }
    if (m_trace) {
        Trace("replay of channel \"" + Utf8(channel) + "\" done");
    }
}

void ReplayJob::End(Replay& replay)
{
    if (!replay.thread.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(replay.stop->mutex);
        replay.stop->requested = true;
    }
    replay.stop->signal.notify_all();
    replay.thread.join();
}
