// The subscription functions, and ShutdownPosApplication run in a child
// process (the probe program), since it ends the process that calls it.
#include "cashvigil_sdk.h"

#include "ApplicationFixture.h"
#include "RecordingCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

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
        CameraOutputOf(channel)->SendCode(code);
        MonitorOutputOf(channel)->Trigger();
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

// Runs the probe program and returns its exit status and what it wrote.
struct ProbeRun {
    int status = -1;
    std::string output;
};

ProbeRun RunProbe(const std::string& mode)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = CASHVIGIL_SHUTDOWN_PROBE;
    std::vector<char*> argv = {program.data(), const_cast<char*>(mode.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    ProbeRun run;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (spawned == 0) {
        waitpid(child, &run.status, 0);
    }
    return run;
}

TEST(ShutdownPosApplicationTest, EndsTheProcessWithZeroAndRunsNothingElse)
{
    // "live": an application with channels, a camera and its worker thread;
    // "null": no application at all. Either way the probe must end with 0
    // and neither its atexit handler nor its static destructor may show.
    for (const std::string mode : {"live", "null"}) {
        const ProbeRun run = RunProbe(mode);
        ASSERT_TRUE(WIFEXITED(run.status)) << mode << " status " << run.status;
        EXPECT_EQ(0, WEXITSTATUS(run.status)) << mode;
        EXPECT_EQ("shutting down\n", run.output) << mode;
    }
}

}  // namespace
