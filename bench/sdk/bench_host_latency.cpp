// How long the host's thread waits in each call while an engine is busy, as
// a ratio to the same calls without one, both measured in the same run so
// that the machine's own noise cancels in the ratio.
//
//   build/bin/bench_host_latency [--rounds N] [--realtime-host]
//
// 1,000 channels with 16 cameras each. N rounds (default 30) alternate
// between quiet and busy, quiet first. A round is a burst of host calls, the
// same calls in every round of every build (10,000 times GetChannel and four
// channel setters, SetVisible every 1,000th time, the log settings last),
// and a pause just over the notifier's one second, so the round's delivery
// starts at the end of the pause and runs into the next round.
//   quiet: no engine thread reads anything; deliveries are quick (the
//          engine reads back the records it is told about, nothing more).
//   busy:  an engine thread reads the display record and channel records
//          at a fixed rate for the whole burst, driving the cameras of every
//          eighth channel it reads: the host starts its calls only once the
//          reader has said it reads, and the reader stops only once the
//          burst is over. The rate it achieved inside the bursts is printed
//          beside the target, so runs of two builds can be checked to have
//          carried the same load. The first delivery that runs into a busy
//          round and every tenth after it takes 100 ms.
// Printed per host call: p50, p99, p99.9 and max of both kinds of round, in
// microseconds, and busy over quiet for each where both kinds of round hold
// at least 10,000 samples of the call (ten beyond the p99.9; with fewer, the
// ratios are noise and print as "-": SetVisible and SetLogSettings); the
// calls of 50 ms or more (those waited for a slow delivery: no time slice of
// a busy scheduler comes near it); and whether the targets hold: the p99.9
// of every setter with ratios at most twice its quiet p99.9, and no host
// call above 10 ms.
//
// --realtime-host runs the host's thread (only that one) under the real-time
// FIFO policy, as root, so that the machine's other processes do not preempt
// it.
//
// Written against cashvigil_sdk.h only, with an engine library of its own
// (this file defines Orvane::CreateApplication and ShutdownApplication), so
// the same file measures any build of the library.
#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 1000;
constexpr int kCamerasPerChannel = 16;
// Each round's burst: this many passes of GetChannel and four setters.
constexpr std::size_t kPassesPerRound = 10000;
constexpr std::size_t kVisibleEvery = 1000;
constexpr auto kPause = std::chrono::milliseconds(1020);
constexpr auto kSlowDelivery = std::chrono::milliseconds(100);
constexpr int kSlowEvery = 10;
// The engine's reads in a busy round: every tick one batch of channel
// records, every kDisplayEvery ticks the display record.
constexpr auto kTick = std::chrono::milliseconds(1);
constexpr int kChannelReadsPerTick = 50;
constexpr int kDisplayEvery = 2;
constexpr auto kLongWait = std::chrono::milliseconds(50);
constexpr auto kMaxTarget = std::chrono::milliseconds(10);
constexpr double kTailRatioTarget = 2.0;
// A p99.9 with fewer samples beyond it than this is not compared.
constexpr std::size_t kMinSamplesForRatio = 10000;

class QuietCamera final : public VidarraCamera {
public:
    bool HostOperation0() override { return true; }
    bool OnPosText(std::int64_t, const std::string& text) override
    {
        m_bytes.fetch_add(text.size(), std::memory_order_relaxed);
        return true;
    }
    bool OnPosReset() override { return true; }
    bool HostOperation3() override { return true; }
    bool OnPosCode(std::int32_t) override { return true; }
    bool OnMonitorTrigger() override { return true; }
    bool OnMonitorTime(std::int64_t) override { return true; }

private:
    std::atomic<std::size_t> m_bytes{0};
};

// The engine: reads back every record it is told about; in busy rounds its
// reader thread reads at the fixed rate; deliveries that start while the
// next round is busy are slow one time in ten.
class BusyEngine final : public Orvane::Application {
public:
    explicit BusyEngine(Orvane::DelegatedApplicationConfigurer& configurer) : m_configurer(configurer)
    {
        m_reader = std::thread([this] { Read(); });
    }
    ~BusyEngine() override
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_reader.join();
    }
    BusyEngine(const BusyEngine&) = delete;
    BusyEngine& operator=(const BusyEngine&) = delete;

    void UpdateChannel(const icu::UnicodeString& identifier) override
    {
        try {
            m_configurer.GetChannelConfiguration(identifier);
        } catch (const Orvane::UnknownIdentifierException&) {
        }
    }
    void UpdateLog(const icu::UnicodeString& identifier) override
    {
        m_configurer.GetLogConfiguration(identifier);
        if (m_slowDeliveries.load() && m_busyPasses++ % kSlowEvery == 0) {
            ++m_slowPasses;
            std::this_thread::sleep_for(kSlowDelivery);
        }
    }
    void UpdateUi(const icu::UnicodeString& identifier) override { m_configurer.GetUiConfiguration(identifier); }
    bool IsDbConnected(const icu::UnicodeString&) override { return true; }
    void SetUiValues(std::int32_t, std::int32_t) override {}
    std::int32_t GetState() override { return 0; }

    // Deliveries from now on belong to a busy round (may be slow) or not.
    void SetSlowDeliveries(bool slow) { m_slowDeliveries = slow; }
    // The reader starts reading (busy) or stops (quiet); returns once the
    // reader has said so: started, it reads from its next moment on;
    // stopped, its reads and time of the burst are counted.
    void SetReading(bool reading)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reading = reading;
        m_changed.notify_all();
        m_acknowledged.wait(lock, [this, reading] { return m_active == reading; });
    }

    int SlowPasses() const { return m_slowPasses.load(); }
    // Reads and time inside the bursts, and the lowest rate of one burst.
    long DisplayReads() const { return m_displayReads.load(); }
    long ChannelReads() const { return m_channelReads.load(); }
    Clock::duration ReadingTime() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_readingTime;
    }
    double LowestChannelRate() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_lowestChannelRate;
    }

private:
    void Read()
    {
        const icu::UnicodeString text(u"Молоко 1 x 89.90");
        std::vector<icu::UnicodeString> identifiers;
        std::size_t next = 0;
        std::int64_t time = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_reading; });
                if (m_stop) {
                    return;
                }
                m_active = true;
            }
            m_acknowledged.notify_all();
            // Reading from the burst's first moment, at the fixed rate;
            // ticks missed on a busy machine are skipped, not caught up.
            const Clock::time_point began = Clock::now();
            const long channelReadsBefore = m_channelReads.load();
            Clock::time_point tick = began;
            for (long n = 0;; ++n) {
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    if (m_stop || !m_reading) {
                        const Clock::duration burst = Clock::now() - began;
                        m_readingTime += burst;
                        const double rate = static_cast<double>(m_channelReads.load() - channelReadsBefore) /
                                            std::chrono::duration<double>(burst).count();
                        m_lowestChannelRate = m_lowestChannelRate < 0.0 ? rate : std::min(m_lowestChannelRate, rate);
                        m_active = false;
                        lock.unlock();
                        m_acknowledged.notify_all();
                        break;
                    }
                }
                if (n % kDisplayEvery == 0 || identifiers.empty()) {
                    const Orvane::UiConfiguration display = m_configurer.GetUiConfiguration(u"theOnlyUi");
                    ++m_displayReads;
                    if (identifiers.size() != display.channels.size()) {
                        identifiers.clear();
                        for (const Orvane::UiChannelEntry& entry : display.channels) {
                            identifiers.push_back(entry.identifier);
                        }
                    }
                }
                for (int r = 0; r < kChannelReadsPerTick && !identifiers.empty(); ++r, ++next) {
                    try {
                        const Orvane::ChannelConfiguration record =
                            m_configurer.GetChannelConfiguration(identifiers[next % identifiers.size()]);
                        if (record.cameraManipulator != nullptr && next % 8 == 0) {
                            record.cameraManipulator->SendText(++time, text);
                        }
                    } catch (const Orvane::UnknownIdentifierException&) {
                    }
                    ++m_channelReads;
                }
                tick += kTick;
                const Clock::time_point now = Clock::now();
                if (tick < now - 10 * kTick) {
                    tick = now;
                }
                std::this_thread::sleep_until(tick);
            }
        }
    }

    Orvane::DelegatedApplicationConfigurer& m_configurer;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;       // to the reader
    std::condition_variable m_acknowledged;  // from the reader
    bool m_stop = false;
    bool m_reading = false;  // asked for
    bool m_active = false;   // the reader reads
    Clock::duration m_readingTime{};
    double m_lowestChannelRate = -1.0;
    std::atomic<bool> m_slowDeliveries{false};
    std::atomic<int> m_busyPasses{0};
    std::atomic<int> m_slowPasses{0};
    std::atomic<long> m_displayReads{0};
    std::atomic<long> m_channelReads{0};
    std::thread m_reader;
};

BusyEngine* g_engine = nullptr;

// Latencies of one kind of host call in one kind of round, in nanoseconds.
class Samples {
public:
    Samples() { m_ns.reserve(1u << 18); }
    template <typename Call>
    void Time(Call&& call)
    {
        const Clock::time_point start = Clock::now();
        call();
        m_ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }
    void Sort() { std::sort(m_ns.begin(), m_ns.end()); }
    std::size_t Count() const { return m_ns.size(); }
    // Microseconds at quantile q (1.0: the maximum): the smallest sample with
    // at least q of all at or below it.
    double At(double q) const
    {
        if (m_ns.empty()) {
            return 0.0;
        }
        auto index = static_cast<std::size_t>(q * static_cast<double>(m_ns.size()));
        index = std::min(index, m_ns.size() - 1);
        return static_cast<double>(m_ns[index]) / 1000.0;
    }
    std::size_t AtLeast(std::chrono::nanoseconds limit) const
    {
        return static_cast<std::size_t>(m_ns.end() - std::lower_bound(m_ns.begin(), m_ns.end(), limit.count()));
    }

private:
    std::vector<std::int64_t> m_ns;
};

// One host call, in quiet and busy rounds.
struct HostCall {
    const char* name;
    bool setter;  // held to the tail target
    Samples quiet;
    Samples busy;
};

double Ratio(double busy, double quiet)
{
    return quiet > 0.0 ? busy / quiet : 0.0;
}

}  // namespace

namespace Orvane {

Application* CreateApplication(DelegatedApplicationConfigurer* configurer)
{
    g_engine = new BusyEngine(*configurer);
    return g_engine;
}

void ShutdownApplication(Application* application)
{
    delete application;
    g_engine = nullptr;
}

}  // namespace Orvane

int main(int argc, char** argv)
{
    int rounds = 30;
    bool realtimeHost = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--realtime-host") == 0) {
            realtimeHost = true;
        }
        // Other arguments (the Google Benchmark flags scripts/run-benchmarks.sh
        // passes to every bench_ program) are ignored.
    }
    if (rounds < 2) {
        std::fprintf(stderr, "--rounds: at least 2 (one quiet, one busy)\n");
        return 1;
    }

    std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    std::vector<std::string> names;
    std::vector<PosChannel*> channels;
    std::vector<std::array<QuietCamera, kCamerasPerChannel>> cameras(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        names.push_back("Desk " + std::to_string(i));
        PosChannel* const channel = app->GetChannel(names.back());
        channels.push_back(channel);
        for (QuietCamera& camera : cameras[static_cast<std::size_t>(i)]) {
            SubscribeVidarraCamera(&camera, channel);
        }
        channel->SetPosKind("G2");
    }
    std::vector<std::array<std::string, 2>> sources;
    for (int i = 0; i < kChannels; ++i) {
        sources.push_back({"/var/pos/desk-" + std::to_string(i) + "-a.txt", "/var/pos/desk-" + std::to_string(i) + "-b.txt"});
    }
    const std::string kinds[2] = {"\xC0\xD2\xCE\xCB" "2", "SET Retail"};  // АТОЛ2 (Windows-1251), SET Retail
    PosLogSettings log;
    log.dbServer = "db.local";
    log.dbName = "events";
    app->IsDbConnected();  // everything so far delivered
    if (realtimeHost) {
        // After the set-up, so the library's and the engine's threads keep
        // the normal policy; only this thread's own calls are favoured.
        sched_param param{};
        param.sched_priority = 1;
        const int failed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        if (failed != 0) {
            std::fprintf(stderr, "--realtime-host: %s\n", std::strerror(failed));
            return 1;
        }
    }

    HostCall getChannel{"GetChannel", false, {}, {}};
    HostCall setEnabled{"SetEnabled (changes)", true, {}, {}};
    HostCall setPosSource{"SetPosSource (changes)", true, {}, {}};
    HostCall setPosKind{"SetPosKind (changes)", true, {}, {}};
    HostCall setPosKindSame{"SetPosKind (same)", true, {}, {}};
    HostCall setVisible{"SetVisible", true, {}, {}};
    HostCall setLogSettings{"SetLogSettings", true, {}, {}};
    HostCall* const calls[] = {&getChannel, &setEnabled, &setPosSource, &setPosKind,
                               &setPosKindSame, &setVisible, &setLogSettings};

    const double tickSeconds = std::chrono::duration<double>(kTick).count();
    std::printf("%d channels x %d cameras; %d rounds (quiet and busy by turns) of a burst of %zu passes of "
                "GetChannel and four setters and a %lld ms pause; busy: the engine reads %.0f display and %.0f "
                "channel records a second during the burst, and one delivery in %d takes %lld ms%s\n",
                kChannels, kCamerasPerChannel, rounds, kPassesPerRound,
                static_cast<long long>(kPause.count()), 1.0 / (tickSeconds * kDisplayEvery),
                kChannelReadsPerTick / tickSeconds, kSlowEvery, static_cast<long long>(kSlowDelivery.count()),
                realtimeHost ? "; host thread real-time" : "");
    std::fflush(stdout);

    std::size_t iteration = 0;
    bool visible = true;
    Clock::duration burstTime{};
    for (int round = 0; round < rounds; ++round) {
        const bool busy = round % 2 == 1;
        if (busy) {
            g_engine->SetReading(true);
        }
        auto sample = [busy](HostCall& call) -> Samples& { return busy ? call.busy : call.quiet; };
        const Clock::time_point burstStart = Clock::now();
        for (std::size_t pass = 0; pass < kPassesPerRound; ++pass) {
            const std::size_t c = iteration % kChannels;
            const std::size_t flip = (iteration / kChannels) % 2;
            PosChannel* channel = nullptr;
            sample(getChannel).Time([&] { channel = app->GetChannel(names[c]); });
            sample(setEnabled).Time([&] { channel->SetEnabled(flip == 0); });
            sample(setPosSource).Time([&] { channel->SetPosSource(sources[c][flip]); });
            sample(setPosKind).Time([&] { channel->SetPosKind(kinds[flip]); });
            sample(setPosKindSame).Time([&] { channel->SetPosKind(kinds[flip]); });
            if (iteration % kVisibleEvery == 0) {
                visible = !visible;
                sample(setVisible).Time([&] { app->SetVisible(visible); });
            }
            ++iteration;
        }
        // Last in the burst, so that every delivery starts with the log.
        log.dbPort = static_cast<std::int16_t>(round);
        sample(setLogSettings).Time([&] { app->SetLogSettings(log); });
        burstTime += Clock::now() - burstStart;
        if (busy) {
            g_engine->SetReading(false);
        }
        // This round's delivery runs into the next round: slow only if that
        // one is busy.
        g_engine->SetSlowDeliveries(round % 2 == 0);
        std::this_thread::sleep_for(kPause);
    }
    app->IsDbConnected();  // the last delivery has ended

    const double readingSeconds = std::chrono::duration<double>(g_engine->ReadingTime()).count();
    std::printf("bursts: %.0f ms on average; engine reading inside the busy bursts: %.2f s, %.0f display and %.0f "
                "channel records a second (target %.0f and %.0f; lowest burst %.0f channel records a second); "
                "slow deliveries: %d\n",
                std::chrono::duration<double, std::milli>(burstTime).count() / rounds, readingSeconds,
                static_cast<double>(g_engine->DisplayReads()) / readingSeconds,
                static_cast<double>(g_engine->ChannelReads()) / readingSeconds, 1.0 / (tickSeconds * kDisplayEvery),
                kChannelReadsPerTick / tickSeconds, g_engine->LowestChannelRate(), g_engine->SlowPasses());
    std::printf("%-22s %8s | %8s %8s %8s %9s | %8s %8s %8s %9s | %6s %6s %6s %6s | %6s\n", "host call (us)", "calls",
                "quiet50", "p99", "p99.9", "max", "busy50", "p99", "p99.9", "max", "x p50", "x p99", "x p99.9",
                "x max", ">=50ms");
    bool tailsHeld = true;
    double longest = 0.0;
    std::string withoutRatios;
    for (HostCall* const call : calls) {
        call->quiet.Sort();
        call->busy.Sort();
        const Samples& q = call->quiet;
        const Samples& b = call->busy;
        const bool compared = q.Count() >= kMinSamplesForRatio && b.Count() >= kMinSamplesForRatio;
        char ratios[64];
        if (compared) {
            std::snprintf(ratios, sizeof ratios, "%6.2f %6.2f %6.2f %6.2f", Ratio(b.At(0.50), q.At(0.50)),
                          Ratio(b.At(0.99), q.At(0.99)), Ratio(b.At(0.999), q.At(0.999)),
                          Ratio(b.At(1.0), q.At(1.0)));
        } else {
            std::snprintf(ratios, sizeof ratios, "%6s %6s %6s %6s", "-", "-", "-", "-");
            withoutRatios += (withoutRatios.empty() ? "" : ", ") + std::string(call->name);
        }
        std::printf("%-22s %8zu | %8.2f %8.2f %8.2f %9.2f | %8.2f %8.2f %8.2f %9.2f | %s | %6zu\n", call->name,
                    q.Count() + b.Count(), q.At(0.50), q.At(0.99), q.At(0.999), q.At(1.0), b.At(0.50), b.At(0.99),
                    b.At(0.999), b.At(1.0), ratios, q.AtLeast(kLongWait) + b.AtLeast(kLongWait));
        if (call->setter && compared && Ratio(b.At(0.999), q.At(0.999)) > kTailRatioTarget) {
            tailsHeld = false;
        }
        longest = std::max({longest, q.At(1.0), b.At(1.0)});
    }
    if (!withoutRatios.empty()) {
        std::printf("no ratios (fewer than %zu samples in a kind of round, too few for a p99.9): %s\n",
                    kMinSamplesForRatio, withoutRatios.c_str());
    }
    const double maxTargetUs = std::chrono::duration<double, std::micro>(kMaxTarget).count();
    std::printf("targets: setters' p99.9 at most %.0fx the quiet one (where compared): %s; no call above %.0f ms: %s "
                "(longest %.2f ms)\n",
                kTailRatioTarget, tailsHeld ? "held" : "MISSED", maxTargetUs / 1000.0,
                longest <= maxTargetUs ? "held" : "MISSED", longest / 1000.0);

    for (int i = 0; i < kChannels; ++i) {
        for (QuietCamera& camera : cameras[static_cast<std::size_t>(i)]) {
            UnSubscribeVidarraCamera(&camera, channels[static_cast<std::size_t>(i)]);
        }
    }
    app.reset();
    return 0;
}
