#include "ReplayJob.h"

#include "BufferedNotifier.h"
#include "ConfigurationStorage.h"
#include "StandinApplication.h"
#include "TemporaryFile.h"
#include "TestSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

class WaitableJournal {
public:
    void Add(std::string line)
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_lines.push_back(std::move(line));
        }
        m_added.notify_all();
    }
    std::vector<std::string> Lines() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }
    bool WaitForLines(std::size_t count, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_added.wait_for(lock, limit, [&] { return m_lines.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<std::string> m_lines;
};

class Camera final : public Orvane::CameraManipulator {
public:
    void SendCode(std::int32_t) override {}
    void SendText(std::int64_t time, const icu::UnicodeString& text) override
    {
        std::string utf8;
        journal.Add(std::to_string(time - base) + " " + text.toUTF8String(utf8));
    }
    void Reset() override {}
    WaitableJournal journal;
    std::int64_t base = 0;
};

class Monitor final : public Orvane::MonitorManipulator {
public:
    void Trigger() override { journal.Add("trigger"); }
    void SendTime(std::int64_t) override { journal.Add("time"); }
    WaitableJournal journal;
};

class Listener final : public PosApplicationListener {
public:
    void Notify(const std::string&, std::int32_t value) override { journal.Add("report " + std::to_string(value)); }
    WaitableJournal journal;
};

// The stand-in over a real storage, told of changes by the test itself.
class ReplayJobTest : public ::testing::Test {
protected:
    ReplayJobTest()
    {
        sdktesting::SetEnvironment("ORVANE_STANDIN_REPLAY_MS", "5");
        storage.AddListener(&listener);
    }

    // Stores the channel's record and its display entry, and lets the
    // stand-in read both.
    void Store(const icu::UnicodeString& channel, Camera& camera, Monitor& monitor, const std::string& source,
               bool enabled)
    {
        Orvane::ChannelConfiguration record;
        record.identifier = channel;
        record.name = channel;
        record.posSource = icu::UnicodeString::fromUTF8(source);
        record.enabled = enabled;
        record.cancelEvents = {"SaleCancelEvent", "ReceiptCancelEvent"};
        record.cameraManipulator = &camera;
        storage.SetChannel(channel, record);
        Orvane::UiChannelEntry entry;
        entry.identifier = channel;
        entry.monitorManipulator = &monitor;
        ui.channels.push_back(entry);
        ui.identifier = "theOnlyUi";
        storage.SetUi("theOnlyUi", ui);
        standin->UpdateUi("theOnlyUi");
        camera.base = static_cast<std::int64_t>(std::time(nullptr));
        standin->UpdateChannel(channel);
    }

    BufferedNotifier notifier;
    ConfigurationStorage storage{&notifier};
    std::unique_ptr<StandinApplication> standin = std::make_unique<StandinApplication>(storage);
    Orvane::UiConfiguration ui;
    Listener listener;
};

TEST_F(ReplayJobTest, SendsTheLinesAndFiresTheMonitorOnCancelEvents)
{
    const sdktesting::TemporaryFile receipt("cashvigil-replay-", u8"Чек 1\nSaleCancelEvent Молоко\nИтого\n");
    Camera camera;
    Monitor monitor;
    Store("desk", camera, monitor, receipt.Path(), true);
    ASSERT_TRUE(camera.journal.WaitForLines(3, 10s));
    ASSERT_TRUE(listener.journal.WaitForLines(1, 10s));
    standin.reset();  // joins the replay
    const std::vector<std::string> texts = camera.journal.Lines();
    ASSERT_EQ(3u, texts.size());
    // Engine times: one second more per line (the first may fall in the next second).
    const long first = std::stol(texts[0]);
    EXPECT_THAT(texts, ElementsAre(std::to_string(first) + u8" Чек 1",
                                   std::to_string(first + 1) + u8" SaleCancelEvent Молоко",
                                   std::to_string(first + 2) + u8" Итого"));
    EXPECT_THAT(monitor.journal.Lines(), ElementsAre("trigger", "time"));
    EXPECT_THAT(listener.journal.Lines(), ElementsAre("report 2"));
}

TEST_F(ReplayJobTest, OnlyAnEnabledRecordWithAReadableFileReplays)
{
    const sdktesting::TemporaryFile receipt("cashvigil-replay-", "one\ntwo\n");
    Camera disabled;
    Camera missing;
    Camera replayed;
    Monitor monitor;
    Store("disabled", disabled, monitor, receipt.Path(), false);
    Store("missing", missing, monitor, receipt.Path() + ".absent", true);
    Store("replayed", replayed, monitor, receipt.Path(), true);
    ASSERT_TRUE(replayed.journal.WaitForLines(2, 10s));
    standin.reset();
    EXPECT_TRUE(disabled.journal.Lines().empty());
    EXPECT_TRUE(missing.journal.Lines().empty());
}

TEST_F(ReplayJobTest, ARecordArrivingDisabledStopsTheReplayAtOnce)
{
    std::string lines;
    for (int i = 0; i < 1000; ++i) {
        lines += "line\n";
    }
    const sdktesting::TemporaryFile receipt("cashvigil-replay-", lines);
    Camera camera;
    Monitor monitor;
    Store("desk", camera, monitor, receipt.Path(), true);
    ASSERT_TRUE(camera.journal.WaitForLines(2, 10s));
    Store("desk", camera, monitor, receipt.Path(), false);  // returns once the replay has ended
    const std::size_t sent = camera.journal.Lines().size();
    standin.reset();
    EXPECT_LT(sent, 1000u);
    EXPECT_EQ(sent, camera.journal.Lines().size());
}

}  // namespace
