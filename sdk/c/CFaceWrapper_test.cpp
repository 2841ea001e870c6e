// The header-only C++ wrapper over the C face: RAII handles that end their
// registrations, errors as exceptions in the host's code, a camera whose
// exception stays on the host's side.
#include "CallJournal.h"
#include "RecordingEngine.h"
#include "cashvigil_sdk_c.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A camera that writes its calls in the same form as the C helpers. It keeps a reference, so the
// journal must outlive the camera.
class JournalCamera final : public cashvigil::Camera {
public:
    explicit JournalCamera(CallJournal& journal) : m_journal(journal) {}
    void OnText(std::int64_t time, std::string_view text) override
    {
        m_journal.Add("text:" + std::to_string(time) + ":" + std::string(text));
    }
    void OnCode(std::int32_t code) override
    {
        // Throws before anything is written, so a failed call leaves no entry and the next entry
        // shows that delivery went on.
        if (code < 0) {
            throw std::runtime_error("host camera fault");
        }
        m_journal.Add("code:" + std::to_string(code));
    }
    void OnReset() override { m_journal.Add("reset"); }
    void OnMonitorTrigger() override { m_journal.Add("trigger"); }
    void OnMonitorTime(std::int64_t time) override { m_journal.Add("time:" + std::to_string(time)); }

private:
    CallJournal& m_journal;
};

}  // namespace

TEST(CFaceWrapperTest, AHostRoadWithRaiiHandles)
{
    CallJournal journal;
    JournalCamera camera(journal);
    cashvigil::Application app;
    RecordingEngine* const engine = RecordingEngine::Latest();
    EXPECT_EQ(app.PosKinds().back(), "ТЭНДО-POS");

    cashvigil::Channel channel = app.GetChannel("Касса 1");
    // Asking for a name twice gives equal wrappers, not a second channel.
    EXPECT_EQ(app.GetChannel("Касса 1"), channel);
    EXPECT_EQ(channel.Name(), "Касса 1");
    channel.SetKind("АТОЛ2");
    channel.SetEnabled(true);
    {
        cashvigil::Subscription subscription = channel.Subscribe(camera);
        app.IsDbConnected();  // hands the record to the engine
        Orvane::CameraManipulator* const output = engine->Channel("Касса 1").cameraManipulator;
        // The engine's time 2 reaches the camera as 2000: it is multiplied by 1000 on the way.
        output->SendText(2, u"Итог");
        output->SendCode(-1);  // the camera throws: caught on the host's side
        output->SendCode(3);
        EXPECT_THAT(journal.Take(), ElementsAre("text:2000:Итог", "code:3"));
        // The registration goes with the move, so resetting `moved` must end it, although
        // `subscription` lives on to the end of the block. The code sent next reaches nobody.
        cashvigil::Subscription moved = std::move(subscription);
        moved.Reset();
        output->SendCode(4);
        EXPECT_THAT(journal.Take(), IsEmpty());
    }

    std::vector<std::string> notes;
    {
        // The registration lasts as long as this object: report 5 comes inside the block and is
        // noted, report 6 after it and is not.
        const cashvigil::ListenerRegistration listener = app.AddListener(
            [&](std::string_view text, std::int32_t value) { notes.push_back(std::string(text) + std::to_string(value)); });
        engine->Configurer().Report(5);
    }
    engine->Configurer().Report(6);  // removed with its registration
    EXPECT_THAT(notes, ElementsAre("5"));
}

TEST(CFaceWrapperTest, ErrorsAreExceptionsWithTheStatusAndText)
{
    cashvigil::Application app;
    cashvigil::Channel channel = app.GetChannel("K");
    try {
        // E2 opens a three-byte sequence, but 28 is no continuation byte. The length is given, so
        // the view does not depend on a terminator.
        channel.SetSource(std::string_view("\xE2\x28\xA1", 3));
        FAIL() << "no exception";
    } catch (const cashvigil::Error& error) {
        EXPECT_EQ(error.status(), CASHVIGIL_INVALID_UTF8);
        EXPECT_THAT(error.what(), HasSubstr("UTF-8"));
    }
    channel.Remove();
    try {
        // The wrapper still holds the handle after Remove, and the library refuses it.
        channel.SetEnabled(true);
        FAIL() << "no exception";
    } catch (const cashvigil::Error& error) {
        EXPECT_EQ(error.status(), CASHVIGIL_BAD_HANDLE);
    }
}

TEST(CFaceWrapperTest, ASubscriptionOutlivingItsApplicationEndsQuietly)
{
    CallJournal journal;
    JournalCamera camera(journal);
    // Declared before the application's block so that it outlives the application, with `camera`
    // and `journal` declared earlier still.
    cashvigil::Subscription subscription;
    std::vector<std::string> log;
    // Comes after `log`, so it is destroyed first and does not write into a dead vector.
    const cashvigil::LogSink sink([&](cashvigil_log_level, std::string_view component, std::string_view message) {
        log.push_back(std::string(component) + ": " + std::string(message));
    });
    {
        cashvigil::Application app;
        subscription = app.GetChannel("K").Subscribe(camera);
        // `moved` is destroyed first and takes the application with it; then the emptied `app` is
        // destroyed. The empty log below shows that this second destructor makes no refused call.
        const cashvigil::Application moved = std::move(app);
    }
    EXPECT_THAT(log, IsEmpty());
    subscription.Reset();  // its handle went with the application: a status, not a crash
    // The handle is dropped even though the library refused the call.
    EXPECT_EQ(subscription.handle(), nullptr);
    // One entry: Reset made a single call, and the end of the application had logged nothing.
    EXPECT_THAT(log, ElementsAre("c-face: cashvigil_camera_unsubscribe: Not a live camera handle."));
}
