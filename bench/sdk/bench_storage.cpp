// What a record read by the engine and a host's store cost, next to the bare
// ICU copy and ACE lock underneath them.
//
//   build/bin/bench_storage --benchmark_counters_tabular=true
#include "BufferedNotifier.h"
#include "ConfigurationStorage.h"
#include "DisplayRecord.h"

#include <ace/Thread_Mutex.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// A channel record as the application fills it.
Orvane::ChannelConfiguration Channel()
{
    Orvane::ChannelConfiguration record;
    record.identifier = "Cash desk 12";
    record.name = "Cash desk 12";
    record.logIdentifier = "theOnlyLog";
    record.posKind = "FRONTOL";
    record.posSource = "tcp://10.0.12.40:5000";
    record.enabled = true;
    record.flagA = true;
    record.changeEvents = {"SaleProductPriceEditEvent", "SaleProductsCountEditEvent", "SaleDiscountApplyEvent",
                           "ReceiptDiscountApplyEvent"};
    record.cancelEvents = {"SaleCancelEvent", "SaleDiscountCancelEvent", "ReceiptCancelEvent",
                           "ReceiptDiscountCancelEvent"};
    record.flagB = false;
    return record;
}

void BM_ReadChannel(benchmark::State& state)
{
    BufferedNotifier notifier;  // no engine: the store's announcement stays pending
    ConfigurationStorage storage(&notifier);
    const icu::UnicodeString id("Cash desk 12");
    storage.SetChannel(id, Channel());
    for (auto _ : state) {
        Orvane::ChannelConfiguration copy = storage.GetChannelConfiguration(id);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ReadChannel)->Repetitions(9)->ReportAggregatesOnly(true);

// The display record with 1,000 channels, as the application stores it.
Orvane::UiConfiguration Display()
{
    Orvane::UiConfiguration display;
    display.identifier = "theOnlyUi";
    const Orvane::ChannelConfiguration channel = Channel();
    for (int i = 0; i < 1000; ++i) {
        Orvane::UiChannelEntry entry;
        entry.identifier = icu::UnicodeString("Desk ") + icu::UnicodeString(std::to_string(i).c_str());
        entry.name = entry.identifier;
        entry.changeEvents = channel.changeEvents;
        entry.cancelEvents = channel.cancelEvents;
        display.channels.push_back(entry);
    }
    return display;
}

// A host's store of a channel record among 1,000 (as a setter makes it),
// and of the 1,000-channel display record (as SetVisible makes it, and as a
// whole record); the announcement stays pending, as without an engine.
void BM_StoreChannel(benchmark::State& state)
{
    BufferedNotifier notifier;
    ConfigurationStorage storage(&notifier);
    Orvane::ChannelConfiguration record = Channel();
    for (int i = 0; i < 1000; ++i) {
        record.identifier = icu::UnicodeString("Desk ") + icu::UnicodeString(std::to_string(i).c_str());
        storage.SetChannel(record.identifier, record);
    }
    bool enabled = false;
    for (auto _ : state) {
        record.enabled = enabled = !enabled;
        storage.SetChannel(record.identifier, record);
    }
}
BENCHMARK(BM_StoreChannel)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_StoreDisplay(benchmark::State& state)
{
    BufferedNotifier notifier;
    ConfigurationStorage storage(&notifier);
    DisplayRecord display(Display());
    bool visible = false;
    for (auto _ : state) {
        display.SetVisible(visible = !visible);
        storage.SetUi(display.Fields().identifier, display);
    }
}
BENCHMARK(BM_StoreDisplay)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_StoreWholeDisplay(benchmark::State& state)
{
    BufferedNotifier notifier;
    ConfigurationStorage storage(&notifier);
    Orvane::UiConfiguration display = Display();
    for (auto _ : state) {
        display.visible = !display.visible;
        storage.SetUi(display.identifier, display);
    }
}
BENCHMARK(BM_StoreWholeDisplay)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ReadDisplay(benchmark::State& state)
{
    BufferedNotifier notifier;
    ConfigurationStorage storage(&notifier);
    const Orvane::UiConfiguration display = Display();
    storage.SetUi(display.identifier, display);
    for (auto _ : state) {
        Orvane::UiConfiguration copy = storage.GetUiConfiguration(display.identifier);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ReadDisplay)->Repetitions(9)->ReportAggregatesOnly(true);

// Underneath the display read: the 1,000-channel record copied as a whole
// (what a read would still cost with the whole record kept ready).
void BM_BareDisplayCopy(benchmark::State& state)
{
    const Orvane::UiConfiguration display = Display();
    for (auto _ : state) {
        Orvane::UiConfiguration copy = display;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BareDisplayCopy)->Repetitions(9)->ReportAggregatesOnly(true);

// Underneath: the record's copy (ICU UnicodeString copies, lists, map) alone.
void BM_BareChannelCopy(benchmark::State& state)
{
    const Orvane::ChannelConfiguration record = Channel();
    for (auto _ : state) {
        Orvane::ChannelConfiguration copy = record;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BareChannelCopy)->Repetitions(9)->ReportAggregatesOnly(true);

// Underneath: one UnicodeString copy.
void BM_BareUnicodeStringCopy(benchmark::State& state)
{
    const icu::UnicodeString text("SaleProductPriceEditEvent");
    for (auto _ : state) {
        icu::UnicodeString copy(text);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BareUnicodeStringCopy)->Repetitions(9)->ReportAggregatesOnly(true);

// Underneath: the record lock taken and released, uncontended.
void BM_BareLock(benchmark::State& state)
{
    ACE_Thread_Mutex lock;
    for (auto _ : state) {
        lock.acquire();
        lock.release();
    }
}
BENCHMARK(BM_BareLock)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
