// The C face called from many threads at once: one application's calls are
// carried out one at a time, and a destruction in the middle of them leaves
// every other call with a status, never a crash (run it under
// ThreadSanitizer and AddressSanitizer too).
#include "CFaceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kThreads = 4;

// The status of every call a worker made that was not OK, as text.
using Failures = std::vector<std::string>;

void Record(Failures& failures, const char* call, cashvigil_status status)
{
    if (status != CASHVIGIL_OK) {
        failures.push_back(std::string(call) + ": " + cashvigil_status_text(status) + ": " + cashvigil_last_error());
    }
}

}  // namespace

TEST_F(CFaceTest, ManyThreadsShareOneApplicationWhileTheEngineCallsTheCameras)
{
    std::atomic<bool> stop{false};
    CallJournal journal;
    std::vector<Failures> failures(kThreads);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                const std::string name = "Касса " + std::to_string((t + static_cast<std::size_t>(i)) % 5);
                cashvigil_channel* channel = nullptr;
                Record(failures[t], "channel",
                       cashvigil_application_channel(app, name.data(), name.size(), &channel));
                const std::string source = "COM" + std::to_string(i);
                Record(failures[t], "source", cashvigil_channel_set_source(channel, source.data(), source.size()));
                Record(failures[t], "enabled", cashvigil_channel_set_enabled(channel, i % 2));
                cashvigil_camera* camera = nullptr;
                Record(failures[t], "subscribe",
                       cashvigil_channel_subscribe(channel, &kJournalCamera, &journal, &camera));
                int32_t state = 0;
                Record(failures[t], "state", cashvigil_application_state(app, &state));
                Record(failures[t], "unsubscribe", cashvigil_camera_unsubscribe(camera));
                if (i % 50 == 49) {
                    // A channel of this thread's own: the others use theirs meanwhile.
                    const std::string own = "Своя " + std::to_string(t);
                    cashvigil_channel* mine = nullptr;
                    Record(failures[t], "own", cashvigil_application_channel(app, own.data(), own.size(), &mine));
                    Record(failures[t], "own enabled", cashvigil_channel_set_enabled(mine, 1));
                    Record(failures[t], "remove", cashvigil_channel_remove(mine));
                }
            }
        });
    }
    // The engine's side: the outputs it knows of, called all along.
    std::thread engineThread([&] {
        while (!stop.load()) {
            engine->SendCodeToEveryCameraManipulator(1);
            engine->TriggerEveryMonitorManipulator();
            Flush();
        }
    });
    for (std::thread& worker : workers) {
        worker.join();
    }
    stop.store(true);
    engineThread.join();
    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].front();
    }
    size_t count = 0;
    EXPECT_EQ(cashvigil_application_pos_kind_count(app, &count), CASHVIGIL_OK);
}

TEST_F(CFaceTest, ADestructionAmidCallsLeavesEveryOtherCallAStatus)
{
    cashvigil_channel* const channel = Channel("Касса");
    cashvigil_application* const shared = app;  // the workers' copy: `app` is cleared below
    std::atomic<int> calls{0};
    std::vector<std::vector<cashvigil_status>> seen(kThreads);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            // Until the destruction shows.
            for (;;) {
                cashvigil_status status = CASHVIGIL_OK;
                switch (t % 4) {
                case 0:
                    status = cashvigil_channel_set_enabled(channel, calls.load() % 2);
                    break;
                case 1: {
                    cashvigil_camera* camera = nullptr;
                    status = cashvigil_channel_subscribe(channel, &kJournalCamera, nullptr, &camera);
                    break;
                }
                case 2: {
                    cashvigil_channel* made = nullptr;
                    const std::string name = "K" + std::to_string(calls.load() % 7);
                    status = cashvigil_application_channel(shared, name.data(), name.size(), &made);
                    break;
                }
                default:
                    status = cashvigil_application_set_ui_values(shared, 1, 2);
                    break;
                }
                seen[t].push_back(status);
                ++calls;
                if (status == CASHVIGIL_BAD_HANDLE) {
                    return;
                }
            }
        });
    }
    // Let every worker get going, then destroy under their feet.
    while (calls.load() < 40 * static_cast<int>(kThreads)) {
        std::this_thread::yield();
    }
    ASSERT_EQ(cashvigil_application_destroy(shared), CASHVIGIL_OK);
    app = nullptr;
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (std::size_t t = 0; t < kThreads; ++t) {
        ASSERT_FALSE(seen[t].empty());
        EXPECT_EQ(seen[t].back(), CASHVIGIL_BAD_HANDLE) << "thread " << t;
        for (size_t i = 0; i + 1 < seen[t].size(); ++i) {
            EXPECT_EQ(seen[t][i], CASHVIGIL_OK) << "thread " << t << ", call " << i;
        }
    }
    EXPECT_EQ(cashvigil_application_set_visible(shared, 1), CASHVIGIL_BAD_HANDLE);
}
