// The C face over an engine whose shut-down throws and leaves a thread of it
// running: the library keeps what that thread reaches (the channel outputs,
// the records), but the host's C cameras and listeners are out of them before
// the application's destruction returns, so the host may free their data.
#include "CFaceTestSupport.h"
#include "Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

TEST(CFaceHostileEngineTest, NoHostCallbackRunsAfterTheDestructionReturnsThoughTheEnginesThreadsDo)
{
    auto journal = std::make_unique<CallJournal>();
    std::atomic<bool> stop{false};
    std::atomic<bool> appGone{false};
    std::atomic<long> roundsAfter{0};
    Gate enoughRounds;
    std::thread straggler;
    RecordingEngine::SetShutdownHook([&](RecordingEngine& engine) {
        Orvane::DelegatedApplicationConfigurer* const configurer = &engine.Configurer();
        straggler = std::thread([&, configurer] {
            while (!stop) {
                const Orvane::ChannelConfiguration record = configurer->GetChannelConfiguration(u"desk");
                record.cameraManipulator->SendCode(7);
                configurer->Report(8);
                if (appGone && ++roundsAfter == 200) {
                    enoughRounds.Open();
                }
            }
        });
        throw std::runtime_error("shut-down failed");  // with its thread still running
    });

    cashvigil_application* app = nullptr;
    ASSERT_EQ(cashvigil_application_create(&app), CASHVIGIL_OK);
    cashvigil_channel* desk = nullptr;
    ASSERT_EQ(cashvigil_application_channel(app, "desk", 4, &desk), CASHVIGIL_OK);
    ASSERT_EQ(cashvigil_channel_set_source(desk, "source", 6), CASHVIGIL_OK);
    cashvigil_camera* camera = nullptr;
    cashvigil_listener* listener = nullptr;
    ASSERT_EQ(cashvigil_channel_subscribe(desk, &kJournalCamera, journal.get(), &camera), CASHVIGIL_OK);
    ASSERT_EQ(cashvigil_application_add_listener(app, JournalNotify, journal.get(), &listener), CASHVIGIL_OK);

    EXPECT_EQ(cashvigil_application_destroy(app), CASHVIGIL_OK);
    RecordingEngine::SetShutdownHook(nullptr);
    journal.reset();  // the host frees its cameras' data: nothing may reach it now
    appGone = true;

    const bool ran = enoughRounds.WaitFor(30s);
    stop = true;
    straggler.join();
    EXPECT_TRUE(ran);
}
