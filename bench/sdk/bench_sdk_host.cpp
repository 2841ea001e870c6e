// Costs of the host-facing half of cashvigil_sdk, each beside the bare
// operation underneath it, measured in the same run:
//   - SendText of a 100-character Cyrillic text to 16 cameras, against ICU's
//     bare UTF-16 to UTF-8 conversion of the same text plus 16 virtual calls;
//   - a channel setter that changes a value, as the host's thread pays it
//     (record copied into the storage, change announced to the notifier);
//   - large input: 10,000 channels, texts of a megabyte.
#include "CameraManipulatorImpl.h"
#include "PosApplicationImpl.h"
#include "cashvigil_sdk.h"

#include <benchmark/benchmark.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCameras = 16;

// Counts what it receives, so the calls cannot be optimised away.
class CountingCamera final : public VidarraCamera {
public:
    bool HostOperation0() override { return true; }
    bool OnPosText(std::int64_t time, const std::string& utf8Text) override
    {
        m_bytes += utf8Text.size() + static_cast<std::size_t>(time & 1);
        return true;
    }
    bool OnPosReset() override { return true; }
    bool HostOperation3() override { return true; }
    bool OnPosCode(std::int32_t) override { return true; }
    bool OnMonitorTrigger() override { return true; }
    bool OnMonitorTime(std::int64_t) override { return true; }
    std::size_t Bytes() const { return m_bytes; }

private:
    std::size_t m_bytes = 0;
};

// 100 UTF-16 units, all Cyrillic letters and spaces (200 UTF-8 bytes at most).
icu::UnicodeString CyrillicText()
{
    const icu::UnicodeString phrase(u"Молоко пастеризованное три и две десятых процента один литр ");
    icu::UnicodeString text;
    while (text.length() < 100) {
        text.append(phrase);
    }
    text.truncate(100);
    return text;
}

void BM_SendText16Cameras(benchmark::State& state)
{
    std::array<CountingCamera, kCameras> cameras;
    CameraManipulatorImpl manipulator;
    for (CountingCamera& camera : cameras) {
        manipulator.AddCamera(&camera);
    }
    const icu::UnicodeString text = CyrillicText();
    std::int64_t time = 0;
    for (auto _ : state) {
        manipulator.SendText(++time, text);
    }
    benchmark::DoNotOptimize(cameras[0].Bytes());
}
BENCHMARK(BM_SendText16Cameras);

// The floor: ICU's conversion into a buffer, the std::string the cameras'
// interface takes, and 16 virtual calls; no lock, no checks.
void BM_BareConversionAnd16Calls(benchmark::State& state)
{
    std::array<CountingCamera, kCameras> cameraObjects;
    std::array<VidarraCamera*, kCameras> cameras{};
    for (int i = 0; i < kCameras; ++i) {
        cameras[static_cast<std::size_t>(i)] = &cameraObjects[static_cast<std::size_t>(i)];
    }
    benchmark::DoNotOptimize(cameras.data());
    const icu::UnicodeString text = CyrillicText();
    char buffer[512];
    std::int64_t time = 0;
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t length = 0;
        u_strToUTF8(buffer, sizeof buffer, &length, text.getBuffer(), text.length(), &status);
        const std::string utf8(buffer, static_cast<std::size_t>(length));
        const std::int64_t hostTime = ++time * 1000;
        for (VidarraCamera* camera : cameras) {
            camera->OnPosText(hostTime, utf8);
        }
    }
    benchmark::DoNotOptimize(cameraObjects[0].Bytes());
}
BENCHMARK(BM_BareConversionAnd16Calls);

// A setter that changes its value every time: the host's cost of one stored
// and announced channel record. The engine (the stand-in) hears of it on the
// notifier's worker a second after the burst.
void BM_ChannelSetEnabledChanging(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel(u8"Касса 1");
    bool enabled = false;
    for (auto _ : state) {
        enabled = !enabled;
        channel->SetEnabled(enabled);
    }
}
BENCHMARK(BM_ChannelSetEnabledChanging);

void BM_ChannelSetPosKindChanging(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel(u8"Касса 1");
    const std::string kinds[2] = {"\xC0\xD2\xCE\xCB" "2", "SET Retail"};  // АТОЛ2 (Windows-1251), SET Retail
    std::size_t next = 0;
    for (auto _ : state) {
        channel->SetPosKind(kinds[next]);
        next ^= 1u;
    }
}
BENCHMARK(BM_ChannelSetPosKindChanging);

// Making one more channel (and removing it again) beside N live ones: both
// store the display record, which lists every live channel, so the cost
// grows with N.
void BM_GetChannelNewBeside(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        app->GetChannel("Desk " + std::to_string(i));
    }
    for (auto _ : state) {
        app->RemoveChannel(app->GetChannel("one more"));
    }
}
BENCHMARK(BM_GetChannelNewBeside)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Finding a live channel by name among N.
void BM_GetChannelLiveAmong(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        names.push_back("Desk " + std::to_string(i));
        app->GetChannel(names.back());
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(app->GetChannel(names[next++ % names.size()]));
    }
}
BENCHMARK(BM_GetChannelLiveAmong)->Arg(1000)->Arg(10000);

// Texts of a megabyte: a channel name (made and removed) and a source.
void BM_OneMegabyteName(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    const std::string name(1u << 20, 'n');
    for (auto _ : state) {
        app->RemoveChannel(app->GetChannel(name));
    }
}
BENCHMARK(BM_OneMegabyteName)->Unit(benchmark::kMillisecond);

void BM_OneMegabyteSourceChanging(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel("Desk");
    const std::string sources[2] = {std::string(1u << 20, 'a'), std::string(1u << 20, 'b')};
    std::size_t next = 0;
    for (auto _ : state) {
        channel->SetPosSource(sources[next]);
        next ^= 1u;
    }
}
BENCHMARK(BM_OneMegabyteSourceChanging)->Unit(benchmark::kMillisecond);

// The same setter with an unchanged value: compared and dropped.
void BM_ChannelSetPosKindUnchanged(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel(u8"Касса 1");
    const std::string kind = "SET Retail";
    channel->SetPosKind(kind);
    for (auto _ : state) {
        channel->SetPosKind(kind);
    }
}
BENCHMARK(BM_ChannelSetPosKindUnchanged);

}  // namespace

BENCHMARK_MAIN();
