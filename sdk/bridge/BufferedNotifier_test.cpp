#include "BufferedNotifier.h"

#include "Gate.h"
#include "MachineClock.h"
#include "PreloadedClockStep.h"
#include "ScriptedEngine.h"

#include <ace/Free_List.h>
#include <ace/Guard_T.h>
#include <ace/Method_Request.h>
#include <ace/Null_Mutex.h>
#include <ace/Thread_Mutex.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = ScriptedEngine::Kind;
using Clock = ScriptedEngine::Clock;

namespace {

const icu::UnicodeString kLog("theOnlyLog");

// The machine's clocks with a time of day that the test sets back or
// forward, as a time service or a user would; the monotonic clock runs on.
class SteppedClock final : public MachineClock {
public:
    ACE_Time_Value TimeOfDay() const override
    {
        ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        return MachineClock::TimeOfDay() + m_offset;
    }

    void Step(std::chrono::seconds by)
    {
        ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        m_offset += ACE_Time_Value(static_cast<time_t>(by.count()));
    }

private:
    mutable ACE_Thread_Mutex m_lock;
    ACE_Time_Value m_offset = ACE_Time_Value::zero;
};

struct ClockStep {
    const char* name;
    std::chrono::seconds by;
};

const ClockStep kClockSteps[] = {{"set back", -20s}, {"set forward", 20s}};

// The engine stops in every call of `kind`: `entered` opens, and the call
// waits until `release` is opened.
void StopIn(ScriptedEngine& engine, Kind kind, Gate& entered, Gate& release)
{
    engine.SetHook([kind, &entered, &release](Kind called, const icu::UnicodeString&) {
        if (called == kind) {
            entered.Open();
            release.Wait();
        }
    });
}

class BufferedNotifierTest : public ::testing::Test {
protected:
    BufferedNotifierTest() { notifier->SetEngine(&engine); }

    // Delivers what is pending now; the question is the engine's last call.
    void Flush() { notifier->IsDbConnected(kLog); }

    ScriptedEngine engine;  // outlives the notifier
    std::unique_ptr<BufferedNotifier> notifier = std::make_unique<BufferedNotifier>();
};

TEST_F(BufferedNotifierTest, RepeatsMergeIntoOneDeliveryAboutOneSecondAfterTheLast)
{
    Clock::time_point last;
    for (int i = 0; i < 10; ++i) {
        notifier->UpdateChannel("desk-1");
        last = Clock::now();
        std::this_thread::sleep_for(45ms);  // ten announcements spread over half a second
    }
    ASSERT_TRUE(engine.WaitForCalls(1, 5s));
    Flush();  // anything still pending would be delivered now

    const std::vector<ScriptedEngine::Call> calls = engine.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(Kind::Channel, calls[0].kind);
    EXPECT_EQ("desk-1", calls[0].identifier);
    EXPECT_NE(std::this_thread::get_id(), calls[0].thread);
    EXPECT_EQ(Kind::Question, calls[1].kind);
    const auto delay = calls[0].at - last;
    EXPECT_GE(delay, 900ms);
    EXPECT_LE(delay, 2500ms);
}

TEST_F(BufferedNotifierTest, DeliversLogsThenChannelsThenDisplaysEachInCodeUnitOrder)
{
    notifier->UpdateUi("theOnlyUi");
    notifier->UpdateChannel("b");
    notifier->UpdateChannel("B");  // 'B' (0x42) sorts before 'a' (0x61)
    notifier->UpdateChannel("a");
    notifier->UpdateChannel(icu::UnicodeString(u"\u00e4"));
    notifier->UpdateLog("theOnlyLog");
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("L:theOnlyLog", "C:B", "C:a", "C:b", "C:\xc3\xa4", "U:theOnlyUi"));
}

// An identifier announced with its stamp is delivered once per delivery,
// however often it was announced, beside the same identifier announced
// without one; after each delivery (also one held back while there was no
// engine) the next announcement through the same stamp is delivered again.
TEST_F(BufferedNotifierTest, StampedAnnouncementsMergeAndComeBackAfterEveryDelivery)
{
    BufferedNotifier::PendingStamp a = 0;
    BufferedNotifier::PendingStamp b = 0;
    for (int i = 0; i < 3; ++i) {
        notifier->UpdateChannel("a", a);
    }
    notifier->UpdateChannel("a");
    notifier->UpdateChannel("b", b);
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("C:a", "C:b"));

    notifier->UpdateChannel("a", a);
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("C:a", "C:b", "C:a"));

    notifier->SetEngine(nullptr);
    notifier->UpdateChannel("b", b);  // held back: no engine
    notifier->SetEngine(&engine);
    notifier->UpdateChannel("b", b);
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("C:a", "C:b", "C:a", "C:b"));
    notifier->UpdateChannel("b", b);
    notifier->UpdateChannel("a", a);
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("C:a", "C:b", "C:a", "C:b", "C:a", "C:b"));
}

TEST_F(BufferedNotifierTest, QuestionFlushesFirstAndRunsOnTheWorker)
{
    notifier->UpdateLog("theOnlyLog");
    notifier->UpdateChannel("desk-1");
    const Clock::time_point asked = Clock::now();
    engine.SetAnswer(true);
    EXPECT_TRUE(notifier->IsDbConnected(kLog));
    engine.SetAnswer(false);
    EXPECT_FALSE(notifier->IsDbConnected(kLog));

    const std::vector<ScriptedEngine::Call> calls = engine.Calls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(Kind::Log, calls[0].kind);
    EXPECT_EQ(Kind::Channel, calls[1].kind);
    EXPECT_EQ(Kind::Question, calls[2].kind);
    EXPECT_EQ("theOnlyLog", calls[2].identifier);
    EXPECT_EQ(calls[0].thread, calls[2].thread);
    EXPECT_NE(std::this_thread::get_id(), calls[2].thread);
    EXPECT_LT(calls[1].at - asked, 900ms);  // not held back by the timer
}

// Any failure out of the engine ends the pass and empties every set.
TEST_F(BufferedNotifierTest, EngineFailureDropsTheRestOfThePass)
{
    const std::vector<std::function<void()>> failures = {
        [] { throw Orvane::NotConnectedException(); },
        [] { throw Orvane::UnknownIdentifierException(); },
        [] { throw std::runtime_error("engine fault"); },
        [] { throw 42; },  // not even a standard exception: the worker survives it too
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(i);
        ScriptedEngine failing;
        failing.SetHook([&](Kind kind, const icu::UnicodeString& id) {
            if (kind == Kind::Log && id == kLog) {
                failures[i]();
            }
        });
        notifier->SetEngine(&failing);
        notifier->UpdateChannel("desk-1");
        notifier->UpdateUi("theOnlyUi");
        notifier->UpdateLog("theOnlyLog");
        notifier->UpdateLog("z-log");
        Flush();
        EXPECT_THAT(failing.Updates(), ElementsAre("L:theOnlyLog"));

        notifier->UpdateChannel("desk-2");
        Flush();
        EXPECT_THAT(failing.Updates(), ElementsAre("L:theOnlyLog", "C:desk-2"));
        notifier->SetEngine(&engine);
    }
}

TEST_F(BufferedNotifierTest, SlowAnswerGivesFalseAfterThreeSecondsAndDoesNoHarm)
{
    engine.SetAnswer(true);
    engine.SetAnswerDelay(4000ms);
    const Clock::time_point asked = Clock::now();
    EXPECT_FALSE(notifier->IsDbConnected(kLog));
    const auto waited = Clock::now() - asked;
    EXPECT_GE(waited, 2900ms);
    EXPECT_LT(waited, 3900ms);

    // The late answer lands in a cell nobody waits for; the worker goes on.
    engine.SetAnswerDelay(0ms);
    EXPECT_TRUE(notifier->IsDbConnected(kLog));
    notifier->UpdateChannel("desk-1");
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1"));
}

TEST_F(BufferedNotifierTest, FailingQuestionAnswersFalseAndTheWorkerGoesOn)
{
    engine.SetAnswer(true);
    engine.SetHook([](Kind kind, const icu::UnicodeString&) {
        if (kind == Kind::Question) {
            throw Orvane::NotConnectedException();
        }
    });
    const Clock::time_point asked = Clock::now();
    EXPECT_FALSE(notifier->IsDbConnected(kLog));
    EXPECT_LT(Clock::now() - asked, 2500ms);  // answered, not timed out

    engine.SetHook(nullptr);
    notifier->UpdateChannel("desk-1");
    EXPECT_TRUE(notifier->IsDbConnected(kLog));
    EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1"));
}

TEST_F(BufferedNotifierTest, AnswersOfItsOwnAsAnApplication)
{
    notifier->SetUiValues(1, 2);
    EXPECT_EQ(0, notifier->GetState());
    EXPECT_THAT(engine.Calls(), IsEmpty());
}

TEST_F(BufferedNotifierTest, DestructionDropsAnnouncementsAndTheArmedTimer)
{
    notifier->UpdateChannel("desk-1");
    notifier->UpdateLog("theOnlyLog");
    notifier.reset();  // the worker is joined: nothing can reach the engine after this
    EXPECT_THAT(engine.Calls(), IsEmpty());
}

// The worker is kept inside the engine (a delivery, as a 10 s UpdateChannel
// would) while the host announces: no announcement waits for it, and every
// one made during the pass is delivered by a later pass.
TEST_F(BufferedNotifierTest, AnnouncementsDuringASlowDeliveryReturnAtOnceAndAreDeliveredLater)
{
    Gate entered;
    Gate release;
    engine.SetHook([&](Kind kind, const icu::UnicodeString& id) {
        if (kind == Kind::Channel && id == "slow") {
            entered.Open();
            release.Wait();
        }
    });
    notifier->UpdateChannel("slow");
    ASSERT_TRUE(entered.WaitFor(10s));  // the timer's delivery, a second later

    // Far more than the queue holds, over many identifiers and repeats.
    constexpr int kAnnouncements = 3 * static_cast<int>(BufferedNotifier::kMaxQueuedRequests);
    auto host = std::async(std::launch::async, [&] {
        Clock::duration longest{};
        for (int i = 0; i < kAnnouncements; ++i) {
            const Clock::time_point start = Clock::now();
            notifier->UpdateChannel(icu::UnicodeString("desk-") + icu::UnicodeString(std::to_string(i % 100).c_str()));
            notifier->UpdateUi("theOnlyUi");
            longest = std::max(longest, Clock::now() - start);
        }
        return longest;
    });
    const bool returned = host.wait_for(5s) == std::future_status::ready;
    release.Open();  // lets a wrongly waiting host go, so the test ends
    ASSERT_TRUE(returned) << "announcements waited for the delivery";
    EXPECT_LT(host.get(), 1s);
    EXPECT_FALSE(engine.WaitForCalls(2, 0ms));  // still only the slow call

    Flush();
    const std::vector<std::string> updates = engine.Updates();
    ASSERT_EQ(1u + 100u + 1u, updates.size());  // the slow pass, then all 100 and the display
    EXPECT_EQ("C:slow", updates.front());
    EXPECT_EQ("C:desk-0", updates[1]);
    EXPECT_EQ("U:theOnlyUi", updates.back());
}

// A question asked while the worker is stuck in the engine answers false
// within its three seconds, whatever keeps the worker and however full the
// queue is; announcements meanwhile return at once and are not lost.
TEST(BufferedNotifierStuckWorker, QuestionAnswersFalseWithinThreeSecondsAndAnnouncementsDoNotWait)
{
    struct Case {
        const char* name;
        Kind stuckIn;
    };
    for (const Case c : {Case{"in a slow delivery", Kind::Channel}, Case{"in an earlier question", Kind::Question}}) {
        SCOPED_TRACE(c.name);
        ScriptedEngine engine;
        Gate entered;
        Gate release;
        engine.SetHook([&](Kind kind, const icu::UnicodeString&) {
            if (kind == c.stuckIn) {
                entered.Open();
                release.Wait();
            }
        });
        // Room for one question's two requests: the second question finds it full.
        auto notifier = std::make_unique<BufferedNotifier>(2);
        notifier->SetEngine(&engine);
        std::future<bool> earlier;
        if (c.stuckIn == Kind::Channel) {
            notifier->UpdateChannel("desk-1");
        } else {
            earlier = std::async(std::launch::async, [&] { return notifier->IsDbConnected(kLog); });
        }
        ASSERT_TRUE(entered.WaitFor(10s));

        auto host = std::async(std::launch::async, [&] {
            std::vector<Clock::duration> asked;
            for (int question = 0; question < 2; ++question) {
                const Clock::time_point start = Clock::now();
                EXPECT_FALSE(notifier->IsDbConnected(kLog));
                asked.push_back(Clock::now() - start);
                for (int i = 0; i < 1000; ++i) {
                    notifier->UpdateChannel("desk-2");
                }
            }
            return asked;
        });
        const bool answered = host.wait_for(12s) == std::future_status::ready;
        release.Open();
        ASSERT_TRUE(answered);
        for (const Clock::duration waited : host.get()) {
            EXPECT_GE(waited, 2900ms);
            EXPECT_LT(waited, 4500ms);  // three seconds and generous scheduling slack
        }
        if (earlier.valid()) {
            EXPECT_FALSE(earlier.get());
        }
        // The queued flushes and questions run now; the announcements made
        // meanwhile reach the engine.
        engine.SetHook(nullptr);
        notifier->IsDbConnected(kLog);
        const std::vector<std::string> updates = engine.Updates();
        EXPECT_NE(updates.end(), std::find(updates.begin(), updates.end(), "C:desk-2"));
        notifier->SetEngine(nullptr);
    }
}

TEST_F(BufferedNotifierTest, DetachWaitsForTheDeliveryInProgressAndStopsTheRest)
{
    Gate entered;
    Gate release;
    StopIn(engine, Kind::Channel, entered, release);
    notifier->UpdateChannel("desk-1");
    auto flushed = std::async(std::launch::async, [&] { Flush(); });
    ASSERT_TRUE(entered.WaitFor(10s));

    std::atomic<bool> detached{false};
    std::thread owner([&] {
        notifier->SetEngine(nullptr);
        detached = true;
    });
    std::this_thread::sleep_for(200ms);  // SetEngine must still be waiting
    EXPECT_FALSE(detached.load());
    release.Open();
    owner.join();
    flushed.get();
    const std::size_t callsAtDetach = engine.Calls().size();

    // Without an engine: nothing is delivered and the question answers false at once.
    engine.SetAnswer(true);
    notifier->UpdateChannel("desk-2");
    const Clock::time_point asked = Clock::now();
    EXPECT_FALSE(notifier->IsDbConnected(kLog));
    EXPECT_LT(Clock::now() - asked, 2s);
    EXPECT_EQ(callsAtDetach, engine.Calls().size());
}

// Detaching while the worker is inside the first call of a delivery of five
// channels, with a question queued behind it: the detach ends with that one
// call; the rest of the delivery and the question never reach the engine,
// and the question answers false.
TEST_F(BufferedNotifierTest, DetachEndsWithTheCallUnderWayAndAbandonsTheRest)
{
    Gate entered;
    Gate release;
    StopIn(engine, Kind::Channel, entered, release);
    for (const char* desk : {"desk-1", "desk-2", "desk-3", "desk-4", "desk-5"}) {
        notifier->UpdateChannel(desk);
    }
    auto flushed = std::async(std::launch::async, [&] { Flush(); });
    ASSERT_TRUE(entered.WaitFor(10s));
    engine.SetAnswer(true);
    auto question = std::async(std::launch::async, [&] { return notifier->IsDbConnected(kLog); });

    std::thread owner([&] { notifier->SetEngine(nullptr); });
    // SetEngine is waiting for the call under way; a question asked behind it
    // is queued. Whichever of the two the worker meets next, it calls the
    // engine no more.
    std::this_thread::sleep_for(200ms);
    release.Open();
    owner.join();
    flushed.get();
    EXPECT_FALSE(question.get());
    EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1"));
    for (const ScriptedEngine::Call& call : engine.Calls()) {
        EXPECT_NE(Kind::Question, call.kind);
    }
}

TEST_F(BufferedNotifierTest, DetachWaitsForTheQuestionInProgress)
{
    Gate entered;
    Gate release;
    StopIn(engine, Kind::Question, entered, release);
    auto question = std::async(std::launch::async, [&] { return notifier->IsDbConnected(kLog); });
    ASSERT_TRUE(entered.WaitFor(10s));
    std::atomic<bool> detached{false};
    std::thread owner([&] {
        notifier->SetEngine(nullptr);
        detached = true;
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(detached.load());
    release.Open();
    owner.join();
    question.get();
}

TEST_F(BufferedNotifierTest, AnnouncementsBeforeTheEngineIsGivenAreDeliveredAfterwards)
{
    notifier->SetEngine(nullptr);
    notifier->UpdateUi("theOnlyUi");
    EXPECT_FALSE(notifier->IsDbConnected(kLog));  // the flush finds no engine
    notifier->SetEngine(&engine);
    ASSERT_TRUE(engine.WaitForCalls(1, 5s));
    EXPECT_THAT(engine.Updates(), ElementsAre("U:theOnlyUi"));
}

// A stream of changes with the clock set in the middle of it: one pass, one
// second after the last change, as without the step.
TEST(BufferedNotifierClockStep, StreamOfChangesIsDeliveredOneSecondAfterTheLast)
{
    for (const ClockStep& step : kClockSteps) {
        SCOPED_TRACE(step.name);
        ScriptedEngine engine;
        SteppedClock clock;
        auto notifier = std::make_unique<BufferedNotifier>(BufferedNotifier::kMaxQueuedRequests, clock);
        notifier->SetEngine(&engine);
        Clock::time_point last;
        for (int i = 0; i < 8; ++i) {
            notifier->UpdateChannel(icu::UnicodeString("desk-") + icu::UnicodeString(std::to_string(i).c_str()));
            last = Clock::now();
            if (i == 2) {
                clock.Step(step.by);  // while the delivery is armed
            }
            std::this_thread::sleep_for(100ms);  // the stream: a change every tenth of a second
        }
        ASSERT_TRUE(engine.WaitForCalls(1, 8s)) << "the delivery stalled";
        ASSERT_TRUE(engine.WaitForCalls(8, 2s));
        const std::vector<ScriptedEngine::Call> calls = engine.Calls();
        const auto delayMs = std::chrono::duration_cast<std::chrono::milliseconds>(calls.front().at - last).count();
        EXPECT_GE(delayMs, 900);
        EXPECT_LE(delayMs, 2500);
        EXPECT_LE(calls.back().at - calls.front().at, 500ms);  // one pass
        EXPECT_EQ(8u, calls.size());
        notifier->SetEngine(nullptr);
    }
}

// The question's three seconds hold with the clock set one second into them
// while the worker is stuck in the engine.
TEST(BufferedNotifierClockStep, QuestionWaitsThreeSecondsWhateverTheClockDoes)
{
    for (const ClockStep& step : kClockSteps) {
        SCOPED_TRACE(step.name);
        ScriptedEngine engine;
        Gate entered;
        Gate release;
        StopIn(engine, Kind::Question, entered, release);
        SteppedClock clock;
        auto notifier = std::make_unique<BufferedNotifier>(BufferedNotifier::kMaxQueuedRequests, clock);
        notifier->SetEngine(&engine);
        const Clock::time_point asked = Clock::now();
        auto question = std::async(std::launch::async, [&] { return notifier->IsDbConnected(kLog); });
        ASSERT_TRUE(entered.WaitFor(10s));
        std::this_thread::sleep_until(asked + 1s);
        clock.Step(step.by);
        const bool answered = question.wait_for(8s) == std::future_status::ready;
        const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
        release.Open();
        ASSERT_TRUE(answered) << "the question outlived its three seconds";
        EXPECT_FALSE(question.get());
        EXPECT_GE(waitedMs, 2900);
        EXPECT_LT(waitedMs, 4500);
        notifier->SetEngine(nullptr);
    }
}

// The machine's own time of day set back or forward while the worker waits
// for its delivery (through the preloaded clock-step shim, as a time service
// does it: the kernel's waits on the time of day move with it). A change,
// 300 ms later the step, 200 ms later a second change: the engine hears the
// second change about a second after it, and no wait of the notifier ran on
// the time of day. Without the shim (a plain run) there is nothing to step.
TEST(BufferedNotifierClockStep, TheMachinesClockSetWhileTheWorkerWaitsMovesNoDelivery)
{
    const std::unique_ptr<sdktesting::PreloadedClockStep> shim = sdktesting::PreloadedClockStep::Find();
    if (!shim) {
        GTEST_SKIP() << "needs the clock-step shim preloaded (the ctest case cashvigil_bridge_tests_clock_steps)";
    }
    for (const ClockStep& step : kClockSteps) {
        SCOPED_TRACE(step.name);
        ScriptedEngine engine;
        auto notifier = std::make_unique<BufferedNotifier>();
        notifier->SetEngine(&engine);
        const unsigned long long waitsBefore = shim->TimeOfDayWaits();
        notifier->UpdateChannel("desk-1");
        std::this_thread::sleep_for(300ms);  // the worker now waits for the delivery's second
        shim->Step(step.by);
        std::this_thread::sleep_for(200ms);
        notifier->UpdateChannel("desk-2");
        const Clock::time_point second = Clock::now();
        ASSERT_TRUE(engine.WaitForCalls(2, 30s)) << "the delivery stalled";
        const std::vector<ScriptedEngine::Call> calls = engine.Calls();
        const auto delayMs = std::chrono::duration_cast<std::chrono::milliseconds>(calls[1].at - second).count();
        std::printf("clock %s 20 s: the second change reached the engine %lld ms after it\n", step.name,
                    static_cast<long long>(delayMs));
        EXPECT_EQ("desk-2", calls[1].identifier);
        EXPECT_GE(delayMs, 900);
        EXPECT_LE(delayMs, 2500);
        EXPECT_EQ(waitsBefore, shim->TimeOfDayWaits()) << "a wait ran on the time of day";
        notifier->SetEngine(nullptr);
    }
}

// Timer nodes that run out on demand, as the timer queue's allocation does
// without memory.
class ScarceTimerNodes final
    : public ACE_Locked_Free_List<ACE_Timer_Node_T<ACE_Event_Handler*>, ACE_Null_Mutex> {
public:
    ACE_Timer_Node_T<ACE_Event_Handler*>* remove() override
    {
        return m_exhausted ? nullptr : ACE_Locked_Free_List::remove();
    }
    void Exhaust(bool exhausted) { m_exhausted = exhausted; }

private:
    std::atomic<bool> m_exhausted{false};
};

// A delivery timer that cannot be armed delays nothing for good: the
// changes still reach the engine about a second later, and so do the next.
TEST(BufferedNotifierTimer, ChangesAreDeliveredWhenTheTimerCannotBeArmed)
{
    for (const bool recovers : {true, false}) {
        SCOPED_TRACE(recovers ? "nodes come back" : "nodes stay out");
        ScriptedEngine engine;
        ScarceTimerNodes nodes;  // outlives the notifier
        nodes.Exhaust(true);
        auto notifier =
            std::make_unique<BufferedNotifier>(BufferedNotifier::kMaxQueuedRequests, MachineClock::System(), &nodes);
        notifier->SetEngine(&engine);
        notifier->UpdateChannel("desk-1");
        Clock::time_point last = Clock::now();
        ASSERT_TRUE(engine.WaitForCalls(1, 6s)) << "only a question delivers";
        auto delayMs = std::chrono::duration_cast<std::chrono::milliseconds>(engine.Calls()[0].at - last).count();
        EXPECT_GE(delayMs, 900);
        EXPECT_LE(delayMs, 2500);

        nodes.Exhaust(!recovers);
        notifier->UpdateChannel("desk-2");
        last = Clock::now();
        ASSERT_TRUE(engine.WaitForCalls(2, 6s));
        delayMs = std::chrono::duration_cast<std::chrono::milliseconds>(engine.Calls()[1].at - last).count();
        EXPECT_GE(delayMs, 900);
        EXPECT_LE(delayMs, 2500);
        EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1", "C:desk-2"));
        notifier.reset();
    }
}

TEST(BufferedNotifierQueue, BoundIsTheSameNumberOfRequestsOnEveryWidth)
{
    // ACE counts a queued request as its base class's size.
    EXPECT_EQ(sizeof(void*) == 4 ? 8u : 16u, sizeof(ACE_Method_Request));
}

}  // namespace
