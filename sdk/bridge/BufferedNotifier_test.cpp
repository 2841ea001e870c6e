#include "BufferedNotifier.h"

#include "Gate.h"
#include "ScriptedEngine.h"

#include <ace/Method_Request.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST_F(BufferedNotifierTest, FullQueueMakesTheCallerWaitForTheWorker)
{
    // Keep the worker inside a question so nothing is taken from the queue.
    Gate entered;
    Gate release;
    engine.SetHook([&](Kind kind, const icu::UnicodeString&) {
        if (kind == Kind::Question) {
            entered.Open();
            release.Wait();
        }
    });
    auto question = std::async(std::launch::async, [&] { return notifier->IsDbConnected(kLog); });
    ASSERT_TRUE(entered.WaitFor(10s));
    ASSERT_EQ(0u, notifier->QueuedRequests());

    std::atomic<std::size_t> announced{0};
    std::thread host([&] {
        for (std::size_t i = 0; i <= BufferedNotifier::kMaxQueuedRequests; ++i) {
            notifier->UpdateChannel("desk-1");
            ++announced;
        }
    });
    while (announced.load() < BufferedNotifier::kMaxQueuedRequests) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(300ms);  // time for a wrongly unbounded queue to take one more
    EXPECT_EQ(BufferedNotifier::kMaxQueuedRequests, announced.load());
    EXPECT_EQ(BufferedNotifier::kMaxQueuedRequests, notifier->QueuedRequests());

    release.Open();
    host.join();
    EXPECT_EQ(BufferedNotifier::kMaxQueuedRequests + 1, announced.load());
    question.get();
}

TEST_F(BufferedNotifierTest, DetachWaitsForTheDeliveryInProgressAndStopsTheRest)
{
    Gate entered;
    Gate release;
    engine.SetHook([&](Kind kind, const icu::UnicodeString&) {
        if (kind == Kind::Channel) {
            entered.Open();
            release.Wait();
        }
    });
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

TEST_F(BufferedNotifierTest, DetachWaitsForTheQuestionInProgress)
{
    Gate entered;
    Gate release;
    engine.SetHook([&](Kind kind, const icu::UnicodeString&) {
        if (kind == Kind::Question) {
            entered.Open();
            release.Wait();
        }
    });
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

TEST(BufferedNotifierQueue, BoundIsTheSameNumberOfRequestsOnEveryWidth)
{
    // ACE counts a queued request as its base class's size.
    EXPECT_EQ(sizeof(void*) == 4 ? 8u : 16u, sizeof(ACE_Method_Request));
}

}  // namespace
