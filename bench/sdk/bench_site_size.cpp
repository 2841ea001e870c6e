// What a site's size costs: sites of 1,000, 4,000 and 16,000 channels made
// the way a host makes them (GetChannel, then SetEnabled(true)), then the
// host's calls and the engine's read of the whole display record timed at
// each size, each printed with its ratio to the first size's figure of the
// same run (so that the machine's own speed cancels in the ratio).
//
//   build/bin/bench_site_size [--rounds N] [--sizes 1000,4000,16000]
//
// Per size: the time to make the site, per channel, and the resident memory
// it added; then N rounds (default 15) that visit every site in turn, each
// visit timing batches of SetVisible, of SetPosSource on channels spread
// over the whole site (each call a real change, so each stores) and on one
// channel only (the same work with the channel in the cache), of GetName on
// channels as spread, each call waiting for the one before (the floor: one
// trip to the channel's own memory, which any call on a channel makes; not
// held to the target), and of one channel added and removed again
// (GetChannel, SetEnabled(true), RemoveChannel); then N rounds of one read
// of the display record by the engine (GetUiConfiguration, as the engine
// makes it after every display change) on a thread of its own.
// Figures are medians over the rounds, in processor time of the calling
// thread (what the call costs, whatever else the machine runs: on a busy
// machine its wall-clock time also holds the time slices of other
// processes); the time to make a site is given both ways. Targets: every host call at the
// largest size at most 1.5 times its cost at the first; 16,000 channels made
// in under 2 s; the engine's read linear in the number of channels (its cost
// per channel within a factor of two of the first size's).
//
// Written against cashvigil_sdk.h and orvane_sdk.h only, with an engine
// library of its own that reads nothing by itself (this file defines
// Orvane::CreateApplication and ShutdownApplication): what is timed is the
// library, not an engine's work.
#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSetVisibleBatch = 200;
constexpr int kSetterBatch = 200;
constexpr int kAddRemoveBatch = 50;
constexpr double kHostRatioTarget = 1.5;
constexpr double kMakeLargestTarget = 2.0;  // seconds, for 16,000 channels

// Told of changes, reads nothing: the benchmark reads for it.
class IdleEngine final : public Orvane::Application {
public:
    void UpdateChannel(const icu::UnicodeString& /*identifier*/) override {}
    void UpdateLog(const icu::UnicodeString& /*identifier*/) override {}
    void UpdateUi(const icu::UnicodeString& /*identifier*/) override {}
    bool IsDbConnected(const icu::UnicodeString& /*logIdentifier*/) override { return true; }
    void SetUiValues(std::int32_t /*first*/, std::int32_t /*second*/) override {}
    std::int32_t GetState() override { return 0; }
};

Orvane::DelegatedApplicationConfigurer* g_lastConfigurer = nullptr;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Processor time of the calling thread, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Site {
    int size = 0;
    std::unique_ptr<PosApplication> app;
    Orvane::DelegatedApplicationConfigurer* engineView = nullptr;  // the application's storage, as the engine sees it
    std::vector<PosChannel*> channels;
    std::vector<unsigned char> sourceShown;  // which of the two sources each channel has
    double makeSeconds = 0;  // wall clock
    double makeProcessorSeconds = 0;
    long memoryKilobytes = 0;
    std::size_t setterCursor = 0;
    int extra = 0;
    bool visible = true;
    // Per round, in seconds per call.
    std::vector<double> setVisible, setter, setterOneChannel, nameSpread, addRemove, engineRead;
};

void Make(Site& site)
{
    const long memoryBefore = ResidentKilobytes();
    site.app.reset(CreatePosApplication(0));
    site.engineView = g_lastConfigurer;
    std::vector<std::string> names;
    for (int i = 0; i < site.size; ++i) {
        names.push_back("Cash desk " + std::to_string(i));
    }
    const Clock::time_point start = Clock::now();
    const double processorStart = ThreadSeconds();
    for (const std::string& name : names) {
        PosChannel* const channel = site.app->GetChannel(name);
        channel->SetEnabled(true);
        site.channels.push_back(channel);
    }
    site.makeProcessorSeconds = ThreadSeconds() - processorStart;
    site.makeSeconds = Seconds(Clock::now() - start);
    site.memoryKilobytes = ResidentKilobytes() - memoryBefore;
    site.sourceShown.assign(static_cast<std::size_t>(site.size), 0);
}

void Visit(Site& site)
{
    double start = ThreadSeconds();
    for (int i = 0; i < kSetVisibleBatch; ++i) {
        site.visible = !site.visible;
        site.app->SetVisible(site.visible);
    }
    site.setVisible.push_back((ThreadSeconds() - start) / kSetVisibleBatch);

    // Channels a large prime apart: spread over the whole site, as a host's
    // changes of many desks are.
    std::vector<std::size_t> picked;
    for (int i = 0; i < kSetterBatch; ++i) {
        site.setterCursor = (site.setterCursor + 7919) % site.channels.size();
        picked.push_back(site.setterCursor);
    }
    // Two texts for all channels: the benchmark's own data stays in the
    // cache, whatever the site's size.
    static const std::string kSources[2] = {"/var/pos/desk-a.txt", "/var/pos/desk-b.txt"};
    start = ThreadSeconds();
    for (const std::size_t n : picked) {
        unsigned char& shown = site.sourceShown[n];
        shown = shown == 0 ? 1 : 0;
        site.channels[n]->SetPosSource(kSources[shown]);
    }
    site.setter.push_back((ThreadSeconds() - start) / kSetterBatch);

    // The floor under any call on a channel of a large site: GetName reads
    // the channel object and nothing else, on channels as spread (half the
    // site away from the setter's, which are in the cache now). Each call
    // waits for the one before (the next index depends on its result, as a
    // setter's locks make a setter wait), so each costs one trip to wherever
    // the channel's memory is.
    std::size_t carry = 0;
    start = ThreadSeconds();
    for (const std::size_t n : picked) {
        const std::size_t at = (n + site.channels.size() / 2 + carry) % site.channels.size();
        carry = site.channels[at]->GetName().size() >> 20;  // 0, known only once the name is read
    }
    site.nameSpread.push_back((ThreadSeconds() - start) / kSetterBatch);
    if (carry != 0) {
        std::abort();
    }

    // The same calls on one channel: the same work, with the channel's data
    // in the processor's cache. Beside the row above it shows how much of a
    // large site's cost is memory the cache no longer holds.
    PosChannel* const one = site.channels[site.channels.size() / 2];
    unsigned char& oneShown = site.sourceShown[site.channels.size() / 2];
    start = ThreadSeconds();
    for (int i = 0; i < kSetterBatch; ++i) {
        oneShown = oneShown == 0 ? 1 : 0;
        one->SetPosSource(kSources[oneShown]);
    }
    site.setterOneChannel.push_back((ThreadSeconds() - start) / kSetterBatch);

    std::vector<std::string> names;
    for (int i = 0; i < kAddRemoveBatch; ++i) {
        names.push_back("Extra desk " + std::to_string(site.extra++));
    }
    start = ThreadSeconds();
    for (const std::string& name : names) {
        PosChannel* const channel = site.app->GetChannel(name);
        channel->SetEnabled(true);
        site.app->RemoveChannel(channel);
    }
    site.addRemove.push_back((ThreadSeconds() - start) / kAddRemoveBatch);
}

// On the engine's thread (its own, as an engine's reads are: they allocate
// from that thread's heap, not from the host's).
void EngineRead(Site& site)
{
    const double start = ThreadSeconds();
    const Orvane::UiConfiguration display = site.engineView->GetUiConfiguration(u"theOnlyUi");
    site.engineRead.push_back(ThreadSeconds() - start);
    if (display.channels.size() != site.channels.size()) {
        std::fprintf(stderr, "the display lists %zu channels, not %zu\n", display.channels.size(),
                     site.channels.size());
        std::exit(1);
    }
}

std::vector<int> ParseSizes(const char* text)
{
    std::vector<int> sizes;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const long size = std::strtol(p, &end, 10);
        if (end == p || size < 1) {
            return {};
        }
        sizes.push_back(static_cast<int>(size));
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

}  // namespace

namespace Orvane {

Application* CreateApplication(DelegatedApplicationConfigurer* configurer)
{
    g_lastConfigurer = configurer;
    return new IdleEngine();
}

void ShutdownApplication(Application* application)
{
    delete application;
}

}  // namespace Orvane

int main(int argc, char** argv)
{
    int rounds = 15;
    std::vector<int> sizes = {1000, 4000, 16000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
        }
        // Other arguments (the Google Benchmark flags scripts/run-benchmarks.sh
        // passes to every bench_ program) are ignored.
    }
    if (rounds < 1 || sizes.size() < 2) {
        std::fprintf(stderr, "--rounds: at least 1; --sizes: at least two sizes, comma-separated\n");
        return 1;
    }

    std::vector<Site> sites(sizes.size());
    std::printf("channels | making them | per channel | processor time | per channel | memory added | per channel\n");
    for (std::size_t s = 0; s < sites.size(); ++s) {
        sites[s].size = sizes[s];
        Make(sites[s]);
        std::printf("%8d | %9.3f s | %8.1f us | %12.3f s | %8.1f us | %9.1f MB | %6.2f kB\n", sites[s].size,
                    sites[s].makeSeconds, sites[s].makeSeconds / sites[s].size * 1e6, sites[s].makeProcessorSeconds,
                    sites[s].makeProcessorSeconds / sites[s].size * 1e6,
                    static_cast<double>(sites[s].memoryKilobytes) / 1024.0,
                    static_cast<double>(sites[s].memoryKilobytes) / sites[s].size);
        std::fflush(stdout);
    }

    // A different site first each round: none always finds the caches as
    // the one before left them.
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < sites.size(); ++k) {
            Visit(sites[(k + static_cast<std::size_t>(round)) % sites.size()]);
        }
    }
    std::thread engine([&sites, rounds] {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t k = 0; k < sites.size(); ++k) {
                EngineRead(sites[(k + static_cast<std::size_t>(round)) % sites.size()]);
            }
        }
    });
    engine.join();

    // Host calls are held to the target; the floor is shown beside them.
    enum class Kind { HostCall, Floor, EngineRead };
    struct Row {
        const char* name;
        std::vector<double> Site::*samples;
        Kind kind;
    };
    const Row rows[] = {
        {"SetVisible", &Site::setVisible, Kind::HostCall},
        {"SetPosSource (a change)", &Site::setter, Kind::HostCall},
        {"  the same, one channel", &Site::setterOneChannel, Kind::HostCall},
        {"  floor: GetName, spread", &Site::nameSpread, Kind::Floor},
        {"add and remove a channel", &Site::addRemove, Kind::HostCall},
        {"engine: display read", &Site::engineRead, Kind::EngineRead},
    };
    std::printf("\nprocessor time per call, median of %d rounds (x: ratio to %d channels)\n%-26s", rounds,
                sites[0].size, "");
    for (const Site& site : sites) {
        std::printf(" | %19d", site.size);
    }
    std::printf("\n");
    bool hostHeld = true;
    double worstHostRatio = 0;
    double readPerChannelRatio = 0;
    for (const Row& row : rows) {
        std::printf("%-26s", row.name);
        const double first = Median(sites[0].*row.samples);
        for (const Site& site : sites) {
            const double median = Median(site.*row.samples);
            const double ratio = median / first;
            std::printf(" | %9.2f us x%6.2f", median * 1e6, ratio);
            if (&site == &sites.back()) {
                if (row.kind == Kind::HostCall) {
                    worstHostRatio = std::max(worstHostRatio, ratio);
                    hostHeld = hostHeld && ratio <= kHostRatioTarget;
                } else if (row.kind == Kind::EngineRead) {
                    readPerChannelRatio = ratio / (static_cast<double>(site.size) / sites[0].size);
                }
            }
        }
        std::printf("\n");
    }

    const Site& largest = sites.back();
    const bool readLinear = readPerChannelRatio >= 0.5 && readPerChannelRatio <= 2.0;
    std::printf("\ntargets: every host call at %d channels at most %.1fx its cost at %d: %s (worst x%.2f)\n",
                largest.size, kHostRatioTarget, sites[0].size, hostHeld ? "held" : "MISSED", worstHostRatio);
    if (largest.size == 16000) {
        std::printf("         16000 channels made in under %.0f s: %s (%.3f s)\n", kMakeLargestTarget,
                    largest.makeSeconds < kMakeLargestTarget ? "held" : "MISSED", largest.makeSeconds);
    }
    std::printf("         the engine's display read linear in the channels: %s (per channel x%.2f of %d's)\n",
                readLinear ? "held" : "MISSED", readPerChannelRatio, sites[0].size);
    return 0;
}
