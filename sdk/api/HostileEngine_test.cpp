// Engines that fail, stall or keep calling: the library neither crashes nor
// hangs nor loses a change, and the host's thread waits for the engine only
// in the calls that ask it something (at most three seconds for the question).
#include "PosApplicationImpl.h"

#include "ApplicationFixture.h"
#include "CallJournal.h"
#include "Gate.h"
#include "RecordingCamera.h"
#include "RecordingListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using Operation = RecordingEngine::Operation;
using Clock = std::chrono::steady_clock;

namespace {

struct Failure {
    const char* name;
    std::function<void()> raise;
};

// What an engine may throw: its own exception, a standard one, and a type
// the library knows nothing of.
const Failure kFailures[] = {
    {"NotConnectedException", [] { throw Orvane::NotConnectedException(); }},
    {"standard exception", [] { throw std::runtime_error("engine fault"); }},
    {"unknown type", [] { throw 42; }},
};

bool Throws(const std::function<void()>& call, const Failure& failure)
{
    try {
        call();
    } catch (const Orvane::NotConnectedException&) {
        return std::string(failure.name) == "NotConnectedException";
    } catch (const std::runtime_error& error) {
        return std::string(failure.name) == "standard exception" && std::string(error.what()) == "engine fault";
    } catch (int value) {
        return std::string(failure.name) == "unknown type" && value == 42;
    }
    return false;
}

using HostileEngineTest = ApplicationFixture;

// Failures inside a delivery or the question are caught on the worker: the
// host's calls return, the question answers (false when it was the one that
// failed), and changes made afterwards reach the engine.
TEST_F(HostileEngineTest, ThrowingDeliveriesAndQuestionsReachNoHostAndLoseNoLaterChange)
{
    PosChannel* const desk = app->GetChannel("desk");
    bool enabled = false;
    PosLogSettings settings;
    for (const Failure& failure : kFailures) {
        for (const Operation failing :
             {Operation::UpdateLog, Operation::UpdateChannel, Operation::UpdateUi, Operation::IsDbConnected}) {
            SCOPED_TRACE(std::string(failure.name) + " from operation " + std::to_string(static_cast<int>(failing)));
            engine->SetFault([&](Operation operation) {
                if (operation == failing) {
                    failure.raise();
                }
            });
            settings.dbPort = static_cast<std::int16_t>(settings.dbPort + 1);
            app->SetLogSettings(settings);
            desk->SetEnabled(enabled = !enabled);
            app->SetVisible(enabled);
            const Clock::time_point asked = Clock::now();
            EXPECT_EQ(failing != Operation::IsDbConnected, app->IsDbConnected());
            EXPECT_LT(Clock::now() - asked, 2500ms);  // answered, not timed out

            engine->SetFault(nullptr);
            engine->TakeUpdates();
            app->SetLogSettings(settings);
            desk->SetEnabled(enabled = !enabled);
            app->SetVisible(enabled);
            EXPECT_THAT(Flush(), ElementsAre("L:theOnlyLog", "C:desk", "U:theOnlyUi"));
        }
    }
}

// What the engine throws from the calls the host makes of it directly, and
// from its creation, reaches the host unchanged; the library goes on.
TEST_F(HostileEngineTest, ThrowingDirectCallsReachTheHostUnchangedAndTheLibraryGoesOn)
{
    for (const Failure& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        engine->SetFault([&](Operation operation) {
            if (operation == Operation::SetUiValues || operation == Operation::GetState) {
                failure.raise();
            }
        });
        EXPECT_TRUE(Throws([&] { app->SetUiValues(1, 2); }, failure));
        EXPECT_TRUE(Throws([&] { app->GetState(); }, failure));
        engine->SetFault(nullptr);
        app->SetVisible(false);
        EXPECT_THAT(Flush(), Contains("U:theOnlyUi"));

        RecordingEngine::SetCreateHook(failure.raise);
        EXPECT_TRUE(Throws([] { PosApplicationImpl failed; }, failure));
        RecordingEngine::SetCreateHook(nullptr);
    }
    PosApplicationImpl fine;
    EXPECT_NE(nullptr, fine.GetChannel("after"));
}

// The worker is stuck in the engine (a delivery, or an earlier question the
// engine answers only much later): the host's setters and GetChannel return
// at once however many it makes, and its question answers false within
// three seconds.
TEST(HostileEngineStuck, HostCallsDoNotWaitForAStuckWorker)
{
    for (const Operation stuckIn : {Operation::UpdateUi, Operation::IsDbConnected}) {
        SCOPED_TRACE(stuckIn == Operation::UpdateUi ? "a slow delivery" : "a late answer");
        auto app = std::make_unique<PosApplicationImpl>();
        RecordingEngine* const engine = RecordingEngine::Latest();
        PosChannel* const desk = app->GetChannel("desk");
        app->IsDbConnected();
        Gate entered;
        Gate release;  // stands for an engine call of ten seconds or more
        engine->SetFault([&](Operation operation) {
            if (operation == stuckIn) {
                entered.Open();
                release.Wait();
            }
        });

        auto host = std::async(std::launch::async, [&] {
            std::vector<Clock::duration> questions;
            if (stuckIn == Operation::UpdateUi) {
                app->SetVisible(false);  // the timer's delivery gets stuck a second later
                entered.WaitFor(10s);
            } else {
                const Clock::time_point start = Clock::now();
                EXPECT_FALSE(app->IsDbConnected());  // the engine is still answering after this
                questions.push_back(Clock::now() - start);
            }
            Clock::duration longest{};
            for (int i = 0; i < 5000; ++i) {
                const Clock::time_point start = Clock::now();
                desk->SetEnabled(i % 2 == 0);
                desk->SetPosSource("source " + std::to_string(i));
                app->SetVisible(i % 2 == 0);
                if (i % 50 == 0) {
                    app->GetChannel("desk " + std::to_string(i));
                }
                longest = std::max(longest, Clock::now() - start);
            }
            const Clock::time_point start = Clock::now();
            EXPECT_FALSE(app->IsDbConnected());
            questions.push_back(Clock::now() - start);
            return std::make_pair(longest, questions);
        });
        const bool returned = host.wait_for(20s) == std::future_status::ready;
        release.Open();
        ASSERT_TRUE(returned) << "the host waited for the stuck engine";
        const auto [longest, questions] = host.get();
        EXPECT_TRUE(entered.IsOpen());
        EXPECT_LT(longest, 1s);  // no wait for the engine: scheduling noise only
        for (const Clock::duration waited : questions) {
            EXPECT_GE(waited, 2900ms);
            EXPECT_LT(waited, 4500ms);  // three seconds and generous scheduling slack
        }

        // Everything made meanwhile reaches the engine afterwards.
        engine->SetFault(nullptr);
        app->IsDbConnected();
        EXPECT_EQ("source 4999", [&] {
            std::string utf8;
            return engine->Configurer().GetChannelConfiguration(u"desk").posSource.toUTF8String(utf8);
        }());
        EXPECT_THAT(engine->TakeUpdates(), Contains("C:desk"));
        EXPECT_FALSE(engine->Ui().visible);
        app.reset();
    }
}

// Deleting the application while the engine takes long over a call and more
// calls wait behind it (four questions in the queue, or the rest of a
// delivery of five channels): the deletion waits for the one engine call
// under way, no longer, and the engine is called no more once the deletion
// began. Questions still waiting answer false.
TEST(HostileEngineStuck, DeletionWaitsForTheEngineCallUnderWayOnly)
{
    struct Case {
        const char* name;
        Operation slow;
        std::chrono::milliseconds callTime;  // each call of the slow kind
    };
    const Case cases[] = {
        // Each question gives up after three seconds, and stays queued.
        {"four questions abandoned", Operation::IsDbConnected, 5000ms},
        {"a delivery of five channels", Operation::UpdateChannel, 800ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = std::make_unique<PosApplicationImpl>();
        RecordingEngine* const engine = RecordingEngine::Latest();
        app->IsDbConnected();  // the first display record is delivered
        std::mutex calledLock;
        std::vector<Clock::time_point> called;  // when the engine began a slow call
        Gate entered;
        engine->SetFault([&](Operation operation) {
            if (operation == c.slow) {
                {
                    const std::lock_guard<std::mutex> guard(calledLock);
                    called.push_back(Clock::now());
                }
                entered.Open();
                std::this_thread::sleep_for(c.callTime);  // the engine's own slowness
            }
        });
        if (c.slow == Operation::IsDbConnected) {
            // The host asks again each time the answer did not come: by the
            // fourth, the worker is two engine calls behind.
            for (int i = 0; i < 4; ++i) {
                const Clock::time_point start = Clock::now();
                EXPECT_FALSE(app->IsDbConnected());
                EXPECT_LT(Clock::now() - start, 4500ms);
            }
        } else {
            for (int i = 0; i < 5; ++i) {
                app->GetChannel("desk " + std::to_string(i))->SetPosSource("source");
            }
            ASSERT_TRUE(entered.WaitFor(10s));
        }

        const Clock::time_point deletion = Clock::now();
        app.reset();
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - deletion).count();
        std::printf("%s: deleting the application took %lld ms (one engine call: %lld ms)\n", c.name,
                    static_cast<long long>(tookMs), static_cast<long long>(c.callTime.count()));
        // The rest of the call under way at most, with a loaded machine's slack.
        EXPECT_LT(tookMs, c.callTime.count() + 1000);
        const std::lock_guard<std::mutex> guard(calledLock);
        for (const Clock::time_point& began : called) {
            EXPECT_LT(began, deletion) << "the engine was called after the deletion began";
        }
    }
}

// The engine's own threads read every record, report to the listeners and
// drive every output they find, without pause, while the host works and
// until the engine's shut-down has joined them; inside its shut-down the
// engine calls all of it once more.
TEST(HostileEngineThreads, EngineCallsTheLibraryUntilItsShutdownEnds)
{
    CallJournal journal;
    RecordingCamera camera(journal, "cam");
    RecordingListener listener(journal, "listener");
    std::atomic<bool> stop{false};
    std::atomic<long> engineCalls{0};
    std::thread hammer;

    // One round of everything an engine may call, as an engine thread does it.
    const auto callEverything = [&engineCalls](Orvane::DelegatedApplicationConfigurer& configurer) {
        for (const icu::UnicodeString& id : configurer.ListChannels()) {
            try {
                const Orvane::ChannelConfiguration record = configurer.GetChannelConfiguration(id);
                record.cameraManipulator->SendText(1, u"Строка");
                record.cameraManipulator->SendCode(2);
                record.cameraManipulator->Reset();
            } catch (const Orvane::UnknownIdentifierException&) {
                // removed meanwhile
            }
        }
        for (const Orvane::UiChannelEntry& entry : configurer.GetUiConfiguration(u"theOnlyUi").channels) {
            entry.monitorManipulator->Trigger();
            entry.monitorManipulator->SendTime(3);
        }
        for (const icu::UnicodeString& id : configurer.ListLogs()) {
            configurer.GetLogConfiguration(id);
        }
        configurer.ListUis();
        configurer.Report(4);
        ++engineCalls;
    };
    RecordingEngine::SetShutdownHook([&](RecordingEngine& engine) {
        callEverything(engine.Configurer());
        stop = true;
        hammer.join();  // the engine ends its own threads before it returns
        callEverything(engine.Configurer());
    });

    auto app = std::make_unique<PosApplicationImpl>();
    Orvane::DelegatedApplicationConfigurer& configurer = RecordingEngine::Latest()->Configurer();
    hammer = std::thread([&] {
        while (!stop) {
            callEverything(configurer);
        }
    });

    // Half a second of host work at least, with channels coming and going.
    std::vector<PosChannel*> live;
    const Clock::time_point until = Clock::now() + 500ms;
    for (int i = 0; i < 300 || Clock::now() < until; ++i) {
        PosChannel* const channel = app->GetChannel("desk " + std::to_string(i));
        channel->SetEnabled(true);
        channel->SetPosSource("source " + std::to_string(i));
        SubscribeVidarraCamera(&camera, channel);
        live.push_back(channel);
        if (i % 3 == 0) {
            app->AddListener(&listener);
        } else if (i % 3 == 1) {
            app->RemoveListener(&listener);
        }
        if (live.size() > 20) {
            UnSubscribeVidarraCamera(&camera, live.front());
            app->RemoveChannel(live.front());
            live.erase(live.begin());
        }
        if (i % 10 == 9) {
            app->IsDbConnected();
        }
        app->SetVisible(i % 2 == 0);
    }
    app.reset();  // cameras still subscribed: nothing may call them after this
    RecordingEngine::SetShutdownHook(nullptr);
    const std::size_t seen = journal.Entries().size();
    EXPECT_GT(engineCalls.load(), 2);
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(seen, journal.Entries().size());
}

// An engine whose shut-down throws may leave its threads running: what they
// reach (the records and every channel output) stays alive after the
// application is gone, and the host's camera still hears from them.
TEST(HostileEngineThreads, ThreadsOfAnEngineWhoseShutdownThrowsStillFindTheirRecordsAndOutputs)
{
    CallJournal journal;
    RecordingCamera camera(journal, "cam");  // the host keeps it, as a host does
    std::atomic<bool> stop{false};
    std::atomic<bool> appGone{false};
    std::atomic<long> roundsAfter{0};
    std::atomic<long> badReads{0};
    Gate enoughRounds;
    std::thread straggler;

    RecordingEngine::SetShutdownHook([&](RecordingEngine& engine) {
        Orvane::DelegatedApplicationConfigurer* const configurer = &engine.Configurer();
        straggler = std::thread([&, configurer] {
            while (!stop) {
                const std::list<icu::UnicodeString> ids = configurer->ListChannels();
                const Orvane::ChannelConfiguration record = configurer->GetChannelConfiguration(u"desk");
                const Orvane::UiConfiguration display = configurer->GetUiConfiguration(u"theOnlyUi");
                if (ids.size() != 1 || record.posSource != u"source" || display.channels.size() != 1) {
                    ++badReads;
                }
                record.cameraManipulator->SendCode(7);
                display.channels.front().monitorManipulator->Trigger();
                if (appGone && ++roundsAfter == 200) {
                    enoughRounds.Open();
                }
            }
        });
        throw std::runtime_error("shut-down failed");  // with its thread still running
    });

    auto app = std::make_unique<PosApplicationImpl>();
    PosChannel* const desk = app->GetChannel("desk");
    desk->SetPosSource("source");
    SubscribeVidarraCamera(&camera, desk);
    app.reset();
    RecordingEngine::SetShutdownHook(nullptr);
    const std::size_t heardAtTeardown = journal.Entries().size();
    appGone = true;

    const bool ran = enoughRounds.WaitFor(30s);
    stop = true;
    straggler.join();
    ASSERT_TRUE(ran);
    EXPECT_EQ(0, badReads.load());
    EXPECT_GT(journal.Entries().size(), heardAtTeardown);
}

// Engine threads that read every record in a tight loop do not hold the host
// up for good, and the last value of every record reaches the engine.
// Texts up to 27 UTF-16 units live inside the UnicodeString; longer ones in
// a buffer that copies share, counted by ICU (which ThreadSanitizer does not
// see: sdk/tsan.supp), so both kinds are read across threads here.
TEST(HostileEngineThreads, EngineReadingEveryRecordInATightLoop)
{
    struct Case {
        const char* name;
        std::string prefix;  // of every kind and source
    };
    const Case cases[] = {
        {"short texts", ""},
        {"texts in shared buffers", "/var/spool/pos/receipts/of-this-desk/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = std::make_unique<PosApplicationImpl>();
        RecordingEngine* const engine = RecordingEngine::Latest();
        Orvane::DelegatedApplicationConfigurer& configurer = engine->Configurer();
        std::atomic<bool> stop{false};
        std::atomic<long> reads{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < 2; ++r) {
            readers.emplace_back([&] {
                while (!stop) {
                    for (const icu::UnicodeString& id : configurer.ListChannels()) {
                        try {
                            configurer.GetChannelConfiguration(id);
                        } catch (const Orvane::UnknownIdentifierException&) {
                        }
                        ++reads;
                    }
                    configurer.GetUiConfiguration(u"theOnlyUi");
                }
            });
        }

        std::vector<std::string> lastSource(50);
        auto host = std::async(std::launch::async, [&] {
            std::vector<PosChannel*> channels;
            for (int i = 0; i < 50; ++i) {
                channels.push_back(app->GetChannel(c.prefix + "desk " + std::to_string(i)));
            }
            const Clock::time_point until = Clock::now() + 1s;
            for (int n = 0; n < 4000 || Clock::now() < until; ++n) {
                const std::size_t channel = static_cast<std::size_t>(n % 50);
                channels[channel]->SetPosKind(c.prefix + "kind " + std::to_string(n));
                channels[channel]->SetPosSource(c.prefix + "source " + std::to_string(n));
                lastSource[channel] = c.prefix + "source " + std::to_string(n);
            }
            app->IsDbConnected();
        });
        if (host.wait_for(60s) != std::future_status::ready) {
            std::fprintf(stderr, "the host stopped moving while the engine read records\n");
            std::abort();  // the threads cannot be unwound
        }
        stop = true;
        for (std::thread& reader : readers) {
            reader.join();
        }
        EXPECT_GT(reads.load(), 0);
        for (int i = 0; i < 50; ++i) {
            const Orvane::ChannelConfiguration record = engine->Channel(c.prefix + "desk " + std::to_string(i));
            std::string source;
            EXPECT_EQ(lastSource[static_cast<std::size_t>(i)], record.posSource.toUTF8String(source));
        }
        app.reset();
    }
}

}  // namespace
