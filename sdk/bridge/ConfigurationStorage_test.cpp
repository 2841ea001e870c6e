#include "ConfigurationStorage.h"

#include "BufferedNotifier.h"
#include "Gate.h"
#include "ScriptedEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = ScriptedEngine::Kind;

namespace {

// A thread can have its next allocation stop at a gate: an engine thread
// stopped in the middle of copying a record, for as long as the test likes.
thread_local bool t_stallNextAllocation = false;
Gate* g_stalled = nullptr;  // opened when the allocation has stopped
Gate* g_resume = nullptr;

}  // namespace

// The whole family of plain and array new and delete, so that memory from
// any of them (ACE allocates with the nothrow forms) goes back to malloc's
// free, also where a sanitizer brings operators of its own.
void* operator new(std::size_t size)
{
    if (t_stallNextAllocation) {
        t_stallNextAllocation = false;
        g_stalled->Open();
        g_resume->Wait();
    }
    if (void* const memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

// GCC sees a free of memory from new wherever it inlines these.
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept
{
    std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic pop
#endif

namespace {

const icu::UnicodeString kLog("theOnlyLog");
const icu::UnicodeString kUi("theOnlyUi");

Orvane::ChannelConfiguration Channel(const icu::UnicodeString& identifier, const icu::UnicodeString& source = "")
{
    Orvane::ChannelConfiguration record;
    record.identifier = identifier;
    record.name = identifier;
    record.logIdentifier = kLog;
    record.posSource = source;
    record.changeEvents = {"SaleProductPriceEditEvent", "SaleDiscountApplyEvent"};
    return record;
}

std::vector<std::string> Utf8(const std::list<icu::UnicodeString>& texts)
{
    std::vector<std::string> result;
    for (const icu::UnicodeString& text : texts) {
        std::string utf8;
        result.push_back(text.toUTF8String(utf8));
    }
    return result;
}

class ConfigurationStorageTest : public ::testing::Test {
protected:
    ConfigurationStorageTest() { notifier.SetEngine(&engine); }
    ~ConfigurationStorageTest() override { notifier.SetEngine(nullptr); }

    void Flush() { notifier.IsDbConnected(kLog); }

    ScriptedEngine engine;
    BufferedNotifier notifier;
    ConfigurationStorage storage{&notifier};
};

class RecordingListener final : public PosApplicationListener {
public:
    explicit RecordingListener(std::vector<std::string>& journal, std::string name)
        : m_journal(journal), m_name(std::move(name))
    {
    }
    void Notify(const std::string& text, std::int32_t value) override
    {
        m_journal.push_back(m_name + ":" + text + ":" + std::to_string(value));
        if (m_then) {
            m_then();
        }
    }
    void Then(std::function<void()> action) { m_then = std::move(action); }

private:
    std::vector<std::string>& m_journal;
    std::string m_name;
    std::function<void()> m_then;
};

TEST(ConfigurationStorageCreation, NullNotifierIsABogusApplication)
{
    try {
        ConfigurationStorage storage(nullptr);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Bogus application instance.", error.what());
    }
}

TEST_F(ConfigurationStorageTest, UnknownIdentifiersThrowTheEngineException)
{
    storage.SetChannel("desk-1", Channel("desk-1"));
    storage.SetUi(kUi, Orvane::UiConfiguration());
    EXPECT_THROW(storage.GetChannelConfiguration("desk-2"), Orvane::UnknownIdentifierException);
    EXPECT_THROW(storage.GetLogConfiguration(kLog), Orvane::UnknownIdentifierException);  // no log settings yet
    EXPECT_THROW(storage.GetUiConfiguration("theOtherUi"), Orvane::UnknownIdentifierException);
    try {
        storage.GetChannelConfiguration("DESK-1");
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ("Unknown identifier was specified.", error.what());
    }
    // The lock was released on the way out.
    EXPECT_EQ(icu::UnicodeString("desk-1"), storage.GetChannelConfiguration("desk-1").identifier);
}

TEST_F(ConfigurationStorageTest, EveryStoreReplacesAndIsAnnouncedEvenWhenUnchanged)
{
    storage.SetChannel("desk-1", Channel("desk-1", "COM1"));
    Flush();
    storage.SetChannel("desk-1", Channel("desk-1", "COM1"));
    Flush();
    storage.SetChannel("desk-1", Channel("desk-1", "COM2"));
    Orvane::LogConfiguration log;
    log.identifier = kLog;
    log.dbPort = 5432;
    storage.SetLog(kLog, log);
    storage.SetUi(kUi, Orvane::UiConfiguration());
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1", "C:desk-1", "L:theOnlyLog", "C:desk-1", "U:theOnlyUi"));
    EXPECT_EQ(icu::UnicodeString("COM2"), storage.GetChannelConfiguration("desk-1").posSource);
    EXPECT_EQ(5432, storage.GetLogConfiguration(kLog).dbPort);
}

TEST_F(ConfigurationStorageTest, RemoveChannelErasesQuietly)
{
    storage.SetChannel("desk-1", Channel("desk-1"));
    storage.SetChannel("desk-2", Channel("desk-2"));
    Flush();
    storage.RemoveChannel("desk-1");
    storage.RemoveChannel("never-stored");
    Flush();
    EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1", "C:desk-2"));
    EXPECT_THAT(Utf8(storage.ListChannels()), ElementsAre("desk-2"));
    EXPECT_THROW(storage.GetChannelConfiguration("desk-1"), Orvane::UnknownIdentifierException);
}

TEST_F(ConfigurationStorageTest, ListsAreInCodeUnitOrder)
{
    EXPECT_THAT(storage.ListChannels(), IsEmpty());
    EXPECT_THAT(storage.ListLogs(), IsEmpty());
    EXPECT_THAT(storage.ListUis(), IsEmpty());
    for (const char* id : {"b", "a", "B", "a"}) {
        storage.SetChannel(id, Channel(id));
    }
    storage.SetLog(kLog, Orvane::LogConfiguration());
    storage.SetUi(kUi, Orvane::UiConfiguration());
    EXPECT_THAT(Utf8(storage.ListChannels()), ElementsAre("B", "a", "b"));
    EXPECT_THAT(Utf8(storage.ListLogs()), ElementsAre("theOnlyLog"));
    EXPECT_THAT(Utf8(storage.ListUis()), ElementsAre("theOnlyUi"));
}

TEST_F(ConfigurationStorageTest, ReadsAreSnapshots)
{
    Orvane::UiConfiguration ui;
    ui.identifier = kUi;
    ui.left = 67;
    Orvane::UiChannelEntry entry;
    entry.identifier = "desk-1";
    ui.channels.push_back(entry);
    storage.SetUi(kUi, ui);

    const Orvane::UiConfiguration before = storage.GetUiConfiguration(kUi);
    ui.left = 1;
    ui.channels.clear();
    storage.SetUi(kUi, ui);
    EXPECT_EQ(67, before.left);
    ASSERT_EQ(1u, before.channels.size());
    EXPECT_EQ(icu::UnicodeString("desk-1"), before.channels.front().identifier);
    EXPECT_THAT(storage.GetUiConfiguration(kUi).channels, IsEmpty());
}

TEST_F(ConfigurationStorageTest, ReportCallsEveryListenerInOrderWithAnEmptyText)
{
    storage.Report(5);  // no listeners: nothing happens
    std::vector<std::string> journal;
    RecordingListener first(journal, "first");
    RecordingListener second(journal, "second");
    storage.AddListener(&first);
    storage.AddListener(&second);
    storage.AddListener(&first);
    storage.Report(7);
    EXPECT_THAT(journal, ElementsAre("first::7", "second::7", "first::7"));

    journal.clear();
    storage.RemoveListener(&first);
    storage.RemoveListener(nullptr);  // never added
    storage.Report(-1);
    EXPECT_THAT(journal, ElementsAre("second::-1", "first::-1"));
}

TEST_F(ConfigurationStorageTest, ListenersMayChangeTheListFromInsideReport)
{
    std::vector<std::string> journal;
    RecordingListener adder(journal, "adder");
    RecordingListener remover(journal, "remover");
    RecordingListener removed(journal, "removed");
    RecordingListener added(journal, "added");
    adder.Then([&] { storage.AddListener(&added); });
    remover.Then([&] {
        storage.RemoveListener(&remover);
        storage.RemoveListener(&removed);
    });
    storage.AddListener(&adder);
    storage.AddListener(&remover);
    storage.AddListener(&removed);

    storage.Report(1);  // added joins for the next report; removed is skipped at once
    EXPECT_THAT(journal, ElementsAre("adder::1", "remover::1"));

    journal.clear();
    adder.Then(nullptr);
    storage.Report(2);
    EXPECT_THAT(journal, ElementsAre("adder::2", "added::2"));
}

TEST_F(ConfigurationStorageTest, EngineReadsAreSafeInsideUpdatesAndNothingIsLost)
{
    // Host threads store channel records without pause while the engine reads
    // the announced record inside every update and a host keeps flushing, so
    // deliveries run under the notifier's lock while stores go on.
    constexpr int kHosts = 3;
    constexpr int kChannelsPerHost = 8;
    std::mutex readMutex;
    std::map<std::string, std::string> lastRead;  // identifier -> posSource read
    std::atomic<long> reads{0};
    engine.SetHook([&](Kind kind, const icu::UnicodeString& id) {
        if (kind != Kind::Channel) {
            return;
        }
        const Orvane::ChannelConfiguration record = storage.GetChannelConfiguration(id);
        storage.ListChannels();
        std::string key;
        std::string source;
        id.toUTF8String(key);
        record.posSource.toUTF8String(source);
        const std::lock_guard<std::mutex> guard(readMutex);
        lastRead[key] = source;
        ++reads;
    });

    std::atomic<bool> stop{false};
    std::vector<std::map<std::string, std::string>> lastStored(kHosts);
    std::vector<std::thread> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.emplace_back([&, h] {
            for (long n = 0; !stop.load(); ++n) {
                const std::string id = "h" + std::to_string(h) + "-c" + std::to_string(n % kChannelsPerHost);
                const std::string source = "COM" + std::to_string(n);
                storage.SetChannel(id.c_str(), Channel(id.c_str(), source.c_str()));
                lastStored[static_cast<std::size_t>(h)][id] = source;
            }
        });
    }
    std::thread flusher([&] {
        while (!stop.load()) {
            Flush();
            std::this_thread::sleep_for(20ms);
        }
    });

    // Watchdog: a deadlock fails here instead of hanging the run.
    auto run = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(3s);
        stop = true;
        for (std::thread& host : hosts) {
            host.join();
        }
        flusher.join();
        Flush();
    });
    if (run.wait_for(60s) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: host stores and engine reads stopped moving\n");
        std::abort();  // the threads cannot be unwound
    }
    run.get();

    EXPECT_GT(reads.load(), 10);
    const std::lock_guard<std::mutex> guard(readMutex);
    for (const auto& stored : lastStored) {
        ASSERT_EQ(static_cast<std::size_t>(kChannelsPerHost), stored.size());
        for (const auto& [id, source] : stored) {
            ASSERT_EQ(1u, lastRead.count(id)) << id;
            EXPECT_EQ(source, lastRead[id]) << id;
        }
    }
}

}  // namespace

namespace {

// The display record of 1,000 channels, as the application stores it.
Orvane::UiConfiguration DisplayOf1000Channels()
{
    Orvane::UiConfiguration display;
    display.identifier = kUi;
    for (int i = 0; i < 1000; ++i) {
        Orvane::UiChannelEntry entry;
        entry.identifier = icu::UnicodeString("Desk ") + icu::UnicodeString(std::to_string(i).c_str());
        entry.name = entry.identifier;
        entry.changeEvents = {"SaleProductPriceEditEvent", "SaleProductsCountEditEvent", "SaleDiscountApplyEvent",
                              "ReceiptDiscountApplyEvent"};
        entry.cancelEvents = {"SaleCancelEvent", "SaleDiscountCancelEvent", "ReceiptCancelEvent",
                              "ReceiptDiscountCancelEvent"};
        display.channels.push_back(entry);
    }
    return display;
}

// An engine thread stopped in the middle of copying the 1,000-channel display
// record holds up no host store, removal or other engine read: the host never
// waits for an engine's copy.
TEST_F(ConfigurationStorageTest, HostNeverWaitsForAnEngineCopyingARecord)
{
    const Orvane::UiConfiguration display = DisplayOf1000Channels();
    storage.SetUi(kUi, display);
    storage.SetChannel("desk-1", Channel("desk-1"));
    storage.SetLog(kLog, Orvane::LogConfiguration());

    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"SetChannel", [&] { storage.SetChannel("desk-1", Channel("desk-1", "b")); }},
        {"SetChannel (new)", [&] { storage.SetChannel("desk-2", Channel("desk-2")); }},
        {"SetUi", [&] { storage.SetUi(kUi, display); }},
        {"SetLog", [&] { storage.SetLog(kLog, Orvane::LogConfiguration()); }},
        {"RemoveChannel", [&] { storage.RemoveChannel("desk-2"); }},
        // The second store may not write into the version being copied.
        {"SetUi twice, another record", [&] {
             Orvane::UiConfiguration other;
             other.identifier = kUi;
             other.channels.resize(3);
             storage.SetUi(kUi, other);
             storage.SetUi(kUi, other);
         }},
        {"GetChannelConfiguration", [&] { storage.GetChannelConfiguration("desk-1"); }},
        {"ListChannels", [&] { storage.ListChannels(); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        Gate stalled;
        Gate resume;
        g_stalled = &stalled;
        g_resume = &resume;
        std::thread engineThread([&] {
            t_stallNextAllocation = true;  // the copy's first allocation
            const Orvane::UiConfiguration copy = storage.GetUiConfiguration(kUi);
            EXPECT_EQ(1000u, copy.channels.size());
        });
        ASSERT_TRUE(stalled.WaitFor(10s));

        auto host = std::async(std::launch::async, call.second);
        const bool returned = host.wait_for(5s) == std::future_status::ready;
        resume.Open();  // lets a wrongly waiting host go, so the test ends
        engineThread.join();
        host.get();
        EXPECT_TRUE(returned) << "the call waited for the engine's copy";
        storage.SetUi(kUi, display);
    }
}

// Engine threads reading the display record in a loop while the host keeps
// storing it and the channel records: every read is a whole record, and the
// last store is what the engine reads at the end.
TEST_F(ConfigurationStorageTest, EngineReadingTheDisplayInALoopSeesWholeRecords)
{
    Orvane::UiConfiguration display = DisplayOf1000Channels();
    storage.SetUi(kUi, display);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const Orvane::UiConfiguration copy = storage.GetUiConfiguration(kUi);
            if (copy.channels.size() != 1000u || copy.valueA != copy.valueB) {
                ++torn;
            }
            ++reads;
        }
    });
    for (int i = 0; i < 300; ++i) {
        display.valueA = i;
        display.valueB = i;
        display.visible = i % 2 == 0;
        storage.SetUi(kUi, display);
        storage.SetChannel("desk-1", Channel("desk-1", icu::UnicodeString(std::to_string(i).c_str())));
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(299, storage.GetUiConfiguration(kUi).valueA);
    EXPECT_EQ(icu::UnicodeString("299"), storage.GetChannelConfiguration("desk-1").posSource);
}

}  // namespace

namespace {

icu::UnicodeString Numbered(const char* prefix, long n)
{
    return icu::UnicodeString(prefix) + icu::UnicodeString(std::to_string(n).c_str());
}

Orvane::UiChannelEntry EntryOf(const icu::UnicodeString& identifier)
{
    Orvane::UiChannelEntry entry;
    entry.identifier = identifier;
    entry.name = identifier;
    entry.changeEvents = {"SaleProductPriceEditEvent", "SaleProductsCountEditEvent", "SaleDiscountApplyEvent",
                          "ReceiptDiscountApplyEvent"};
    entry.cancelEvents = {"SaleCancelEvent"};
    return entry;
}

std::vector<std::string> EntryNames(const Orvane::UiConfiguration& record)
{
    std::vector<std::string> names;
    for (const Orvane::UiChannelEntry& entry : record.channels) {
        std::string name;
        names.push_back(entry.identifier.toUTF8String(name));
    }
    return names;
}

// Random changes of every kind the host makes (a display entry added or
// removed, the visibility, the values, the whole display stored the old way,
// a channel record added, replaced or removed, by identifier or through a
// channel's handle), each followed by the engine's
// reads: they give exactly what the plain model (records kept whole in
// ordered maps and lists) holds, and every store is announced.
TEST_F(ConfigurationStorageTest, EveryReadAfterEveryKindOfChangeMatchesRecordsKeptWhole)
{
    std::mt19937 random(2500);
    DisplayRecord display;
    Orvane::UiConfiguration fields;
    fields.identifier = kUi;
    fields.left = 67;
    display = DisplayRecord(fields);
    Orvane::UiConfiguration model = fields;
    std::map<long, DisplayRecord::EntryKey> keys;  // entry number -> key
    std::map<std::string, std::string> channels;     // identifier -> posSource
    std::map<std::string, ConfigurationStorage::ChannelHandle> handles;
    storage.SetUi(kUi, display);
    long next = 0;
    for (int step = 0; step < 600; ++step) {
        const auto kind = random() % 7;
        SCOPED_TRACE("step " + std::to_string(step) + ", kind " + std::to_string(kind));
        switch (kind) {
        case 0:
        case 1: {  // a display entry added, at the end
            const icu::UnicodeString id = Numbered("desk ", next);
            keys[next++] = display.Append(EntryOf(id));
            model.channels.push_back(EntryOf(id));
            storage.SetUi(kUi, display);
            break;
        }
        case 2: {  // one removed: first, last or any
            if (keys.empty()) {
                continue;
            }
            auto victim = keys.begin();
            std::advance(victim, static_cast<long>(random() % keys.size()));
            const icu::UnicodeString id = Numbered("desk ", victim->first);
            display.Remove(victim->second);
            keys.erase(victim);
            model.channels.remove_if([&](const Orvane::UiChannelEntry& entry) { return entry.identifier == id; });
            storage.SetUi(kUi, display);
            break;
        }
        case 3:
            display.SetVisible(step % 2 == 0);
            model.visible = step % 2 == 0;
            display.SetValues(step, -step);
            model.valueA = step;
            model.valueB = -step;
            storage.SetUi(kUi, display);
            break;
        case 4:  // the whole record, as a host of the storage may still store it
            storage.SetUi(kUi, model);
            display = DisplayRecord(model);
            keys.clear();
            for (const Orvane::UiChannelEntry& entry : model.channels) {
                std::string name;
                entry.identifier.toUTF8String(name);
                keys[std::stol(name.substr(5))] = 0;
            }
            {
                DisplayRecord::EntryKey key = 0;
                for (auto& held : keys) {
                    held.second = key++;  // made from a whole record: keys follow its order
                }
            }
            break;
        case 5: {  // a channel record added or replaced: by identifier, or through a handle kept across removals
            const std::string id = "c" + std::to_string(random() % 40);
            const std::string source = "COM" + std::to_string(step);
            if (random() % 2 == 0) {
                storage.SetChannel(id.c_str(), Channel(id.c_str(), source.c_str()));
            } else {
                storage.SetChannel(handles[id], std::make_shared<const ChannelRecord>(Channel(id.c_str(), source.c_str())));
            }
            channels[id] = source;
            break;
        }
        case 6: {  // a channel record removed (held or not)
            const std::string id = "c" + std::to_string(random() % 40);
            storage.RemoveChannel(id.c_str());
            channels.erase(id);
            break;
        }
        }
        const Orvane::UiConfiguration read = storage.GetUiConfiguration(kUi);
        ASSERT_EQ(EntryNames(model), EntryNames(read));
        EXPECT_EQ(model.visible, read.visible);
        EXPECT_EQ(model.valueA, read.valueA);
        EXPECT_EQ(model.valueB, read.valueB);
        EXPECT_EQ(67, read.left);
        EXPECT_EQ(kUi, read.identifier);
        for (const Orvane::UiChannelEntry& entry : read.channels) {
            EXPECT_EQ(entry.identifier, entry.name);
            EXPECT_EQ(4u, entry.changeEvents.size());
        }
        std::vector<std::string> listed;
        for (const auto& held : channels) {
            listed.push_back(held.first);  // std::map orders ASCII as code units do
        }
        ASSERT_EQ(listed, Utf8(storage.ListChannels()));
        for (const auto& [id, source] : channels) {
            EXPECT_EQ(icu::UnicodeString(source.c_str()), storage.GetChannelConfiguration(id.c_str()).posSource);
        }
    }
    Flush();
    const std::vector<std::string> updates = engine.Updates();
    EXPECT_FALSE(updates.empty());
    EXPECT_EQ("U:theOnlyUi", updates.back());  // the last delivery's last kind
}

// Engine threads read the display record and the channel list in a loop
// while the host adds entries at the end and removes the oldest, storing the
// display after each change (and a channel record with each entry): every
// read is one whole version, the entries a run without gaps in creation
// order, the list in key order; at the end the reads give the last store.
TEST_F(ConfigurationStorageTest, ReadsDuringEntryChangesSeeWholeVersions)
{
    constexpr long kSteps = 3000;
    constexpr long kWindow = 64;
    DisplayRecord display;
    std::map<long, DisplayRecord::EntryKey> keys;
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> faults{0};
    auto reader = [&] {
        while (!stop.load()) {
            Orvane::UiConfiguration read;
            read = storage.GetUiConfiguration(kUi);
            // valueA..valueB-1 are the entries this version holds.
            long expected = read.valueA;
            bool whole = read.channels.size() == static_cast<std::size_t>(read.valueB - read.valueA);
            for (const Orvane::UiChannelEntry& entry : read.channels) {
                whole = whole && entry.identifier == Numbered("e", expected) && entry.name == entry.identifier &&
                        entry.changeEvents.size() == 4u;
                ++expected;
            }
            const std::list<icu::UnicodeString> listed = storage.ListChannels();
            for (auto it = listed.begin(); it != listed.end() && std::next(it) != listed.end(); ++it) {
                whole = whole && *it < *std::next(it);
            }
            if (!whole) {
                ++faults;
            }
            ++reads;
        }
    };
    storage.SetUi(kUi, display);
    std::thread readers[2] = {std::thread(reader), std::thread(reader)};
    while (reads.load() < 2) {  // the readers run before the changes begin
        std::this_thread::yield();
    }
    long low = 0;
    for (long high = 0; high < kSteps;) {
        keys[high] = display.Append(EntryOf(Numbered("e", high)));
        storage.SetChannel(Numbered("c", high), Channel(Numbered("c", high)));
        ++high;
        if (high - low > kWindow) {
            display.Remove(keys.at(low));
            keys.erase(low);
            storage.RemoveChannel(Numbered("c", low));
            ++low;
        }
        display.SetValues(static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
        storage.SetUi(kUi, display);
    }
    stop = true;
    for (std::thread& thread : readers) {
        thread.join();
    }
    EXPECT_EQ(0, faults.load());
    const Orvane::UiConfiguration last = storage.GetUiConfiguration(kUi);
    ASSERT_EQ(static_cast<std::size_t>(kWindow), last.channels.size());
    EXPECT_EQ(Numbered("e", kSteps - kWindow), last.channels.front().identifier);
    EXPECT_EQ(Numbered("e", kSteps - 1), last.channels.back().identifier);
    EXPECT_EQ(static_cast<std::size_t>(kWindow), storage.ListChannels().size());
}

}  // namespace

namespace {

// A channel's record handed over shared is read back whole, as its copy
// would be; the channel's next version replaces it without touching a read
// made before; a null record is refused with nothing stored or announced.
TEST_F(ConfigurationStorageTest, SharedChannelRecordsReadBackWhole)
{
    auto first = std::make_shared<ChannelRecord>(Channel("desk-1", "COM1"));
    storage.SetChannel("desk-1", first);
    const Orvane::ChannelConfiguration before = storage.GetChannelConfiguration("desk-1");
    auto second = std::make_shared<ChannelRecord>(*first);
    second->SetPosSource("COM2");
    second->SetEnabled(true);
    storage.SetChannel("desk-1", second);
    EXPECT_THROW(storage.SetChannel("desk-2", std::shared_ptr<const ChannelRecord>()), std::invalid_argument);
    Flush();

    EXPECT_EQ(icu::UnicodeString("COM1"), before.posSource);
    const Orvane::ChannelConfiguration after = storage.GetChannelConfiguration("desk-1");
    EXPECT_EQ(icu::UnicodeString("COM2"), after.posSource);
    EXPECT_TRUE(after.enabled);
    EXPECT_THAT(Utf8(after.changeEvents), ElementsAre("SaleProductPriceEditEvent", "SaleDiscountApplyEvent"));
    EXPECT_EQ(kLog, after.logIdentifier);
    EXPECT_THAT(Utf8(storage.ListChannels()), ElementsAre("desk-1"));
    EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1"));
}

// A channel's handle: its first store sets it and adds the identifier, later
// stores through it replace the record the identifier reads (also one stored
// by identifier meanwhile), each is announced, repeats merge into one
// delivery, and every delivery is followed by the next change's. After the
// identifier is removed, the handle's next store adds it again.
TEST_F(ConfigurationStorageTest, ChannelHandlesStoreAndAnnounceAsIdentifiersDo)
{
    auto record = [](const char* source) { return std::make_shared<const ChannelRecord>(Channel("desk-1", source)); };
    ConfigurationStorage::ChannelHandle handle;
    storage.SetChannel(handle, record("COM1"));
    ASSERT_TRUE(handle);
    EXPECT_THROW(storage.SetChannel(handle, std::shared_ptr<const ChannelRecord>()), std::invalid_argument);
    Flush();
    EXPECT_THAT(Utf8(storage.ListChannels()), ElementsAre("desk-1"));
    EXPECT_EQ(icu::UnicodeString("COM1"), storage.GetChannelConfiguration("desk-1").posSource);

    storage.SetChannel(handle, record("COM2"));
    storage.SetChannel(handle, record("COM3"));
    Flush();
    EXPECT_EQ(icu::UnicodeString("COM3"), storage.GetChannelConfiguration("desk-1").posSource);
    storage.SetChannel("desk-1", Channel("desk-1", "COM4"));
    Flush();
    EXPECT_EQ(icu::UnicodeString("COM4"), storage.GetChannelConfiguration("desk-1").posSource);
    storage.SetChannel(handle, record("COM5"));
    Flush();
    EXPECT_EQ(icu::UnicodeString("COM5"), storage.GetChannelConfiguration("desk-1").posSource);

    storage.RemoveChannel("desk-1");
    EXPECT_THROW(storage.GetChannelConfiguration("desk-1"), Orvane::UnknownIdentifierException);
    storage.SetChannel(handle, record("COM6"));
    storage.SetChannel(handle, record("COM7"));
    Flush();
    EXPECT_THAT(Utf8(storage.ListChannels()), ElementsAre("desk-1"));
    EXPECT_EQ(icu::UnicodeString("COM7"), storage.GetChannelConfiguration("desk-1").posSource);
    storage.RemoveChannel("desk-1");
    EXPECT_THAT(storage.ListChannels(), IsEmpty());
    EXPECT_THAT(engine.Updates(), ElementsAre("C:desk-1", "C:desk-1", "C:desk-1", "C:desk-1", "C:desk-1"));
}

}  // namespace
