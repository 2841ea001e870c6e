#include "MonitorManipulatorImpl.h"

#include "RecordingCamera.h"
#include "ThrowingCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class MonitorManipulatorTest : public ::testing::Test {
protected:
    CallJournal journal;
    RecordingCamera first{journal, "A"};
    RecordingCamera second{journal, "B"};
    MonitorManipulatorImpl manipulator;
};

TEST_F(MonitorManipulatorTest, TriggersAndTimesReachEveryCameraInSubscriptionOrder)
{
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const auto wrapped = static_cast<std::int64_t>(static_cast<std::uint64_t>(min) * 1000u);
    manipulator.AddCamera(&first);
    manipulator.AddCamera(&second);
    manipulator.AddCamera(&second);
    manipulator.Trigger();
    manipulator.SendTime(5);
    manipulator.SendTime(min);
    EXPECT_THAT(journal.Take(), ElementsAre("A:trigger", "B:trigger", "A:time:5000", "B:time:5000",
                                            "A:time:" + std::to_string(wrapped), "B:time:" + std::to_string(wrapped)));

    manipulator.RemoveCamera(&first);
    manipulator.AddCamera(&first);
    manipulator.Trigger();
    EXPECT_THAT(journal.Take(), ElementsAre("B:trigger", "A:trigger"));
}

TEST_F(MonitorManipulatorTest, AThrowingCameraCostsOnlyItsOwnCall)
{
    struct Case {
        const char* name;
        ThrowingCamera::Call throwsFrom;
        std::function<void(MonitorManipulatorImpl&)> send;
        const char* entry;
    };
    const Case cases[] = {
        {"Trigger", ThrowingCamera::Call::OnMonitorTrigger, [](MonitorManipulatorImpl& m) { m.Trigger(); }, "trigger"},
        {"SendTime", ThrowingCamera::Call::OnMonitorTime, [](MonitorManipulatorImpl& m) { m.SendTime(2); },
         "time:2000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingCamera throwing(journal, "T", c.throwsFrom);
        MonitorManipulatorImpl outputs;
        outputs.AddCamera(&throwing);
        outputs.AddCamera(&second);
        EXPECT_NO_THROW(c.send(outputs));
        EXPECT_NO_THROW(c.send(outputs));
        const std::string entry = c.entry;
        EXPECT_THAT(journal.Take(), ElementsAre("T:" + entry, "B:" + entry, "T:" + entry, "B:" + entry));
    }
}

TEST_F(MonitorManipulatorTest, OutOfServiceItAcceptsCallsAndReachesNoCamera)
{
    manipulator.Trigger();  // no cameras yet
    manipulator.AddCamera(&first);
    manipulator.TakeOutOfService();
    manipulator.Trigger();
    manipulator.SendTime(1);
    EXPECT_THAT(journal.Entries(), IsEmpty());
    // The host may unsubscribe the camera later: it is not listed any more.
    manipulator.RemoveCamera(&first);
    manipulator.AddCamera(&second);
    manipulator.Trigger();
    EXPECT_THAT(journal.Take(), ElementsAre("B:trigger"));
}

}  // namespace
