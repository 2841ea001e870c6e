#include "PosApplicationImpl.h"

#include "ApplicationFixture.h"
#include "ConfigurationStorage.h"
#include "RecordingCamera.h"
#include "RecordingListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string Utf8(const icu::UnicodeString& text)
{
    std::string utf8;
    return text.toUTF8String(utf8);
}

using PosApplicationImplTest = ApplicationFixture;

TEST_F(PosApplicationImplTest, ConstructionStoresTheDisplayRecordWithItsDefaults)
{
    EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));
    const Orvane::UiConfiguration ui = engine->Ui();
    EXPECT_EQ("theOnlyUi", Utf8(ui.identifier));
    EXPECT_TRUE(ui.name.isEmpty());
    EXPECT_EQ(67, ui.left);
    EXPECT_EQ(0, ui.top);
    EXPECT_EQ(33, ui.width);
    EXPECT_EQ(95, ui.height);
    EXPECT_EQ(1, ui.option);
    EXPECT_TRUE(ui.visible);
    EXPECT_TRUE(ui.flagC);
    EXPECT_EQ(0, ui.valueA);  // our start values, until the host's first SetUiValues
    EXPECT_EQ(0, ui.valueB);
    EXPECT_THAT(ui.channels, IsEmpty());
    // No log record until the host gives its settings.
    EXPECT_THROW(Storage().GetLogConfiguration(u"theOnlyLog"), Orvane::UnknownIdentifierException);
}

TEST_F(PosApplicationImplTest, EveryApplicationObjectHasItsOwnEngine)
{
    PosApplicationImpl other;
    RecordingEngine* const otherEngine = RecordingEngine::Latest();
    EXPECT_NE(engine, otherEngine);
    other.SetVisible(false);
    EXPECT_FALSE(otherEngine->Configurer().GetUiConfiguration(u"theOnlyUi").visible);
    EXPECT_TRUE(Display().visible);
}

TEST_F(PosApplicationImplTest, SetLogSettingsStoresTheLogRecordEveryTime)
{
    Flush();
    PosLogSettings settings;
    settings.dbServer = u8"сервер";
    settings.dbName = "events";
    settings.dbUser = "user";
    settings.dbPassword = "secret";
    settings.dbPort = 5432;
    settings.logOption = (1 << 16) + 80;
    app->SetLogSettings(settings);
    EXPECT_THAT(Flush(), ElementsAre("L:theOnlyLog"));
    const Orvane::LogConfiguration log = engine->Log();
    EXPECT_EQ("theOnlyLog", Utf8(log.identifier));
    EXPECT_EQ("theOnlyLog", Utf8(log.name));
    EXPECT_EQ(u8"сервер", Utf8(log.dbServer));
    EXPECT_EQ(5432, log.dbPort);
    EXPECT_EQ("events", Utf8(log.dbName));
    EXPECT_EQ("user", Utf8(log.dbUser));
    EXPECT_EQ("secret", Utf8(log.dbPassword));
    EXPECT_EQ(80, log.logOption);
    EXPECT_EQ("00:00:00", Utf8(log.timeOfDay));
    EXPECT_EQ(1, log.logFlag);

    // The same settings again are stored again.
    app->SetLogSettings(settings);
    EXPECT_THAT(Flush(), ElementsAre("L:theOnlyLog"));
}

TEST_F(PosApplicationImplTest, LogOptionKeepsOnlyItsLowSixteenBits)
{
    const struct {
        std::int32_t given;
        std::int16_t stored;
    } cases[] = {{(1 << 16) + 80, 80}, {1 << 16, 0}, {80, 80}, {0x7FFF, 0x7FFF}, {0xFFFF, -1}, {-1, -1}};
    for (const auto& c : cases) {
        PosLogSettings settings;
        settings.logOption = c.given;
        app->SetLogSettings(settings);
        EXPECT_EQ(c.stored, Storage().GetLogConfiguration(u"theOnlyLog").logOption) << c.given;
    }
}

TEST_F(PosApplicationImplTest, SetVisibleStoresTheDisplayRecordAlsoWhenUnchanged)
{
    Flush();
    app->SetVisible(true);
    EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));
    app->SetVisible(false);
    EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));
    EXPECT_FALSE(engine->Ui().visible);
}

TEST_F(PosApplicationImplTest, SetUiValuesCallsTheEngineDirectlyAndStoresTheDisplay)
{
    Flush();
    app->SetUiValues(3, -4);
    EXPECT_THAT(engine->UiValueCalls(), ElementsAre("3,-4"));  // before any delivery
    app->SetUiValues(3, -4);
    EXPECT_THAT(engine->UiValueCalls(), ElementsAre("3,-4", "3,-4"));
    EXPECT_THAT(Flush(), ElementsAre("U:theOnlyUi"));
    EXPECT_EQ(3, engine->Ui().valueA);
    EXPECT_EQ(-4, engine->Ui().valueB);
}

TEST_F(PosApplicationImplTest, GetStateAndIsDbConnectedAnswerWhatTheEngineAnswers)
{
    engine->SetState(-17);
    EXPECT_EQ(-17, app->GetState());
    engine->SetAnswer(false);
    EXPECT_FALSE(app->IsDbConnected());
    engine->SetAnswer(true);
    EXPECT_TRUE(app->IsDbConnected());
}

TEST_F(PosApplicationImplTest, ListenersAreCalledPerEntryWithAnEmptyText)
{
    CallJournal journal;
    RecordingListener first(journal, "first");
    RecordingListener second(journal, "second");
    RecordingListener never(journal, "never");
    app->AddListener(&first);
    app->AddListener(&second);
    app->AddListener(&first);
    engine->Configurer().Report(9);
    EXPECT_THAT(journal.Take(), ElementsAre("first:notify::9", "second:notify::9", "first:notify::9"));

    app->RemoveListener(&first);  // the first occurrence only
    app->RemoveListener(&never);  // not listed: nothing changes
    engine->Configurer().Report(-1);
    EXPECT_THAT(journal.Take(), ElementsAre("second:notify::-1", "first:notify::-1"));
}

// RemoveChannel follows only a pointer that is one of this application's
// live channels: removing twice, or another application's channel of the
// same name, touches nothing (before, the first was a use after free and the
// second erased this application's record and display entry).
TEST_F(PosApplicationImplTest, RemoveChannelActsOnlyOnALiveChannelOfItsOwn)
{
    CallJournal journal;
    RecordingCamera camera(journal, "cam");
    PosChannel* const desk = app->GetChannel("desk");
    desk->SetEnabled(true);
    SubscribeVidarraCamera(&camera, desk);
    PosChannel* const gone = app->GetChannel("gone");
    app->RemoveChannel(gone);

    PosApplicationImpl other;
    PosChannel* const othersDesk = other.GetChannel("desk");
    Flush();

    app->RemoveChannel(gone);        // removed before
    app->RemoveChannel(othersDesk);  // another application's, same name
    EXPECT_THAT(Flush(), IsEmpty());
    EXPECT_THAT(Storage().ListChannels(), ElementsAre(u"desk"));
    ASSERT_EQ(1u, Display().channels.size());
    EXPECT_EQ(desk, app->GetChannel("desk"));
    MonitorOutputOf(desk)->Trigger();  // still in service, camera and all
    CameraOutputOf(desk)->SendCode(3);
    EXPECT_THAT(journal.Take(), ElementsAre("cam:trigger", "cam:code:3"));
    EXPECT_EQ("desk", othersDesk->GetName());  // the other application's channel lives on
    UnSubscribeVidarraCamera(&camera, desk);
}

// A null where the host must pass an object is refused at the call, with
// nothing changed (before, these crashed at once or later on a worker or
// engine thread).
TEST_F(PosApplicationImplTest, NullObjectsAreRefusedAtTheCall)
{
    Flush();
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"RemoveChannel", [&] { app->RemoveChannel(nullptr); }, "Null channel."},
        {"AddListener", [&] { app->AddListener(nullptr); }, "Null listener."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << " accepted a null";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(c.message, error.what()) << c.what;
        }
    }
    engine->Configurer().Report(1);  // no listener to call
    app->RemoveListener(nullptr);    // never listed: nothing changes
    EXPECT_THAT(Flush(), IsEmpty());
}

// Whatever the engine throws from its shut-down, deleting the application
// finishes its teardown and returns (before, the exception left the
// destructor and ended the process).
TEST(PosApplicationImplEngineFailure, ShutdownThatThrowsDoesNotStopTheTeardown)
{
    const std::vector<std::function<void()>> failures = {
        [] { throw Orvane::NotConnectedException(); },
        [] { throw std::runtime_error("engine fault"); },
        [] { throw 42; },
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(i);
        const int shutdownsBefore = RecordingEngine::ShutdownCount();
        RecordingEngine::SetShutdownHook([&](RecordingEngine&) { failures[i](); });
        auto app = std::make_unique<PosApplicationImpl>();
        app->GetChannel("desk")->SetEnabled(true);
        app->SetVisible(false);  // pending, with the timer armed
        app.reset();
        RecordingEngine::SetShutdownHook(nullptr);
        EXPECT_EQ(shutdownsBefore + 1, RecordingEngine::ShutdownCount());
    }
}

// The engine is shut down before any manipulator is freed: the engine calls
// every manipulator it ever saw from inside ShutdownApplication (under
// AddressSanitizer a freed one would be reported), including the monitor
// manipulator of a removed channel. The host's cameras and listeners are
// called only by that engine activity, never by the tear-down itself.
TEST(PosApplicationImplTeardownTest, EngineGoesFirstThenTheManipulators)
{
    CallJournal journal;
    RecordingCamera camera(journal, "cam");
    RecordingListener listener(journal, "listener");
    int channelsInShutdown = -1;
    const int shutdownsBefore = RecordingEngine::ShutdownCount();
    RecordingEngine::SetShutdownHook([&](RecordingEngine& engine) {
        journal.Add("engine:shutdown");
        channelsInShutdown = static_cast<int>(engine.Configurer().ListChannels().size());
        engine.SendCodeToEveryCameraManipulator(1);
        engine.TriggerEveryMonitorManipulator();
    });
    {
        auto app = std::make_unique<PosApplicationImpl>();
        app->AddListener(&listener);
        PosChannel* kept = app->GetChannel("kept");
        PosChannel* removed = app->GetChannel("removed");
        kept->SetEnabled(true);
        removed->SetEnabled(true);
        SubscribeVidarraCamera(&camera, kept);
        app->IsDbConnected();  // the engine now holds both records and manipulators
        app->RemoveChannel(removed);
        journal.Take();
        app.reset();
    }
    RecordingEngine::SetShutdownHook(nullptr);
    EXPECT_EQ(shutdownsBefore + 1, RecordingEngine::ShutdownCount());
    // The channel records still readable while the engine shuts down.
    EXPECT_EQ(1, channelsInShutdown);
    // Both camera manipulators (the removed channel's too) and both monitor
    // manipulators were alive; the removed channel's monitor reached no camera.
    EXPECT_THAT(journal.Entries(), ElementsAre("engine:shutdown", "cam:code:1", "cam:trigger"));
}

}  // namespace
