// The C face's cost beside the C++ face's, measured in the same run:
//   - a channel setter through cashvigil_channel_set_* against the same
//     setter on PosChannel (one that changes the value, and one that finds it
//     unchanged: there the C face's own work, handle look-up, lock, UTF-8
//     check and conversion, is all that is paid);
//   - one 100-character Cyrillic text from the engine to one camera: a C
//     camera (its table of functions behind the library's adapter) against a
//     C++ VidarraCamera.
#include "CCamera.h"
#include "CameraManipulatorImpl.h"
#include "cashvigil_sdk.h"
#include "cashvigil_sdk_c.h"

#include <benchmark/benchmark.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

const std::string kSources[2] = {"COM1:Касса", "COM2:Касса"};

void BM_SetSourceChanging_Cpp(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel("Касса 1");
    std::size_t next = 0;
    for (auto _ : state) {
        channel->SetPosSource(kSources[++next % 2]);
    }
}
BENCHMARK(BM_SetSourceChanging_Cpp);

void BM_SetSourceChanging_C(benchmark::State& state)
{
    cashvigil_application* app = nullptr;
    cashvigil_application_create(&app);
    cashvigil_channel* channel = nullptr;
    cashvigil_application_channel(app, "Касса 1", std::strlen("Касса 1"), &channel);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& source = kSources[++next % 2];
        benchmark::DoNotOptimize(cashvigil_channel_set_source(channel, source.data(), source.size()));
    }
    cashvigil_application_destroy(app);
}
BENCHMARK(BM_SetSourceChanging_C);

void BM_SetSourceUnchanged_Cpp(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel("Касса 1");
    channel->SetPosSource(kSources[0]);
    for (auto _ : state) {
        channel->SetPosSource(kSources[0]);
    }
}
BENCHMARK(BM_SetSourceUnchanged_Cpp);

void BM_SetSourceUnchanged_C(benchmark::State& state)
{
    cashvigil_application* app = nullptr;
    cashvigil_application_create(&app);
    cashvigil_channel* channel = nullptr;
    cashvigil_application_channel(app, "Касса 1", std::strlen("Касса 1"), &channel);
    cashvigil_channel_set_source(channel, kSources[0].data(), kSources[0].size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(cashvigil_channel_set_source(channel, kSources[0].data(), kSources[0].size()));
    }
    cashvigil_application_destroy(app);
}
BENCHMARK(BM_SetSourceUnchanged_C);

void BM_SetEnabledChanging_Cpp(benchmark::State& state)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel("Касса 1");
    bool enabled = false;
    for (auto _ : state) {
        channel->SetEnabled(enabled = !enabled);
    }
}
BENCHMARK(BM_SetEnabledChanging_Cpp);

void BM_SetEnabledChanging_C(benchmark::State& state)
{
    cashvigil_application* app = nullptr;
    cashvigil_application_create(&app);
    cashvigil_channel* channel = nullptr;
    cashvigil_application_channel(app, "Касса 1", std::strlen("Касса 1"), &channel);
    int enabled = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cashvigil_channel_set_enabled(channel, enabled = !enabled));
    }
    cashvigil_application_destroy(app);
}
BENCHMARK(BM_SetEnabledChanging_C);

// 100 UTF-16 units, all Cyrillic letters and spaces.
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

class CountingCamera final : public VidarraCamera {
public:
    bool HostOperation0() override { return true; }
    bool OnPosText(std::int64_t time, const std::string& utf8Text) override
    {
        bytes += utf8Text.size() + static_cast<std::size_t>(time & 1);
        return true;
    }
    bool OnPosReset() override { return true; }
    bool HostOperation3() override { return true; }
    bool OnPosCode(std::int32_t) override { return true; }
    bool OnMonitorTrigger() override { return true; }
    bool OnMonitorTime(std::int64_t) override { return true; }
    std::size_t bytes = 0;
};

extern "C" void CountText(void* user, int64_t time, const char*, size_t length)
{
    *static_cast<std::size_t*>(user) += length + static_cast<std::size_t>(time & 1);
}
extern "C" void IgnoreCode(void*, int32_t) {}
extern "C" void IgnoreCall(void*) {}
extern "C" void IgnoreTime(void*, int64_t) {}

void BM_TextToOneCamera_Cpp(benchmark::State& state)
{
    CountingCamera camera;
    CameraManipulatorImpl output;
    output.AddCamera(&camera);
    const icu::UnicodeString text = CyrillicText();
    std::int64_t time = 0;
    for (auto _ : state) {
        output.SendText(++time, text);
    }
    benchmark::DoNotOptimize(camera.bytes);
}
BENCHMARK(BM_TextToOneCamera_Cpp);

void BM_TextToOneCamera_C(benchmark::State& state)
{
    std::size_t bytes = 0;
    const cashvigil_camera_callbacks table = {CountText, IgnoreCode, IgnoreCall, IgnoreCall, IgnoreTime};
    CCamera camera(table, &bytes);
    CameraManipulatorImpl output;
    output.AddCamera(&camera);
    const icu::UnicodeString text = CyrillicText();
    std::int64_t time = 0;
    for (auto _ : state) {
        output.SendText(++time, text);
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_TextToOneCamera_C);

}  // namespace

BENCHMARK_MAIN();
