#include "StandinApplication.h"

#include "BufferedNotifier.h"
#include "ConfigurationStorage.h"
#include "orvane_sdk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const icu::UnicodeString kLog("theOnlyLog");
const icu::UnicodeString kUi("theOnlyUi");

// Collects lines under a lock because manipulator calls may come from another thread than the
// test's, such as the notifier's worker.
class Journal {
public:
    void Add(std::string line)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::vector<std::string> Lines() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        // Returns a copy made under the lock, so a matcher can walk it while further lines are
        // added.
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class RecordingCamera final : public Orvane::CameraManipulator {
public:
    void SendCode(std::int32_t code) override { journal.Add("code " + std::to_string(code)); }
    void SendText(std::int64_t time, const icu::UnicodeString& text) override
    {
        // toUTF8String appends to its argument and returns it, so the string has to start out
        // empty.
        std::string utf8;
        journal.Add("text " + std::to_string(time) + " " + text.toUTF8String(utf8));
    }
    void Reset() override { journal.Add("reset"); }
    Journal journal;
};

class RecordingMonitor final : public Orvane::MonitorManipulator {
public:
    void Trigger() override { journal.Add("trigger"); }
    void SendTime(std::int64_t time) override { journal.Add("time " + std::to_string(time)); }
    Journal journal;
};

Orvane::LogConfiguration Log(const icu::UnicodeString& server)
{
    Orvane::LogConfiguration log;
    log.identifier = kLog;
    log.name = kLog;
    log.dbServer = server;
    return log;
}

// The record carries a plain pointer to the camera, which stays the caller's and must live as long
// as the record can be driven.
Orvane::ChannelConfiguration Channel(const icu::UnicodeString& identifier, Orvane::CameraManipulator* camera)
{
    Orvane::ChannelConfiguration channel;
    channel.identifier = identifier;
    channel.name = identifier;
    channel.cameraManipulator = camera;
    return channel;
}

// The stand-in reading a real storage; the storage's notifier has no engine,
// so the test tells the stand-in itself what changed.
class StandinApplicationTest : public ::testing::Test {
protected:
    BufferedNotifier notifier;
    ConfigurationStorage storage{&notifier};
    StandinApplication standin{storage};
    RecordingCamera camera;
    RecordingMonitor monitor;
};

TEST_F(StandinApplicationTest, DatabaseIsConnectedOnceALogNamesAServer)
{
    EXPECT_FALSE(standin.IsDbConnected(kLog));
    standin.UpdateLog(kLog);  // not stored yet: still unknown
    EXPECT_FALSE(standin.IsDbConnected(kLog));
    storage.SetLog(kLog, Log("db.local"));
    standin.UpdateLog(kLog);
    EXPECT_TRUE(standin.IsDbConnected(kLog));
    EXPECT_FALSE(standin.IsDbConnected("otherLog"));
    // An empty server name turns the answer back to false, so it follows the latest record read,
    // not the first success.
    storage.SetLog(kLog, Log(""));
    standin.UpdateLog(kLog);
    EXPECT_FALSE(standin.IsDbConnected(kLog));
}

TEST_F(StandinApplicationTest, DrivesTheManipulatorsOfTheRecordsItRead)
{
    EXPECT_FALSE(standin.SendText("desk-1", 1, "none yet"));
    storage.SetChannel("desk-1", Channel("desk-1", &camera));
    standin.UpdateChannel("desk-1");
    EXPECT_EQ(1, standin.GetState());
    EXPECT_TRUE(standin.SendText("desk-1", 5, "Receipt 1"));
    EXPECT_TRUE(standin.SendCode("desk-1", 3));
    EXPECT_TRUE(standin.Reset("desk-1"));
    // The first "reset" precedes the text, so it comes from storing and reading back the channel;
    // only the last one is the explicit Reset call.
    EXPECT_THAT(camera.journal.Lines(), ElementsAre("reset", "text 5 Receipt 1", "code 3", "reset"));

    Orvane::UiConfiguration ui;
    ui.identifier = kUi;
    Orvane::UiChannelEntry entry;
    entry.identifier = "desk-1";
    entry.monitorManipulator = &monitor;
    ui.channels.push_back(entry);
    storage.SetUi(kUi, ui);
    EXPECT_FALSE(standin.Trigger("desk-1"));  // display not read yet
    standin.UpdateUi(kUi);
    EXPECT_TRUE(standin.Trigger("desk-1"));
    EXPECT_TRUE(standin.SendTime("desk-1", 9));
    EXPECT_FALSE(standin.SendTime("desk-2", 9));
    EXPECT_THAT(monitor.journal.Lines(), ElementsAre("trigger", "time 9"));

    storage.RemoveChannel("desk-1");
    standin.UpdateChannel("desk-1");
    EXPECT_EQ(0, standin.GetState());
    EXPECT_FALSE(standin.SendCode("desk-1", 4));
}

// The whole road through the shared library, as cashvigil_sdk wires it.
TEST(OrvaneSdkLibrary, ChangeTravelsFromStorageToTheEngineAndItsManipulator)
{
    BufferedNotifier notifier;
    ConfigurationStorage storage(&notifier);
    Orvane::Application* const engine = Orvane::CreateApplication(&storage);
    ASSERT_NE(nullptr, engine);
    notifier.SetEngine(engine);

    RecordingCamera camera;
    EXPECT_FALSE(notifier.IsDbConnected(kLog));
    storage.SetLog(kLog, Log("db.local"));
    storage.SetChannel("desk-1", Channel("desk-1", &camera));
    // This question has to come before the two checks below, since they look at effects of updates
    // that may still be buffered until the flush.
    EXPECT_TRUE(notifier.IsDbConnected(kLog));  // flushes, then asks
    EXPECT_EQ(1, engine->GetState());
    EXPECT_THAT(camera.journal.Lines(), ElementsAre("reset"));

    // Detach the engine before shutting it down, so the notifier holds no pointer to a destroyed
    // object; without an engine it answers false.
    notifier.SetEngine(nullptr);
    Orvane::ShutdownApplication(engine);
    EXPECT_FALSE(notifier.IsDbConnected(kLog));
}

}  // namespace
