// What an announcement costs the host thread, and how fast a burst goes
// through the notifier, each next to the bare ACE_Activation_Queue pipeline.
//
//   build/bin/bench_notifier --benchmark_counters_tabular=true
#include "BufferedNotifier.h"

#include <ace/Activation_Queue.h>
#include <ace/Method_Request.h>
#include <ace/Task.h>
#include <ace/Thread_Mutex.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kBurst = 100000;
constexpr int kIdentifiers = 1000;

// An engine that only counts the updates it receives.
class CountingEngine final : public Orvane::Application {
public:
    void UpdateChannel(const icu::UnicodeString&) override { ++updates; }
    void UpdateLog(const icu::UnicodeString&) override { ++updates; }
    void UpdateUi(const icu::UnicodeString&) override { ++updates; }
    bool IsDbConnected(const icu::UnicodeString&) override { return true; }
    void SetUiValues(std::int32_t, std::int32_t) override {}
    std::int32_t GetState() override { return 0; }
    std::atomic<long> updates{0};
};

std::vector<icu::UnicodeString> Identifiers()
{
    std::vector<icu::UnicodeString> ids;
    for (int i = 0; i < kIdentifiers; ++i) {
        ids.emplace_back(("channel-" + std::to_string(i)).c_str());
    }
    return ids;
}

// The bare pipeline: one worker thread taking empty requests from an
// activation queue with the notifier's bound.
class EmptyRequest final : public ACE_Method_Request {
public:
    int call() override { return 0; }
};

class Drained final : public ACE_Method_Request {
public:
    explicit Drained(std::promise<void>& done) : m_done(done) {}
    int call() override
    {
        m_done.set_value();
        return 0;
    }

private:
    std::promise<void>& m_done;
};

class Stop final : public ACE_Method_Request {
public:
    int call() override { return -1; }
};

class BarePipeline final : public ACE_Task_Base {
public:
    BarePipeline()
    {
        const std::size_t bytes = BufferedNotifier::kMaxQueuedRequests * sizeof(ACE_Method_Request);
        m_queue.queue()->high_water_mark(bytes);
        m_queue.queue()->low_water_mark(bytes);
        activate();
    }
    ~BarePipeline() override
    {
        Enqueue(std::make_unique<Stop>());
        wait();
    }
    void Enqueue(std::unique_ptr<ACE_Method_Request> request)
    {
        if (m_queue.enqueue(request.get()) != -1) {
            request.release();
        }
    }
    std::size_t Queued() const { return m_queue.method_count(); }
    int svc() override
    {
        for (;;) {
            const std::unique_ptr<ACE_Method_Request> request(m_queue.dequeue());
            if (request && request->call() == -1) {
                return 0;
            }
        }
    }

private:
    ACE_Activation_Queue m_queue;
};

// Announcements are timed in batches that fit the queue, and the worker is
// let drain between batches (untimed): this is the host thread's own cost when
// the queue has room, as it has outside a burst (bursts are measured below).
constexpr int kBatch = 1000;

template <typename Announce, typename Drained>
void TimeInBatches(benchmark::State& state, Announce announce, Drained drained)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            announce(i);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // Reported per announcement; the iteration count is fixed, since an
        // iteration really takes a whole batch and a drain.
        state.SetIterationTime(elapsed.count() / kBatch);
        while (!drained()) {
            std::this_thread::yield();
        }
    }
}

// One announcement on the host thread: set insertion under the lock; the
// first of a batch also queues the worker's wake-up.
void BM_Announce(benchmark::State& state)
{
    CountingEngine engine;
    BufferedNotifier notifier;
    notifier.SetEngine(&engine);
    const std::vector<icu::UnicodeString> ids = Identifiers();
    // Nothing to drain: however many announcements come, at most one wake-up
    // waits in the queue.
    TimeInBatches(
        state, [&](int i) { notifier.UpdateChannel(ids[static_cast<std::size_t>(i % kIdentifiers)]); },
        [] { return true; });
    notifier.SetEngine(nullptr);
}
BENCHMARK(BM_Announce)->UseManualTime()->Iterations(300)->Repetitions(9)->ReportAggregatesOnly(true);

// Underneath: one empty request queued for a worker thread.
void BM_BareEnqueue(benchmark::State& state)
{
    BarePipeline pipeline;
    TimeInBatches(
        state, [&](int) { pipeline.Enqueue(std::make_unique<EmptyRequest>()); },
        [&] { return pipeline.Queued() == 0; });
}
BENCHMARK(BM_BareEnqueue)->UseManualTime()->Iterations(300)->Repetitions(9)->ReportAggregatesOnly(true);

// Underneath: one set insertion of a pending identifier under an ACE mutex.
void BM_BareLockedInsert(benchmark::State& state)
{
    ACE_Thread_Mutex lock;
    std::set<icu::UnicodeString> pending;
    const std::vector<icu::UnicodeString> ids = Identifiers();
    std::size_t i = 0;
    for (auto _ : state) {
        lock.acquire();
        pending.insert(ids[i++ % ids.size()]);
        lock.release();
    }
}
BENCHMARK(BM_BareLockedInsert)->Repetitions(9)->ReportAggregatesOnly(true);

// 100,000 announcements over 1,000 identifiers from one host thread, until the
// worker has taken them all (the question's flush queues behind them).
void BM_Burst(benchmark::State& state)
{
    const std::vector<icu::UnicodeString> ids = Identifiers();
    long engineCalls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CountingEngine engine;
        auto notifier = std::make_unique<BufferedNotifier>();
        notifier->SetEngine(&engine);
        state.ResumeTiming();

        for (int i = 0; i < kBurst; ++i) {
            notifier->UpdateChannel(ids[static_cast<std::size_t>(i % kIdentifiers)]);
        }
        notifier->IsDbConnected("theOnlyLog");

        state.PauseTiming();
        engineCalls = engine.updates.load();
        notifier->SetEngine(nullptr);
        notifier.reset();
        if (engineCalls != kIdentifiers) {
            state.SkipWithError("the burst did not end in exactly one engine call per identifier");
        }
        state.ResumeTiming();
    }
    state.counters["engine_calls"] = static_cast<double>(engineCalls);
    state.counters["announcements/s"] =
        benchmark::Counter(static_cast<double>(kBurst) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Burst)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Underneath: 100,000 empty requests through a bare activation-queue
// pipeline with the same bound, until the worker has run them all.
void BM_BareBurst(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto pipeline = std::make_unique<BarePipeline>();
        std::promise<void> done;
        state.ResumeTiming();

        for (int i = 0; i < kBurst; ++i) {
            pipeline->Enqueue(std::make_unique<EmptyRequest>());
        }
        pipeline->Enqueue(std::make_unique<Drained>(done));
        done.get_future().wait();

        state.PauseTiming();
        pipeline.reset();
        state.ResumeTiming();
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(kBurst) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
