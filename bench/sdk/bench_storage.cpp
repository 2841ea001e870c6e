// What a record read by the engine costs (a copy under the record lock), next
// to the bare ICU copy and ACE lock underneath it.
//
//   build/bin/bench_storage --benchmark_counters_tabular=true
#include "BufferedNotifier.h"
#include "ConfigurationStorage.h"

#include <ace/Thread_Mutex.h>
#include <benchmark/benchmark.h>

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
