// The subscription functions, and ShutdownPosApplication run in a child
// process (the probe program), since it ends the process that calls it.
#include "cashvigil_sdk.h"

#include "ApplicationFixture.h"
#include "CameraManipulatorImpl.h"
#include "MonitorManipulatorImpl.h"
#include "PosChannelImpl.h"
#include "RecordingCamera.h"
#include "TestSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class SubscriptionTest : public ApplicationFixture {
protected:
    // Drives both outputs of a channel as the engine would.
    void DriveOutputs(PosChannel* channel, std::int32_t code)
    {
        auto* const impl = static_cast<PosChannelImpl*>(channel);
        impl->Configuration().cameraManipulator->SendCode(code);
        app->MonitorManipulatorOf(impl)->Trigger();
    }

    CallJournal journal;
    RecordingCamera first{journal, "A"};
    RecordingCamera second{journal, "B"};
};

TEST_F(SubscriptionTest, ACameraJoinsBothOutputsOfTheChannelOnce)
{
    PosChannel* const channel = app->GetChannel("desk");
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
    PosChannel* const one = app->GetChannel("one");
    PosChannel* const two = app->GetChannel("two");
    SubscribeVidarraCamera(&first, one);
    SubscribeVidarraCamera(&first, two);
    SubscribeVidarraCamera(&second, two);
    DriveOutputs(one, 1);
    DriveOutputs(two, 2);
    EXPECT_THAT(journal.Take(), ElementsAre("A:code:1", "A:trigger", "A:code:2", "B:code:2", "A:trigger", "B:trigger"));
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
