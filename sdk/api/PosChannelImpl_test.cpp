#include "PosChannelImpl.h"

#include "ApplicationFixture.h"
#include "CameraManipulatorImpl.h"
#include "ConfigurationStorage.h"
#include "DefaultConverterModel.h"
#include "MonitorManipulatorImpl.h"
#include "NarrowText.h"
#include "RecordingCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string Utf8(const icu::UnicodeString& text)
{
    std::string utf8;
    return text.toUTF8String(utf8);
}

std::vector<std::string> Utf8(const std::list<icu::UnicodeString>& texts)
{
    std::vector<std::string> result;
    for (const icu::UnicodeString& text : texts) {
        result.push_back(Utf8(text));
    }
    return result;
}

// Windows-1251 bytes of two display names, as GetPosKinds hands them out.
const std::string kAtol2 = "\xC0\xD2\xCE\xCB" "2";
const std::string kMebius = "\xCC\xE5\xE1\xE8\xF3\xF1";

using PosChannelTest = ApplicationFixture;

TEST_F(PosChannelTest, GetChannelReturnsTheLiveChannelOfThatNameAndMakesNothingNew)
{
    Flush();
    PosChannel* const channel = app->GetChannel("Desk 1");
    EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));  // only the display learns of it
    EXPECT_EQ(channel, app->GetChannel("Desk 1"));
    EXPECT_THAT(Flush(), IsEmpty());
    EXPECT_NE(channel, app->GetChannel("desk 1"));  // letter case counts
    EXPECT_EQ(2u, Display().channels.size());
    EXPECT_THAT(Storage().ListChannels(), IsEmpty());  // no channel record before a change
}

TEST_F(PosChannelTest, NamesRoundTripByteForByte)
{
    // Debian's ICU converts narrow text as UTF-8.
    const std::string names[] = {
        u8"Касса №1", u8"caisse é", u8"収銀台", u8"emoji \U0001F4B3", std::string("nul\0inside", 10), "", " padded ",
    };
    for (const std::string& name : names) {
        PosChannel* const channel = app->GetChannel(name);
        EXPECT_EQ(name, channel->GetName());
        EXPECT_EQ(channel, app->GetChannel(name)) << name;
    }
    const Orvane::UiConfiguration display = Display();
    const auto& entries = display.channels;
    ASSERT_EQ(std::size(names), entries.size());
    EXPECT_EQ(u8"Касса №1", Utf8(entries.front().identifier));
    EXPECT_EQ(u8"Касса №1", Utf8(entries.front().name));
}

// Bytes that are not text in the default converter's code page would turn
// into U+FFFD: such a name is refused at GetChannel, and nothing is made,
// stored or announced. On Debian (UTF-8) the Windows-1251 bytes of
// "Касса 1" are such a name; every name that does come back is accepted.
TEST_F(PosChannelTest, NamesThatDoNotComeBackUnchangedAreRefused)
{
    const std::string candidates[] = {
        "\xCA\xE0\xF1\xF1\xE0 1",  // "Касса 1" in Windows-1251
        "\xCA\xE0\xF1\xF1\xE0 2",
        "desk \x80",
        "\xFF",
        "\xC3",              // a UTF-8 sequence cut short
        "\xED\xA0\x80",      // a surrogate written as UTF-8
        "\x81\x8D\x8F\x90",  // unassigned in Windows-1252
        "Desk 1",
    };
    Flush();
    std::size_t refused = 0;
    std::size_t made = 0;
    for (const std::string& name : candidates) {
        SCOPED_TRACE(name);
        if (sdktesting::ComesBackUnchanged(name)) {
            PosChannel* const channel = app->GetChannel(name);
            EXPECT_EQ(name, channel->GetName());
            EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));
            ++made;
            continue;
        }
        try {
            app->GetChannel(name);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ("Channel name is not valid text in the host's code page.", error.what());
        }
        EXPECT_THAT(Flush(), IsEmpty());  // nothing stored, nothing announced
        ++refused;
    }
    EXPECT_EQ(made, Display().channels.size());
    EXPECT_THAT(Storage().ListChannels(), IsEmpty());
    if (std::strcmp(ucnv_getDefaultName(), "UTF-8") == 0) {
        EXPECT_EQ(7u, refused);  // before, each call made a new channel, and two shared a record
    }
}

TEST_F(PosChannelTest, TheFirstChangeStoresTheWholeChannelRecord)
{
    PosChannel* const channel = app->GetChannel(u8"Касса 2");
    Flush();
    channel->SetPosSource("/var/pos/desk2.txt");
    EXPECT_THAT(Flush(), ElementsAre(u8"C:Касса 2"));
    const Orvane::ChannelConfiguration record = engine->Channel(u8"Касса 2");
    EXPECT_EQ(u8"Касса 2", Utf8(record.identifier));
    EXPECT_EQ(u8"Касса 2", Utf8(record.name));
    EXPECT_EQ("theOnlyLog", Utf8(record.logIdentifier));
    EXPECT_TRUE(record.posKind.isEmpty());
    EXPECT_EQ("/var/pos/desk2.txt", Utf8(record.posSource));
    EXPECT_FALSE(record.enabled);  // our start value: nothing runs until the host enables it
    EXPECT_TRUE(record.flagA);
    EXPECT_THAT(record.parameters, IsEmpty());
    EXPECT_THAT(Utf8(record.changeEvents), ElementsAre("SaleProductPriceEditEvent", "SaleProductsCountEditEvent",
                                                       "SaleDiscountApplyEvent", "ReceiptDiscountApplyEvent"));
    EXPECT_THAT(Utf8(record.cancelEvents), ElementsAre("SaleCancelEvent", "SaleDiscountCancelEvent",
                                                       "ReceiptCancelEvent", "ReceiptDiscountCancelEvent"));
    EXPECT_FALSE(record.flagB);
    ASSERT_NE(nullptr, record.cameraManipulator);

    const Orvane::UiConfiguration display = Display();
    const Orvane::UiChannelEntry& entry = display.channels.front();
    EXPECT_EQ(u8"Касса 2", Utf8(entry.identifier));
    EXPECT_EQ(record.changeEvents, entry.changeEvents);
    EXPECT_EQ(record.cancelEvents, entry.cancelEvents);
    ASSERT_NE(nullptr, entry.monitorManipulator);

    // Both are the channel's own outputs: they reach the cameras subscribed to it.
    CallJournal journal;
    RecordingCamera camera(journal, "cam");
    SubscribeVidarraCamera(&camera, channel);
    record.cameraManipulator->SendCode(1);
    entry.monitorManipulator->Trigger();
    EXPECT_THAT(journal.Take(), ElementsAre("cam:code:1", "cam:trigger"));
    UnSubscribeVidarraCamera(&camera, channel);
}

TEST_F(PosChannelTest, SettersStoreOnlyOnARealChange)
{
    PosChannel* const channel = app->GetChannel("Desk");
    Flush();
    struct Step {
        const char* what;
        std::function<void()> call;
        bool stores;
    };
    const Step steps[] = {
        {"empty source on a new channel", [&] { channel->SetPosSource(""); }, false},
        {"disabled on a new channel", [&] { channel->SetEnabled(false); }, false},
        {"first kind", [&] { channel->SetPosKind(kAtol2); }, true},
        {"its engine code", [&] { channel->SetPosKind("FRONTOL"); }, false},
        {"POS 2000", [&] { channel->SetPosKind("POS 2000"); }, true},
        {"SET Retail, the same code", [&] { channel->SetPosKind("SET Retail"); }, false},
        {"a source", [&] { channel->SetPosSource("a.txt"); }, true},
        {"the same source", [&] { channel->SetPosSource("a.txt"); }, false},
        {"enabled", [&] { channel->SetEnabled(true); }, true},
        {"enabled again", [&] { channel->SetEnabled(true); }, false},
        {"disabled", [&] { channel->SetEnabled(false); }, true},
        {"source cleared", [&] { channel->SetPosSource(""); }, true},
    };
    for (const Step& step : steps) {
        step.call();
        if (step.stores) {
            EXPECT_THAT(Flush(), ElementsAre("C:Desk")) << step.what;
        } else {
            EXPECT_THAT(Flush(), IsEmpty()) << step.what;
        }
    }
    const Orvane::ChannelConfiguration record = engine->Channel("Desk");
    EXPECT_EQ("SET_RETAIL", Utf8(record.posKind));
    EXPECT_TRUE(record.posSource.isEmpty());
    EXPECT_FALSE(record.enabled);
}

TEST_F(PosChannelTest, PosKindNamesReachTheEngineAsItsCodes)
{
    std::vector<std::string> stored;
    for (const std::string& name : app->GetPosKinds()) {
        PosChannel* const channel = app->GetChannel("kind " + std::to_string(stored.size()));
        channel->SetPosKind(name);
        stored.push_back(Utf8(Storage().GetChannelConfiguration(NarrowText::ToUnicode(channel->GetName())).posKind));
    }
    EXPECT_THAT(stored, ElementsAre("G2", "SET_RETAIL", "RKEEPER", "SET_RETAIL", "South POS", "VTSOFT", "FRONTOL",
                                    "MARKET_PLUS", "MEBIUS", "TENDO_POS"));

    // A text outside the table is stored as it converts: here UTF-8.
    PosChannel* const other = app->GetChannel("other");
    other->SetPosKind(u8"Мебиус");
    EXPECT_EQ(u8"Мебиус", Utf8(Storage().GetChannelConfiguration(u"other").posKind));
    other->SetPosKind(kMebius);
    EXPECT_EQ("MEBIUS", Utf8(Storage().GetChannelConfiguration(u"other").posKind));
}

TEST_F(PosChannelTest, GetPosKindsIsTheSameTenNamesEveryTime)
{
    const std::list<std::string> kinds = app->GetPosKinds();
    ASSERT_EQ(10u, kinds.size());
    EXPECT_EQ("G2", kinds.front());
    EXPECT_EQ("\xD2\xDD\xCD\xC4\xCE-POS", kinds.back());
    app->GetChannel("x")->SetPosKind("G2");
    EXPECT_EQ(kinds, app->GetPosKinds());
}

TEST_F(PosChannelTest, RemoveChannelErasesItsRecordAndStoresTheDisplayWithoutIt)
{
    PosChannel* const gone = app->GetChannel("gone");
    PosChannel* const stays = app->GetChannel("stays");
    gone->SetEnabled(true);
    stays->SetEnabled(true);
    Flush();
    const Orvane::UiConfiguration before = engine->Ui();
    ASSERT_EQ(2u, before.channels.size());
    Orvane::MonitorManipulator* const oldMonitor = before.channels.front().monitorManipulator;
    Orvane::CameraManipulator* const oldCamera = engine->Channel("gone").cameraManipulator;

    CallJournal journal;
    RecordingCamera camera(journal, "cam");
    SubscribeVidarraCamera(&camera, gone);

    app->RemoveChannel(gone);
    // The channel record goes without an announcement; the display is stored again.
    EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));
    EXPECT_THAT(Storage().ListChannels(), ElementsAre(u"stays"));
    EXPECT_THROW(Storage().GetChannelConfiguration(u"gone"), Orvane::UnknownIdentifierException);
    const Orvane::UiConfiguration after = engine->Ui();
    ASSERT_EQ(1u, after.channels.size());
    EXPECT_EQ("stays", Utf8(after.channels.front().identifier));

    // An engine still holding the old records may call the old manipulators:
    // the monitor is out of service (alive, no cameras); the camera
    // manipulator keeps its cameras until the application goes.
    oldMonitor->Trigger();
    oldCamera->SendCode(4);
    EXPECT_THAT(journal.Take(), ElementsAre("cam:code:4"));
    UnSubscribeVidarraCamera(&camera, stays);  // a camera not subscribed there: nothing changes

    // The same name again is a new channel with new manipulators, stored only
    // at its first change.
    PosChannel* const again = app->GetChannel("gone");
    EXPECT_EQ("gone", again->GetName());
    EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));
    EXPECT_THAT(Storage().ListChannels(), ElementsAre(u"stays"));
    const Orvane::UiConfiguration display = Display();
    const Orvane::UiChannelEntry& newEntry = display.channels.back();
    EXPECT_NE(oldMonitor, newEntry.monitorManipulator);
    again->SetEnabled(true);
    EXPECT_NE(oldCamera, CameraOutputOf(again));
    static_cast<CameraManipulatorImpl*>(oldCamera)->RemoveCamera(&camera);
}

// The display the engine reads after every step of each sequence of channel
// adds and removals (first, middle, last, a name made again, the setters
// between): one entry per live channel in creation order, each its channel's
// own, with the fixed event lists and the fields as they were.
TEST_F(PosChannelTest, DisplayListsTheLiveChannelsInCreationOrderAfterEveryStep)
{
    const std::vector<std::vector<std::string>> sequences = {
        {"+a", "+b", "+c", "-a"},
        {"+a", "+b", "+c", "-b"},
        {"+a", "+b", "+c", "-c", "+d"},
        {"+b", "+a", "-b", "+b", "-a", "+a"},  // made again: at the end, not at its old place
        {"+a", "v", "-a", "v", "+a", "s", "+b", "-a", "s", "-b"},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(::testing::PrintToString(sequence));
        app = std::make_unique<PosApplicationImpl>();
        engine = RecordingEngine::Latest();
        std::vector<std::pair<std::string, PosChannel*>> live;  // the model: creation order
        bool visible = true;
        for (const std::string& step : sequence) {
            SCOPED_TRACE(step);
            const std::string name = step.substr(1);
            if (step[0] == '+') {
                live.emplace_back(name, app->GetChannel(name));
            } else if (step[0] == '-') {
                const auto found = std::find_if(live.begin(), live.end(), [&](const auto& c) { return c.first == name; });
                app->RemoveChannel(found->second);
                live.erase(found);
            } else if (step[0] == 'v') {
                visible = !visible;
                app->SetVisible(visible);
            } else {
                for (const auto& channel : live) {
                    channel.second->SetPosSource("COM" + std::to_string(live.size()));
                }
            }
            const Orvane::UiConfiguration display = Display();
            EXPECT_EQ(visible, display.visible);
            EXPECT_EQ(67, display.left);
            EXPECT_EQ(95, display.height);
            ASSERT_EQ(live.size(), display.channels.size());
            auto entry = display.channels.begin();
            std::set<Orvane::MonitorManipulator*> outputs;
            for (const auto& channel : live) {
                EXPECT_EQ(channel.first, Utf8(entry->identifier));
                EXPECT_EQ(channel.first, Utf8(entry->name));
                EXPECT_EQ(4u, entry->changeEvents.size());
                EXPECT_EQ(icu::UnicodeString("ReceiptDiscountCancelEvent"), entry->cancelEvents.back());
                EXPECT_NE(nullptr, entry->monitorManipulator);
                outputs.insert(entry->monitorManipulator);
                ++entry;
            }
            EXPECT_EQ(live.size(), outputs.size());  // each channel its own output
        }
    }
}

}  // namespace
