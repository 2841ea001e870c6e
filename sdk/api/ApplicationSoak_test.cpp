// Many lives of an application object, each ended with changes pending and
// the delivery timer armed, over an engine that is slow, now and then in the
// middle of a delivery or a question when the host deletes the application.
//
// CASHVIGIL_SOAK_CYCLES sets the number of lives (1,000 here; scripts/run-soak.sh
// runs more). The resident memory is printed along the way (it should stay
// flat); leaks show under LeakSanitizer, races under ThreadSanitizer.
#include "PosApplicationImpl.h"

#include "CallJournal.h"
#include "Gate.h"
#include "RecordingCamera.h"
#include "RecordingEngine.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Operation = RecordingEngine::Operation;

namespace {

int Cycles()
{
    const char* const text = std::getenv("CASHVIGIL_SOAK_CYCLES");
    const int cycles = text != nullptr ? std::atoi(text) : 0;
    return cycles > 0 ? cycles : 1000;
}

// Counts reports without keeping them, so the memory it holds stays flat.
class CountingListener final : public PosApplicationListener {
public:
    void Notify(const std::string&, std::int32_t) override { ++reports; }
    std::atomic<long> reports{0};
};

void PrintResident(int cycle)
{
    std::cout << "soak: after " << std::setw(6) << cycle << " cycles, resident memory " << std::setw(8)
              << sdktesting::ResidentBytes() / 1024 << " KiB" << std::endl;
}

TEST(ApplicationSoak, LivesEndedWithPendingChangesAnArmedTimerAndASlowEngine)
{
    const int cycles = Cycles();
    CallJournal journal;
    RecordingCamera camera(journal, "cam");  // the engine here never calls it
    CountingListener listener;
    const int shutdownsBefore = RecordingEngine::ShutdownCount();

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Gate entered;  // outlives the engine and its hooks
        auto app = std::make_unique<PosApplicationImpl>();
        RecordingEngine* const engine = RecordingEngine::Latest();
        // A slow engine: every call into it takes a moment.
        engine->SetFault([](Operation) { std::this_thread::sleep_for(200us); });
        app->AddListener(&listener);
        PosLogSettings settings;
        settings.dbServer = "db " + std::to_string(cycle);
        app->SetLogSettings(settings);
        std::vector<PosChannel*> channels;
        for (int c = 0; c < 3; ++c) {
            PosChannel* const channel = app->GetChannel("desk " + std::to_string(c));
            channel->SetPosKind("G2");
            channel->SetPosSource("source " + std::to_string(cycle));
            channel->SetEnabled(true);
            SubscribeVidarraCamera(&camera, channel);
            channels.push_back(channel);
        }
        if (cycle % 10 == 0) {
            app->IsDbConnected();  // a whole delivery and a question, each call slow
        }
        engine->Configurer().Report(cycle);

        if (cycle == cycles / 4 || cycle == cycles * 3 / 4) {
            // Deleted while the worker waits for an answer that comes late:
            // the host got false after three seconds; the deletion waits for
            // the engine to return, then nothing more reaches it.
            engine->SetFault([](Operation operation) {
                if (operation == Operation::IsDbConnected) {
                    std::this_thread::sleep_for(3200ms);
                }
            });
            EXPECT_FALSE(app->IsDbConnected());
        } else if (cycle == cycles / 2) {
            // Deleted in the middle of the timer's delivery.
            engine->SetFault([&entered](Operation operation) {
                if (operation == Operation::UpdateChannel) {
                    entered.Open();
                    std::this_thread::sleep_for(100ms);
                }
            });
            channels[1]->SetPosSource("late");
            EXPECT_TRUE(entered.WaitFor(10s));
        }

        // Left pending, with the timer armed, when the application goes.
        UnSubscribeVidarraCamera(&camera, channels[2]);
        app->RemoveChannel(channels[2]);
        channels[0]->SetEnabled(false);
        app->SetVisible(cycle % 2 == 0);
        app.reset();

        if (cycle == 100 || cycle % std::max(1, cycles / 10) == 0) {
            PrintResident(cycle);
        }
    }
    EXPECT_EQ(shutdownsBefore + cycles, RecordingEngine::ShutdownCount());
    EXPECT_EQ(cycles, listener.reports.load());
    EXPECT_TRUE(journal.Entries().empty());
}

}  // namespace
