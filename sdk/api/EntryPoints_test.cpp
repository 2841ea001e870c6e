// The subscription functions, and ShutdownPosApplication run in a child
// process (the probe program), since it ends the process that calls it.
#include "cashvigil_sdk.h"

#include "ApplicationFixture.h"
#include "RecordingCamera.h"
#include "TestSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class SubscriptionTest : public ApplicationFixture {
protected:
    // A channel whose record is stored, so the engine can find both outputs.
    PosChannel* StoredChannel(const std::string& name)
    {
        PosChannel* const channel = app->GetChannel(name);
        channel->SetEnabled(true);
        return channel;
    }
    // Drives both outputs of a channel as the engine would.
    void DriveOutputs(PosChannel* channel, std::int32_t code)
    {
        Orvane::CameraManipulator* const camera = CameraOutputOf(channel);
        Orvane::MonitorManipulator* const monitor = MonitorOutputOf(channel);
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(monitor, nullptr);
        camera->SendCode(code);
        monitor->Trigger();
    }

    CallJournal journal;
    RecordingCamera first{journal, "A"};
    RecordingCamera second{journal, "B"};
};

TEST_F(SubscriptionTest, ACameraJoinsBothOutputsOfTheChannelOnce)
{
    PosChannel* const channel = StoredChannel("desk");
    SubscribeVidarraCamera(&first, channel);
    SubscribeVidarraCamera(&second, channel);
    SubscribeVidarraCamera(&first, channel);
    DriveOutputs(channel, 1);
    EXPECT_THAT(journal.Take(), ElementsAre("A:code:1", "B:code:1", "A:trigger", "B:trigger"));

    UnSubscribeVidarraCamera(&first, channel);
    UnSubscribeVidarraCamera(&first, channel);  // not subscribed any more: nothing changes
    DriveOutputs(channel, 2);
    SubscribeVidarraCamera(&first, channel);  // back, at the end
    DriveOutputs(channel, 3);
    EXPECT_THAT(journal.Take(), ElementsAre("B:code:2", "B:trigger", "B:code:3", "A:code:3", "B:trigger", "A:trigger"));
    UnSubscribeVidarraCamera(&first, channel);
    UnSubscribeVidarraCamera(&second, channel);
    DriveOutputs(channel, 4);
    EXPECT_THAT(journal.Entries(), IsEmpty());
}

TEST_F(SubscriptionTest, ACameraOnTwoChannelsReceivesTheCallsOfBoth)
{
    PosChannel* const one = StoredChannel("one");
    PosChannel* const two = StoredChannel("two");
    SubscribeVidarraCamera(&first, one);
    SubscribeVidarraCamera(&first, two);
    SubscribeVidarraCamera(&second, two);
    DriveOutputs(one, 1);
    DriveOutputs(two, 2);
    EXPECT_THAT(journal.Take(), ElementsAre("A:code:1", "A:trigger", "A:code:2", "B:code:2", "A:trigger", "B:trigger"));
}

// A null camera or channel is refused at the call, and nothing is
// subscribed (before, a null camera crashed an engine thread a second
// later, and a null channel crashed at once).
TEST_F(SubscriptionTest, NullCameraOrChannelIsRefusedAtTheCall)
{
    PosChannel* const channel = StoredChannel("desk");
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"subscribe, null camera", [&] { SubscribeVidarraCamera(nullptr, channel); }, "Null camera."},
        {"subscribe, null channel", [&] { SubscribeVidarraCamera(&first, nullptr); }, "Null channel."},
        {"unsubscribe, null camera", [&] { UnSubscribeVidarraCamera(nullptr, channel); }, "Null camera."},
        {"unsubscribe, null channel", [&] { UnSubscribeVidarraCamera(&first, nullptr); }, "Null channel."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(c.message, error.what()) << c.what;
        }
    }
    DriveOutputs(channel, 1);  // an output holding a null camera would crash here
    EXPECT_THAT(journal.Entries(), IsEmpty());
}

TEST(ShutdownPosApplicationTest, EndsTheProcessWithZeroAndRunsNothingElse)
{
    // "live": an application with channels, a camera and its worker thread;
    // "null": no application at all. Either way the probe must end with 0
    // and neither its atexit handler nor its static destructor may show.
    const std::string probe = sdktesting::BesideThisProgram(CASHVIGIL_SHUTDOWN_PROBE);
    for (const std::string mode : {"live", "null"}) {
        const sdktesting::ProgramRun run = sdktesting::RunProgram(probe, mode);
        ASSERT_TRUE(run.started) << probe;
        ASSERT_TRUE(run.exited) << mode;
        EXPECT_EQ(0, run.exitCode) << mode;
        EXPECT_EQ("shutting down\n", run.output) << mode;
    }
}

}  // namespace
