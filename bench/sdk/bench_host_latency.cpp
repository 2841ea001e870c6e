// How long the host's thread waits in each call while the engine is busy:
// 1,000 channels with 16 cameras each; the host calls the channel setters,
// GetChannel, SetVisible and SetLogSettings in bursts; an engine thread reads
// channel records (and drives their cameras) all the time, and one delivery
// in ten takes 100 ms. Prints p50, p99, p99.9 and the maximum of every call.
//
//   build/bin/bench_host_latency [--rounds N] [--realtime-host]
//
// 30 rounds (about 40 s) by default. --realtime-host runs the host's thread
// (only that one) under the real-time FIFO policy, as root, so that a busy
// machine's other processes do not preempt it: what remains are the waits
// the library causes, as on a quiet machine.
//
// The last column counts calls of 50 ms or more: calls that waited for a
// slow delivery (the maximum alone also holds the scheduler's time slices
// on a busy machine, which a call that takes no lock at all shows too).
//
// One round: a 150 ms burst of host calls, then a pause just over the
// notifier's one second, so the round's delivery starts during the pause and
// runs into the next burst: a host call that waited for a delivery shows as
// a latency of up to the delivery's length. Each burst ends with the log
// settings, so every delivery starts with the log record: where the engine
// takes its 100 ms.
//
// Written against cashvigil_sdk.h only, with an engine library of its own
// (this file defines Orvane::CreateApplication and ShutdownApplication).
#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 1000;
constexpr int kCamerasPerChannel = 16;
constexpr auto kBurst = std::chrono::milliseconds(150);
constexpr auto kPause = std::chrono::milliseconds(1020);
constexpr auto kSlowDelivery = std::chrono::milliseconds(100);
constexpr int kSlowEvery = 10;
// A call this long waited for (at least half of) a slow delivery: no time
// slice of a busy scheduler comes near it.
constexpr auto kLongWait = std::chrono::milliseconds(50);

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

// The engine: reads back every record it is told about; a reader thread
// reads channel records all the time and sends a text to each one's
// cameras; every tenth delivery (each starts with the log, which the host
// stores every round) takes 100 ms.
class BusyEngine final : public Orvane::Application {
public:
    explicit BusyEngine(Orvane::DelegatedApplicationConfigurer& configurer) : m_configurer(configurer)
    {
        m_reader = std::thread([this] { Read(); });
    }
    ~BusyEngine() override
    {
        m_stop = true;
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
        if (++m_passes % kSlowEvery == 0) {
            ++m_slowPasses;
            std::this_thread::sleep_for(kSlowDelivery);
        }
    }
    void UpdateUi(const icu::UnicodeString& identifier) override { m_configurer.GetUiConfiguration(identifier); }
    bool IsDbConnected(const icu::UnicodeString&) override { return true; }
    void SetUiValues(std::int32_t, std::int32_t) override {}
    std::int32_t GetState() override { return 0; }

    int SlowPasses() const { return m_slowPasses.load(); }
    long Reads() const { return m_reads.load(); }

private:
    void Read()
    {
        const icu::UnicodeString text(u"Молоко 1 x 89.90");
        std::vector<icu::UnicodeString> identifiers;
        std::size_t next = 0;
        std::int64_t time = 0;
        while (!m_stop) {
            if (next % 4096 == 0) {
                const std::list<icu::UnicodeString> listed = m_configurer.ListChannels();
                identifiers.assign(listed.begin(), listed.end());
            }
            if (identifiers.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++next;
                continue;
            }
            try {
                const Orvane::ChannelConfiguration record =
                    m_configurer.GetChannelConfiguration(identifiers[next % identifiers.size()]);
                if (record.cameraManipulator != nullptr && next % 8 == 0) {
                    record.cameraManipulator->SendText(++time, text);
                }
            } catch (const Orvane::UnknownIdentifierException&) {
            }
            ++next;
            m_reads.fetch_add(1, std::memory_order_relaxed);
        }
    }

    Orvane::DelegatedApplicationConfigurer& m_configurer;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passes{0};
    std::atomic<int> m_slowPasses{0};
    std::atomic<long> m_reads{0};
    std::thread m_reader;
};

BusyEngine* g_engine = nullptr;

// Latencies of one kind of host call, in nanoseconds.
class Samples {
public:
    explicit Samples(const char* name) : m_name(name) { m_ns.reserve(1u << 20); }
    template <typename Call>
    void Time(Call&& call)
    {
        const Clock::time_point start = Clock::now();
        call();
        m_ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }
    void Print()
    {
        std::sort(m_ns.begin(), m_ns.end());
        const auto over = static_cast<std::size_t>(
            m_ns.end() - std::upper_bound(m_ns.begin(), m_ns.end(), std::chrono::nanoseconds(kLongWait).count()));
        std::printf("%-22s %9zu %10.2f %10.2f %10.2f %12.2f %8zu\n", m_name, m_ns.size(), At(0.50), At(0.99),
                    At(0.999), m_ns.empty() ? 0.0 : static_cast<double>(m_ns.back()) / 1000.0, over);
    }

private:
    // Microseconds at quantile q: the smallest sample with at least q of all at or below it.
    double At(double q) const
    {
        if (m_ns.empty()) {
            return 0.0;
        }
        auto index = static_cast<std::size_t>(q * static_cast<double>(m_ns.size()));
        index = std::min(index, m_ns.size() - 1);
        return static_cast<double>(m_ns[index]) / 1000.0;
    }
    const char* m_name;
    std::vector<std::int64_t> m_ns;
};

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

    Samples getChannel("GetChannel");
    Samples setEnabled("SetEnabled (changes)");
    Samples setPosSource("SetPosSource (changes)");
    Samples setPosKind("SetPosKind (changes)");
    Samples setPosKindSame("SetPosKind (same)");
    Samples setVisible("SetVisible");
    Samples setLogSettings("SetLogSettings");

    std::printf("%d channels x %d cameras, %d rounds of a %lld ms burst and a %lld ms pause; one delivery in %d "
                "takes %lld ms%s\n",
                kChannels, kCamerasPerChannel, rounds, static_cast<long long>(kBurst.count()),
                static_cast<long long>(kPause.count()), kSlowEvery, static_cast<long long>(kSlowDelivery.count()),
                realtimeHost ? "; host thread real-time" : "");
    std::fflush(stdout);

    std::size_t iteration = 0;
    bool visible = true;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point end = Clock::now() + kBurst;
        while (Clock::now() < end) {
            const std::size_t c = iteration % kChannels;
            const std::size_t flip = (iteration / kChannels) % 2;
            PosChannel* channel = nullptr;
            getChannel.Time([&] { channel = app->GetChannel(names[c]); });
            setEnabled.Time([&] { channel->SetEnabled(flip == 0); });
            setPosSource.Time([&] { channel->SetPosSource(sources[c][flip]); });
            setPosKind.Time([&] { channel->SetPosKind(kinds[flip]); });
            setPosKindSame.Time([&] { channel->SetPosKind(kinds[flip]); });
            if (iteration % 1000 == 0) {
                visible = !visible;
                setVisible.Time([&] { app->SetVisible(visible); });
            }
            ++iteration;
        }
        // Last in the burst, so that every delivery starts with the log.
        log.dbPort = static_cast<std::int16_t>(round);
        setLogSettings.Time([&] { app->SetLogSettings(log); });
        std::this_thread::sleep_for(kPause);
    }
    const int slow = g_engine->SlowPasses();
    const long reads = g_engine->Reads();

    std::printf("%-22s %9s %10s %10s %10s %12s %8s\n", "host call (us)", "calls", "p50", "p99", "p99.9", "max",
                ">=50ms");
    for (Samples* samples : {&getChannel, &setEnabled, &setPosSource, &setPosKind, &setPosKindSame, &setVisible,
                             &setLogSettings}) {
        samples->Print();
    }
    std::printf("slow deliveries: %d; engine record reads: %ld\n", slow, reads);

    for (int i = 0; i < kChannels; ++i) {
        for (QuietCamera& camera : cameras[static_cast<std::size_t>(i)]) {
            UnSubscribeVidarraCamera(&camera, channels[static_cast<std::size_t>(i)]);
        }
    }
    app.reset();
    return slow > 0 ? 0 : 1;
}
