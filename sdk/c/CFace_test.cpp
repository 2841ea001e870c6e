// The C face through its public header, over the recording engine: each
// call's main road, bad input, handles that are gone, and the last error.
#include "CFaceTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// The channel's name by the buffer call, for names of up to 255 bytes. The string is built from
// the returned length, so a zero byte inside a name is kept.
std::string Name(cashvigil_channel* channel)
{
    char buffer[256];
    size_t length = 0;
    EXPECT_EQ(cashvigil_channel_name(channel, buffer, sizeof buffer, &length), CASHVIGIL_OK);
    return std::string(buffer, length);
}

// The kind's name at `index`, which must be below the count; anything but OK fails the test that
// asked.
std::string PosKind(cashvigil_application* app, size_t index)
{
    char buffer[64];
    size_t length = 0;
    EXPECT_EQ(cashvigil_application_pos_kind(app, index, buffer, sizeof buffer, &length), CASHVIGIL_OK);
    return std::string(buffer, length);
}

}  // namespace

// Compares the numbers this test was compiled with against the string the library returns, so a
// header and a library that do not belong together are noticed.
TEST(CFaceVersionTest, IsTheHeadersVersion)
{
    const std::string expected = std::to_string(CASHVIGIL_SDK_VERSION_MAJOR) + "."
                                 + std::to_string(CASHVIGIL_SDK_VERSION_MINOR) + "."
                                 + std::to_string(CASHVIGIL_SDK_VERSION_PATCH);
    EXPECT_EQ(cashvigil_sdk_version(), expected);
}

TEST(CFaceStatusTest, EveryStatusHasItsOwnText)
{
    std::vector<std::string> texts;
    // Walks the enum by number, so the statuses must run without gaps from OK to INTERNAL_ERROR.
    // One added after INTERNAL_ERROR would not be visited.
    for (int status = CASHVIGIL_OK; status <= CASHVIGIL_INTERNAL_ERROR; ++status) {
        texts.emplace_back(cashvigil_status_text(static_cast<cashvigil_status>(status)));
    }
    EXPECT_EQ(texts.front(), "ok");
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NE(texts[i], "unknown status") << i;
        // Compares each pair once, which finds two statuses sharing a text wherever they stand.
        for (size_t j = i + 1; j < texts.size(); ++j) {
            EXPECT_NE(texts[i], texts[j]);
        }
    }
    // 15 has to stay outside the enum. If the statuses grow that far, this number must move too.
    EXPECT_STREQ(cashvigil_status_text(static_cast<cashvigil_status>(15)), "unknown status");
}

// The setters only store; the engine sees the result when the record is handed over, here by
// Flush. Three changes to one channel arrive as a single channel update and a single UI update.
TEST_F(CFaceTest, ChannelSettersReachTheEngineInItsRecord)
{
    cashvigil_channel* const channel = Channel("Касса 1");
    EXPECT_EQ(Channel("Касса 1"), channel);  // the same channel, the same handle
    EXPECT_EQ(Name(channel), "Касса 1");
    EXPECT_EQ(cashvigil_channel_set_kind(channel, "АТОЛ2", std::strlen("АТОЛ2")), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_channel_set_source(channel, "COM3:Чек", std::strlen("COM3:Чек")), CASHVIGIL_OK);
    // Any nonzero value means enabled: 7 is stored as true, which is why setting 1 further down
    // changes nothing.
    EXPECT_EQ(cashvigil_channel_set_enabled(channel, 7), CASHVIGIL_OK);
    // Either order: the one-second delivery may come before the flush on a busy machine.
    EXPECT_THAT(Flush(), UnorderedElementsAre("C:Касса 1", "U:theOnlyUi"));

    const Orvane::ChannelConfiguration record = engine->Channel("Касса 1");
    // The kind was set by its display name, and the record carries the engine's code for it.
    EXPECT_EQ(record.posKind, icu::UnicodeString(u"FRONTOL"));
    EXPECT_EQ(record.posSource, icu::UnicodeString(u"COM3:Чек"));
    EXPECT_TRUE(record.enabled);

    // Unchanged values store nothing; a kind outside the table goes as it is.
    EXPECT_EQ(cashvigil_channel_set_kind(channel, "FRONTOL", 7), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_channel_set_enabled(channel, 1), CASHVIGIL_OK);
    EXPECT_THAT(Flush(), IsEmpty());
    EXPECT_EQ(cashvigil_channel_set_kind(channel, "Своя касса", std::strlen("Своя касса")), CASHVIGIL_OK);
    Flush();
    EXPECT_EQ(engine->Channel("Касса 1").posKind, icu::UnicodeString(u"Своя касса"));
}

TEST_F(CFaceTest, EveryPosKindNameComesBackAsUtf8AndSetsItsCode)
{
    size_t count = 0;
    ASSERT_EQ(cashvigil_application_pos_kind_count(app, &count), CASHVIGIL_OK);
    // Fixes the size of the table. The valid indices are 0 to 9, and the bad-input test relies on
    // 10 being the first one past the end.
    ASSERT_EQ(count, 10u);
    EXPECT_EQ(PosKind(app, 0), "G2");
    EXPECT_EQ(PosKind(app, 9), "ТЭНДО-POS");

    // Display names and the codes they must turn into. The last two rows are not in the table and
    // pass unchanged: "мебиус" in lower case stays as it is, while "Мебиус" becomes MEBIUS, so the
    // lookup minds the case.
    const struct {
        const char* name;
        const char16_t* code;
    } kinds[] = {{"Маркет+", u"MARKET_PLUS"}, {"VT:Магазин", u"VTSOFT"}, {"POS 2000", u"SET_RETAIL"},
                 {"South POS", u"South POS"}, {"мебиус", u"мебиус"}};
    cashvigil_channel* const channel = Channel("K");
    for (const auto& kind : kinds) {
        EXPECT_EQ(cashvigil_channel_set_kind(channel, kind.name, std::strlen(kind.name)), CASHVIGIL_OK);
        // The record has to be handed over in each round, or the engine would still show the kind
        // of the round before.
        Flush();
        EXPECT_EQ(engine->Channel("K").posKind, icu::UnicodeString(kind.code)) << kind.name;
    }
}

TEST_F(CFaceTest, TextsComeOutByTheBufferRule)
{
    // Five Cyrillic letters of two bytes each. A buffer therefore needs 11 bytes, with the closing
    // zero.
    const std::string name = "Касса";  // 10 bytes
    cashvigil_channel* const channel = Channel(name);
    size_t length = 99;
    // A null buffer of size 0 asks for the length alone and counts as success. Starting at 99
    // shows that the length was really written.
    EXPECT_EQ(cashvigil_channel_name(channel, nullptr, 0, &length), CASHVIGIL_OK);
    EXPECT_EQ(length, name.size());

    char buffer[16];
    // The filling shows afterwards which bytes the call touched.
    std::memset(buffer, 'x', sizeof buffer);
    length = 0;
    // Claims 10 bytes of the 16: room for the text but not for its closing zero. The length is
    // still reported, so the host can allocate and ask again.
    EXPECT_EQ(cashvigil_channel_name(channel, buffer, name.size(), &length), CASHVIGIL_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, name.size());
    EXPECT_EQ(buffer[0], 'x');  // nothing copied
    // The message names the size that would do, 10 + 1.
    EXPECT_THAT(cashvigil_last_error(), HasSubstr("11"));

    // The exact fit. The text takes bytes 0 to 9 and the zero byte 10, so byte 11 must still hold
    // the filling.
    EXPECT_EQ(cashvigil_channel_name(channel, buffer, name.size() + 1, &length), CASHVIGIL_OK);
    EXPECT_STREQ(buffer, name.c_str());
    EXPECT_EQ(buffer[name.size() + 1], 'x');

    // The place for the length is required even when the buffer is large enough.
    EXPECT_EQ(cashvigil_channel_name(channel, buffer, sizeof buffer, nullptr), CASHVIGIL_INVALID_ARGUMENT);
    // A null buffer is accepted only with size 0; with a size it is a wrong argument, not a
    // question for the length.
    EXPECT_EQ(cashvigil_channel_name(channel, nullptr, 4, &length), CASHVIGIL_INVALID_ARGUMENT);
}

TEST_F(CFaceTest, AZeroByteIsPartOfAName)
{
    // The lengths are given because a string built from the literal alone would stop at the zero.
    // The two names differ only after it, so code treating them as C strings would give both the
    // same handle.
    const std::string first("A\0B", 3);
    const std::string second("A\0C", 3);
    cashvigil_channel* const a = Channel(first);
    cashvigil_channel* const b = Channel(second);
    EXPECT_NE(a, b);
    EXPECT_EQ(Name(a), first);
    EXPECT_EQ(Name(b), second);
}

TEST_F(CFaceTest, ApplicationSettingsReachTheEngine)
{
    const std::string server = "сервер";
    // Starts zeroed, so the user and password texts stay null with length 0. That is accepted, and
    // the user arrives as an empty string.
    cashvigil_log_settings settings{};
    settings.db_server = server.data();
    settings.db_server_length = server.size();
    settings.db_name = "pos";
    settings.db_name_length = 3;
    settings.db_port = 5432;
    // 65536 + 80 is 65616, one past the 16-bit range plus 80. The engine must get 80, the part
    // that fits in 16 bits.
    settings.log_option = 65536 + 80;
    EXPECT_EQ(cashvigil_application_set_log_settings(app, &settings), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_application_set_ui_values(app, 3, -4), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_application_set_visible(app, 0), CASHVIGIL_OK);
    // The state is asked of the engine at the time of the call, so it needs no Flush, unlike the
    // settings above.
    engine->SetState(42);
    int32_t state = 0;
    EXPECT_EQ(cashvigil_application_state(app, &state), CASHVIGIL_OK);
    EXPECT_EQ(state, 42);

    Flush();
    const Orvane::LogConfiguration log = engine->Log();
    EXPECT_EQ(log.dbServer, icu::UnicodeString(u"сервер"));
    EXPECT_EQ(log.dbName, icu::UnicodeString(u"pos"));
    EXPECT_EQ(log.dbUser, icu::UnicodeString());
    EXPECT_EQ(log.dbPort, 5432);
    EXPECT_EQ(log.logOption, 80);
    // The pair reaches the engine as one call, and the values also stand in the UI record.
    EXPECT_THAT(engine->UiValueCalls(), ElementsAre("3,-4"));
    EXPECT_FALSE(engine->Ui().visible);
    EXPECT_EQ(engine->Ui().valueB, -4);

    // Starts at 7, neither answer, so both the 0 and the 1 below must have been written by the
    // call.
    int connected = 7;
    engine->SetAnswer(false);
    EXPECT_EQ(cashvigil_application_is_db_connected(app, &connected), CASHVIGIL_OK);
    EXPECT_EQ(connected, 0);
    engine->SetAnswer(true);
    EXPECT_EQ(cashvigil_application_is_db_connected(app, &connected), CASHVIGIL_OK);
    EXPECT_EQ(connected, 1);
}

TEST_F(CFaceTest, CamerasGetTheEnginesOutputUntilUnsubscribed)
{
    CallJournal first;
    CallJournal second;
    cashvigil_channel* const channel = Channel("Касса");
    // Without a change to the channel, Flush would give the engine no record to take the output
    // from.
    ASSERT_EQ(cashvigil_channel_set_enabled(channel, 1), CASHVIGIL_OK);  // stores the record
    cashvigil_camera* a = nullptr;
    cashvigil_camera* b = nullptr;
    // Two subscriptions with the same functions and different journals, so each one's calls can be
    // told apart by the user pointer.
    ASSERT_EQ(cashvigil_channel_subscribe(channel, &kJournalCamera, &first, &a), CASHVIGIL_OK);
    ASSERT_EQ(cashvigil_channel_subscribe(channel, &kJournalCamera, &second, &b), CASHVIGIL_OK);
    Flush();

    Orvane::CameraManipulator* const output = engine->Channel("Касса").cameraManipulator;
    ASSERT_NE(output, nullptr);
    // Times are multiplied by 1000 on the way to the cameras: 5 comes out as 5000, and the
    // monitor's 7 as 7000. Texts arrive as UTF-8.
    output->SendText(5, u"Чек №1");
    output->SendCode(-3);
    output->Reset();
    engine->TriggerEveryMonitorManipulator();
    // A channel has two outputs. The camera output comes from its channel record, the monitor
    // output from the UI record; both lead to the same cameras.
    Orvane::MonitorManipulator* const monitor = engine->Ui().channels.front().monitorManipulator;
    monitor->SendTime(7);
    EXPECT_THAT(first.Take(), ElementsAre("text:5000:Чек №1", "code:-3", "reset", "trigger", "time:7000"));
    EXPECT_THAT(second.Take(), ElementsAre("text:5000:Чек №1", "code:-3", "reset", "trigger", "time:7000"));

    EXPECT_EQ(cashvigil_camera_unsubscribe(a), CASHVIGIL_OK);
    // The same outputs are used again, so only the unsubscription can account for the first
    // journal staying empty.
    output->SendCode(1);
    monitor->Trigger();
    EXPECT_THAT(first.Take(), IsEmpty());
    EXPECT_THAT(second.Take(), ElementsAre("code:1", "trigger"));
    // The handle ended with the first unsubscription; a second one is refused, not ignored.
    EXPECT_EQ(cashvigil_camera_unsubscribe(a), CASHVIGIL_BAD_HANDLE);
}

TEST_F(CFaceTest, ListenersGetReportsUntilRemoved)
{
    CallJournal journal;
    cashvigil_listener* first = nullptr;
    cashvigil_listener* second = nullptr;
    ASSERT_EQ(cashvigil_application_add_listener(app, JournalNotify, &journal, &first), CASHVIGIL_OK);
    // The same function and user pointer are registered twice on purpose. They count as two
    // listeners with a handle each, so a report is written twice, and removing one leaves the
    // other.
    ASSERT_EQ(cashvigil_application_add_listener(app, JournalNotify, &journal, &second), CASHVIGIL_OK);
    EXPECT_NE(first, second);
    engine->Configurer().Report(9);
    EXPECT_THAT(journal.Take(), ElementsAre("notify::9", "notify::9"));
    EXPECT_EQ(cashvigil_listener_remove(first), CASHVIGIL_OK);
    engine->Configurer().Report(10);
    EXPECT_THAT(journal.Take(), ElementsAre("notify::10"));
    EXPECT_EQ(cashvigil_listener_remove(first), CASHVIGIL_BAD_HANDLE);
}

TEST_F(CFaceTest, RemovingAChannelUnsubscribesItsCamerasAndEndsItsHandles)
{
    CallJournal journal;
    cashvigil_channel* const channel = Channel("Касса");
    ASSERT_EQ(cashvigil_channel_set_enabled(channel, 1), CASHVIGIL_OK);
    cashvigil_camera* camera = nullptr;
    ASSERT_EQ(cashvigil_channel_subscribe(channel, &kJournalCamera, &journal, &camera), CASHVIGIL_OK);
    Flush();
    // Fetched before the removal, to have an output to call once the channel is gone.
    Orvane::CameraManipulator* const output = engine->Channel("Касса").cameraManipulator;

    ASSERT_EQ(cashvigil_channel_remove(channel), CASHVIGIL_OK);
    output->SendCode(1);  // the engine may still hold the output
    EXPECT_THAT(journal.Take(), IsEmpty());

    EXPECT_EQ(cashvigil_channel_set_enabled(channel, 0), CASHVIGIL_BAD_HANDLE);
    EXPECT_EQ(cashvigil_channel_remove(channel), CASHVIGIL_BAD_HANDLE);
    // The removal ended the camera's handle as well, so the host has nothing left to unsubscribe.
    EXPECT_EQ(cashvigil_camera_unsubscribe(camera), CASHVIGIL_BAD_HANDLE);
    EXPECT_THAT(cashvigil_last_error(), HasSubstr("camera"));
    cashvigil_channel* const again = Channel("Касса");
    // The name may be used again but the handle is a new one, so a host still holding the old
    // handle cannot reach the new channel with it.
    EXPECT_NE(again, channel);
    EXPECT_EQ(Name(again), "Касса");
}

TEST_F(CFaceTest, EveryHandleEndsWithItsApplication)
{
    CallJournal journal;
    cashvigil_channel* const channel = Channel("Касса");
    cashvigil_camera* camera = nullptr;
    cashvigil_listener* listener = nullptr;
    ASSERT_EQ(cashvigil_channel_subscribe(channel, &kJournalCamera, &journal, &camera), CASHVIGIL_OK);
    ASSERT_EQ(cashvigil_application_add_listener(app, JournalNotify, &journal, &listener), CASHVIGIL_OK);
    ASSERT_EQ(cashvigil_application_destroy(app), CASHVIGIL_OK);

    cashvigil_application* const gone = app;
    // Cleared so that the fixture's destructor does not destroy the application a second time;
    // `gone` keeps the old value for the calls below.
    app = nullptr;
    int32_t state = 0;
    size_t length = 0;
    EXPECT_EQ(cashvigil_application_destroy(gone), CASHVIGIL_BAD_HANDLE);
    EXPECT_EQ(cashvigil_application_state(gone, &state), CASHVIGIL_BAD_HANDLE);
    // The arguments are otherwise good, a null buffer of size 0 being a valid question, so the
    // dead handle is the only reason to refuse.
    EXPECT_EQ(cashvigil_channel_name(channel, nullptr, 0, &length), CASHVIGIL_BAD_HANDLE);
    EXPECT_EQ(cashvigil_channel_remove(channel), CASHVIGIL_BAD_HANDLE);
    EXPECT_EQ(cashvigil_camera_unsubscribe(camera), CASHVIGIL_BAD_HANDLE);
    EXPECT_EQ(cashvigil_listener_remove(listener), CASHVIGIL_BAD_HANDLE);
    // Being destroyed is not reported to the host: neither the camera nor the listener got a call.
    EXPECT_THAT(journal.Entries(), IsEmpty());

    // A new application gets new handles: none of the old ones works on it.
    ASSERT_EQ(cashvigil_application_create(&app), CASHVIGIL_OK);
    EXPECT_NE(app, gone);
    EXPECT_EQ(cashvigil_channel_set_enabled(channel, 1), CASHVIGIL_BAD_HANDLE);
}

// One row per refused call: what it is given and the status it gets.
struct BadCall {
    const char* name;
    // Gets the test's application and channel; a row that needs other handles ignores them.
    std::function<cashvigil_status(cashvigil_application*, cashvigil_channel*)> call;
    cashvigil_status expected;
};

TEST_F(CFaceTest, BadInputIsRefusedWithItsStatusAndChangesNothing)
{
    cashvigil_channel* const channel = Channel("K");
    // Hands over what creating the channel left pending, so the check after the loop sees only
    // what the rows caused.
    Flush();
    // Live handles of the wrong type: being known to the library is not enough, the kind of handle
    // must fit too.
    auto* const channelAsApp = reinterpret_cast<cashvigil_application*>(channel);
    auto* const appAsChannel = reinterpret_cast<cashvigil_channel*>(app);
    // Complete but for one function. A table is refused when the camera is subscribed, not when
    // the missing call comes.
    cashvigil_camera_callbacks holed = kJournalCamera;
    holed.on_monitor_time = nullptr;
    cashvigil_log_settings nullText{};
    // A length without a text. The other fields are null with length 0, which is allowed, so this
    // is the one thing wrong.
    nullText.db_user_length = 2;
    cashvigil_log_settings badUtf8{};
    // C3 opens a two-byte sequence and nothing follows within the length.
    badUtf8.db_password = "\xC3";
    badUtf8.db_password_length = 1;

    const BadCall calls[] = {
        {"create into null", [](auto, auto) { return cashvigil_application_create(nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"destroy null", [](auto, auto) { return cashvigil_application_destroy(nullptr); }, CASHVIGIL_BAD_HANDLE},
        {"channel as application",
         [&](auto, auto) { return cashvigil_application_set_visible(channelAsApp, 1); }, CASHVIGIL_BAD_HANDLE},
        {"application as channel", [&](auto, auto) { return cashvigil_channel_set_enabled(appAsChannel, 1); },
         CASHVIGIL_BAD_HANDLE},
        {"never given out",
         [](auto, auto) {
             // A handle value with all bits set. It has to be refused as unknown, without reading
             // the memory it would point to.
             return cashvigil_channel_set_enabled(reinterpret_cast<cashvigil_channel*>(~uintptr_t{0}), 1);
         },
         CASHVIGIL_BAD_HANDLE},
        {"state into null", [](auto a, auto) { return cashvigil_application_state(a, nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"connected into null", [](auto a, auto) { return cashvigil_application_is_db_connected(a, nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"kind count into null", [](auto a, auto) { return cashvigil_application_pos_kind_count(a, nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"kind past the end",
         [](auto a, auto) {
             // A valid question for the length, so that only the index is at fault.
             size_t length = 0;
             return cashvigil_application_pos_kind(a, 10, nullptr, 0, &length);
         },
         CASHVIGIL_INVALID_ARGUMENT},
        {"null settings", [](auto a, auto) { return cashvigil_application_set_log_settings(a, nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"null text with a length",
         [&](auto a, auto) { return cashvigil_application_set_log_settings(a, &nullText); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"settings text cut short",
         [&](auto a, auto) { return cashvigil_application_set_log_settings(a, &badUtf8); }, CASHVIGIL_INVALID_UTF8},
        {"channel into null", [](auto a, auto) { return cashvigil_application_channel(a, "X", 1, nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"null name with a length",
         [](auto a, auto) {
             // A good place for the result leaves the null name as the only fault; the listener
             // and camera rows below do the same.
             cashvigil_channel* c = nullptr;
             return cashvigil_application_channel(a, nullptr, 1, &c);
         },
         CASHVIGIL_INVALID_ARGUMENT},
        {"source null with a length", [](auto, auto c) { return cashvigil_channel_set_source(c, nullptr, 3); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"kind not UTF-8", [](auto, auto c) { return cashvigil_channel_set_kind(c, "\xC0\xAF", 2); },
         CASHVIGIL_INVALID_UTF8},
        {"null listener function",
         [](auto a, auto) {
             cashvigil_listener* l = nullptr;
             return cashvigil_application_add_listener(a, nullptr, nullptr, &l);
         },
         CASHVIGIL_INVALID_ARGUMENT},
        {"listener into null",
         [](auto a, auto) { return cashvigil_application_add_listener(a, JournalNotify, nullptr, nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"remove null listener", [](auto, auto) { return cashvigil_listener_remove(nullptr); },
         CASHVIGIL_BAD_HANDLE},
        {"null camera table",
         [](auto, auto c) {
             cashvigil_camera* k = nullptr;
             return cashvigil_channel_subscribe(c, nullptr, nullptr, &k);
         },
         CASHVIGIL_INVALID_ARGUMENT},
        {"camera table with a hole",
         [&](auto, auto c) {
             cashvigil_camera* k = nullptr;
             return cashvigil_channel_subscribe(c, &holed, nullptr, &k);
         },
         CASHVIGIL_INVALID_ARGUMENT},
        {"camera into null",
         [](auto, auto c) { return cashvigil_channel_subscribe(c, &kJournalCamera, nullptr, nullptr); },
         CASHVIGIL_INVALID_ARGUMENT},
        {"unsubscribe null", [](auto, auto) { return cashvigil_camera_unsubscribe(nullptr); }, CASHVIGIL_BAD_HANDLE},
        {"channel as camera",
         [&](auto, auto c) { return cashvigil_camera_unsubscribe(reinterpret_cast<cashvigil_camera*>(c)); },
         CASHVIGIL_BAD_HANDLE},
    };
    for (const BadCall& row : calls) {
        EXPECT_EQ(row.call(app, channel), row.expected) << row.name;
        // Each refusal must leave a text, whatever its status.
        EXPECT_STRNE(cashvigil_last_error(), "") << row.name;
    }
    // Nothing reached the engine, and the application still works.
    EXPECT_THAT(Flush(), IsEmpty());
    // The handles passed to all those refused calls still work.
    EXPECT_EQ(cashvigil_channel_set_enabled(channel, 1), CASHVIGIL_OK);
    // A call that succeeds clears the text the last row left.
    EXPECT_STREQ(cashvigil_last_error(), "");
}

TEST_F(CFaceTest, TextsThatAreNotUtf8AreRefused)
{
    const std::string bad[] = {
        std::string("\xC0\x80", 2),          // overlong zero
        std::string("\xE0\x80\xAF", 3),      // overlong slash
        std::string("\xED\xA0\x80", 3),      // a surrogate
        std::string("\xF4\x90\x80\x80", 4),  // past U+10FFFF
        std::string("\xE2\x82", 2),          // cut short
        std::string("\x80", 1),              // a lone continuation byte
        std::string("ok\xFF", 3),
    };
    cashvigil_channel* const channel = Channel("K");
    // Empties the pending updates first, so the check at the end can only fail through one of the
    // refused texts.
    Flush();
    for (const std::string& text : bad) {
        // Fresh for each text, to show that a refused call leaves the result untouched.
        cashvigil_channel* made = nullptr;
        EXPECT_EQ(cashvigil_application_channel(app, text.data(), text.size(), &made), CASHVIGIL_INVALID_UTF8);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(cashvigil_channel_set_source(channel, text.data(), text.size()), CASHVIGIL_INVALID_UTF8);
        EXPECT_EQ(cashvigil_channel_set_kind(channel, text.data(), text.size()), CASHVIGIL_INVALID_UTF8);
        EXPECT_THAT(cashvigil_last_error(), HasSubstr("UTF-8"));
    }
    EXPECT_THAT(Flush(), IsEmpty());
    // The largest character and a four-byte one are fine.
    const std::string good = "\xF4\x8F\xBF\xBF \xF0\x9F\x93\xB7";
    EXPECT_EQ(cashvigil_channel_set_source(channel, good.data(), good.size()), CASHVIGIL_OK);
}

TEST_F(CFaceTest, TheEnginesFailureIsAStatusWithItsText)
{
    // Fails the state query only. That one is answered during the host's call, so the failure can
    // be returned as a status, where a failed update reaches only the log.
    engine->SetFault([](RecordingEngine::Operation operation) {
        if (operation == RecordingEngine::Operation::GetState) {
            throw std::runtime_error("Bogus application instance.");
        }
    });
    int32_t state = 5;
    EXPECT_EQ(cashvigil_application_state(app, &state), CASHVIGIL_ENGINE_ERROR);
    // The result keeps its old value when the call fails.
    EXPECT_EQ(state, 5);
    EXPECT_THAT(cashvigil_last_error(), HasSubstr("Bogus application instance."));
    // The text holds both the engine's own words and the name of the call that failed.
    EXPECT_THAT(cashvigil_last_error(), HasSubstr("cashvigil_application_state"));
    engine->SetFault(nullptr);
}

TEST_F(CFaceTest, TheLastErrorIsThePerThreadTextOfTheLastCall)
{
    EXPECT_EQ(cashvigil_application_destroy(nullptr), CASHVIGIL_BAD_HANDLE);
    // A copy, because the text belongs to the last call and is compared again after others have
    // been made.
    const std::string here = cashvigil_last_error();
    EXPECT_THAT(here, HasSubstr("application"));
    std::string there = "unset";
    std::thread other([&] {
        // Read before this thread makes a call of its own; the refused call that follows then sets
        // an error in this thread only.
        there = cashvigil_last_error();
        cashvigil_application_state(nullptr, nullptr);
    });
    other.join();
    EXPECT_EQ(there, "");  // a new thread has no error
    EXPECT_EQ(cashvigil_last_error(), here);  // the other thread's did not land here
    int visible = 1;
    EXPECT_EQ(cashvigil_application_set_visible(app, visible), CASHVIGIL_OK);
    // The successful call also clears the text on this thread.
    EXPECT_STREQ(cashvigil_last_error(), "");
}

namespace {

// What the camera's function needs to call back into the library, and the statuses it got, in the
// order of the calls.
struct Reentry {
    cashvigil_application* app;
    cashvigil_channel* channel;
    cashvigil_camera* camera;
    std::vector<cashvigil_status> statuses;
};

extern "C" void ReenteringCode(void* user, int32_t)
{
    auto& reentry = *static_cast<Reentry*>(user);
    int32_t state = 0;
    reentry.statuses.push_back(cashvigil_application_state(reentry.app, &state));
    reentry.statuses.push_back(cashvigil_camera_unsubscribe(reentry.camera));
    reentry.statuses.push_back(cashvigil_application_destroy(reentry.app));
    // The version may be asked for even inside a callback. It returns a text, so the result is
    // turned into a status to stand in the same list.
    reentry.statuses.push_back(cashvigil_sdk_version()[0] != '\0' ? CASHVIGIL_OK : CASHVIGIL_INTERNAL_ERROR);
}

}  // namespace

TEST_F(CFaceTest, ACallFromInsideACameraIsMisuseNotADeadlock)
{
    cashvigil_channel* const channel = Channel("K");
    ASSERT_EQ(cashvigil_channel_set_enabled(channel, 1), CASHVIGIL_OK);
    Reentry reentry{app, channel, nullptr, {}};
    cashvigil_camera_callbacks callbacks = kJournalCamera;
    callbacks.on_code = ReenteringCode;
    // The handle is written straight into `reentry`, so the function finds it there when the code
    // arrives.
    ASSERT_EQ(cashvigil_channel_subscribe(channel, &callbacks, &reentry, &reentry.camera), CASHVIGIL_OK);
    Flush();
    // On another thread, as the engine would call.
    std::thread([&] { engine->Channel("K").cameraManipulator->SendCode(1); }).join();
    EXPECT_THAT(reentry.statuses, ElementsAre(CASHVIGIL_MISUSE, CASHVIGIL_MISUSE, CASHVIGIL_MISUSE, CASHVIGIL_OK));
    // Still subscribed, application alive.
    EXPECT_EQ(cashvigil_camera_unsubscribe(reentry.camera), CASHVIGIL_OK);
}

namespace {

// Runs the test under another default converter (the host's code page on a
// Windows machine; Debian's ICU keeps UTF-8 whatever is asked), and puts
// UTF-8 back.
class CodePage {
public:
    explicit CodePage(const char* name) { ucnv_setDefaultName(name); }
    // The default converter is a setting of the whole process, so leaving it changed would affect
    // later tests. It goes back to UTF-8, not to whatever was set before. Copying is ruled out
    // because a copy's end would put UTF-8 back too early.
    ~CodePage() { ucnv_setDefaultName("UTF-8"); }
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
};

}  // namespace

TEST_F(CFaceTest, UnderACodePageTextsItLacksAreRefusedAndTheRestKeptExactly)
{
    const CodePage cp1251("windows-1251");
    // Asks which converter is really in force, since the request may have had no effect. Under
    // UTF-8 the refusals below would not happen, so the test is skipped.
    if (ucnv_compareNames(ucnv_getDefaultName(), "UTF-8") == 0) {
        GTEST_SKIP() << "ICU's default converter is always UTF-8 here (Windows runs this)";
    }
    const std::string name = "Касса №1";  // all in code page 1251
    cashvigil_channel* const channel = Channel(name);
    EXPECT_EQ(Name(channel), name);
    EXPECT_EQ(cashvigil_channel_set_kind(channel, "Мебиус", std::strlen("Мебиус")), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_channel_set_source(channel, "Прилавок", std::strlen("Прилавок")), CASHVIGIL_OK);
    EXPECT_EQ(PosKind(app, 7), "Маркет+");

    // One character outside the code page is enough: in "Kassa ½" only the fraction is missing,
    // and the whole text is refused, not stored with a substitute.
    const std::string lacking[] = {"收银台", "Kassa ½", "😀"};
    for (const std::string& text : lacking) {
        cashvigil_channel* made = nullptr;
        EXPECT_EQ(cashvigil_application_channel(app, text.data(), text.size(), &made), CASHVIGIL_UNREPRESENTABLE_TEXT)
            << text;
        EXPECT_EQ(cashvigil_channel_set_source(channel, text.data(), text.size()), CASHVIGIL_UNREPRESENTABLE_TEXT);
        EXPECT_EQ(cashvigil_channel_set_kind(channel, text.data(), text.size()), CASHVIGIL_UNREPRESENTABLE_TEXT);
    }
    // D0 is a letter in code page 1251 but an unfinished sequence in UTF-8. The refusal shows that
    // input is read as UTF-8 whatever the code page.
    EXPECT_EQ(cashvigil_channel_set_source(channel, "\xD0", 1), CASHVIGIL_INVALID_UTF8);
    Flush();
    const Orvane::ChannelConfiguration record = engine->Channel("Касса №1");
    // The kind and source set before the refused texts are still the ones in the record.
    EXPECT_EQ(record.posKind, icu::UnicodeString(u"MEBIUS"));
    EXPECT_EQ(record.posSource, icu::UnicodeString(u"Прилавок"));
}
