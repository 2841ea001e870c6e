// Exceptions that cross the host's module boundaries, over the real shared
// libraries: one the engine library throws (its NotConnectedException, out of
// orvane_sdk.dll through cashvigil_sdk.dll into the host), the library's own
// std::invalid_argument (out of cashvigil_sdk.dll), and the host's own, thrown
// by its cameras and listeners on the engine's threads, which stop in
// cashvigil_sdk.dll. On 32-bit Windows the three modules unwind through one
// shared unwinder (libgcc_s_dw2-1.dll), so a throw in one module and a catch
// in another work only through it.
#include "cashvigil_sdk.h"

#include "RecordingCamera.h"
#include "RecordingListener.h"
#include "ThrowingCamera.h"
#include "TemporaryFile.h"
#include "TestSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> Matching(const std::vector<std::string>& entries, const std::string& prefix)
{
    std::vector<std::string> found;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(found),
                 [&prefix](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    return found;
}

// A host listener that throws from every Notify.
class ThrowingListener final : public PosApplicationListener {
public:
    void Notify(const std::string& /*text*/, std::int32_t /*value*/) override
    {
        throw std::runtime_error("the host's listener failed");
    }
};

// Two desks, each with its camera, and two listeners; desk A's camera (or the
// first listener) throws std::runtime_error from one operation. The host's
// exception stops in the library: the process goes on, every other desk of
// the same delivery reaches the engine, and every later call still reaches
// every camera and listener, the throwing one included.
TEST(HostExceptionsTest, AThrowingCameraOrListenerCostsOnlyItsOwnCall)
{
    sdktesting::SetEnvironment("ORVANE_STANDIN_REPLAY_MS", "20");
    // The second line is a cancel event: monitor trigger, time and a report.
    const sdktesting::TemporaryFile receipt("cashvigil-receipt-", "Receipt 7\nSaleCancelEvent milk\nTotal 0.00\n");
    struct Case {
        const char* name;
        ThrowingCamera::Call throwsFrom;
    };
    const Case cases[] = {
        {"OnPosReset", ThrowingCamera::Call::OnPosReset},
        {"OnPosText", ThrowingCamera::Call::OnPosText},
        {"OnMonitorTrigger", ThrowingCamera::Call::OnMonitorTrigger},
        {"OnMonitorTime", ThrowingCamera::Call::OnMonitorTime},
        {"Notify", ThrowingCamera::Call::Notify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallJournal journal;
        ThrowingCamera cameraA(journal, "A", c.throwsFrom);
        RecordingCamera cameraB(journal, "B");
        ThrowingListener throwing;
        RecordingListener listener(journal, "listener");
        {
            const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
            if (c.throwsFrom == ThrowingCamera::Call::Notify) {
                app->AddListener(&throwing);  // called first
            }
            app->AddListener(&listener);
            // "Desk A" sorts first: its record is delivered before desk B's.
            PosChannel* const deskA = app->GetChannel("Desk A");
            PosChannel* const deskB = app->GetChannel("Desk B");
            SubscribeVidarraCamera(&cameraA, deskA);
            SubscribeVidarraCamera(&cameraB, deskB);
            for (PosChannel* desk : {deskA, deskB}) {
                desk->SetPosSource(receipt.Path());
                desk->SetEnabled(true);
            }
            const bool replayed = journal.WaitUntil(
                [](const std::vector<std::string>& entries) {
                    return Matching(entries, "A:text:").size() == 3 && Matching(entries, "B:text:").size() == 3 &&
                           Matching(entries, "listener:").size() == 2;
                },
                15s);
            const std::vector<std::string> entries = journal.Entries();
            EXPECT_TRUE(replayed) << ::testing::PrintToString(entries);
            EXPECT_EQ(2, app->GetState());  // the engine holds both desks' records
            for (const char* desk : {"A", "B"}) {
                SCOPED_TRACE(desk);
                const std::string prefix = desk;
                EXPECT_EQ(1u, Matching(entries, prefix + ":reset").size());
                EXPECT_EQ(3u, Matching(entries, prefix + ":text:").size());
                EXPECT_EQ(1u, Matching(entries, prefix + ":trigger").size());
                EXPECT_EQ(1u, Matching(entries, prefix + ":time:").size());
            }
            EXPECT_THAT(Matching(entries, "listener:"), ElementsAre("listener:notify::2", "listener:notify::2"));
            UnSubscribeVidarraCamera(&cameraA, deskA);
            UnSubscribeVidarraCamera(&cameraB, deskB);
        }
    }
    sdktesting::SetEnvironment("ORVANE_STANDIN_REPLAY_MS", "");
}

// The stand-in engine answers as one that lost its connection while this lives.
class EngineConnectionLost {
public:
    EngineConnectionLost() { sdktesting::SetEnvironment("ORVANE_STANDIN_NOT_CONNECTED", "1"); }
    ~EngineConnectionLost() { sdktesting::SetEnvironment("ORVANE_STANDIN_NOT_CONNECTED", ""); }
    EngineConnectionLost(const EngineConnectionLost&) = delete;
    EngineConnectionLost& operator=(const EngineConnectionLost&) = delete;
};

TEST(HostExceptionsTest, TheEnginesNotConnectedExceptionReachesTheHost)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    struct Case {
        const char* call;
        std::function<void(PosApplication&)> run;
    };
    const Case cases[] = {
        {"GetState", [](PosApplication& a) { a.GetState(); }},
        {"SetUiValues", [](PosApplication& a) { a.SetUiValues(3, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::string caught = "(nothing thrown)";
        {
            const EngineConnectionLost lost;
            try {
                c.run(*app);
            } catch (const std::invalid_argument& error) {
                caught = std::string("std::invalid_argument: ") + error.what();
            } catch (const std::exception& error) {
                caught = error.what();
            } catch (...) {
                caught = "(not a std::exception)";
            }
        }
        EXPECT_EQ("Not connected.", caught);
        // Both libraries go on once the connection is back.
        EXPECT_NO_THROW(c.run(*app));
    }
    // Deleting the application shuts the engine down after the throws.
}

TEST(HostExceptionsTest, TheLibrarysInvalidArgumentReachesTheHost)
{
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    PosChannel* const channel = app->GetChannel("Till 1");
    ASSERT_NE(nullptr, channel);
    CallJournal journal;
    RecordingCamera camera(journal, "cam");
    struct Case {
        const char* call;
        std::function<void()> run;
        const char* message;
    };
    const Case cases[] = {
        {"SubscribeVidarraCamera(null, channel)", [&] { SubscribeVidarraCamera(nullptr, channel); }, "Null camera."},
        {"SubscribeVidarraCamera(camera, null)", [&] { SubscribeVidarraCamera(&camera, nullptr); }, "Null channel."},
        {"UnSubscribeVidarraCamera(null, channel)", [&] { UnSubscribeVidarraCamera(nullptr, channel); },
         "Null camera."},
        {"RemoveChannel(null)", [&] { app->RemoveChannel(nullptr); }, "Null channel."},
        {"AddListener(null)", [&] { app->AddListener(nullptr); }, "Null listener."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::string caught = "(nothing thrown)";
        try {
            c.run();
        } catch (const std::invalid_argument& error) {
            caught = error.what();
        } catch (...) {
            caught = "(another exception)";
        }
        EXPECT_EQ(c.message, caught);
    }
    // The library goes on: the same calls with real arguments.
    EXPECT_NO_THROW(SubscribeVidarraCamera(&camera, channel));
    EXPECT_NO_THROW(UnSubscribeVidarraCamera(&camera, channel));
    EXPECT_NO_THROW(app->RemoveChannel(channel));
}

// A host camera that subscribes or unsubscribes itself from inside its own
// call, on the engine's thread: the library refuses with std::logic_error
// (which the camera catches here), and nothing waits for good.
TEST(HostExceptionsTest, ACameraThatSubscribesFromItsOwnCallIsRefused)
{
    class SelfSubscribingCamera final : public VidarraCamera {
    public:
        SelfSubscribingCamera(CallJournal& journal, PosChannel*& channel) : m_journal(journal), m_channel(channel) {}
        bool HostOperation0() override { return true; }
        bool OnPosText(std::int64_t, const std::string& text) override
        {
            m_journal.Add("text:" + text);
            return true;
        }
        bool OnPosReset() override
        {
            Try("unsubscribe", [this] { UnSubscribeVidarraCamera(this, m_channel); });
            return true;
        }
        bool HostOperation3() override { return true; }
        bool OnPosCode(std::int32_t) override { return true; }
        bool OnMonitorTrigger() override
        {
            Try("subscribe", [this] { SubscribeVidarraCamera(this, m_channel); });
            return true;
        }
        bool OnMonitorTime(std::int64_t) override { return true; }

    private:
        void Try(const std::string& what, const std::function<void()>& call)
        {
            try {
                call();
                m_journal.Add(what + ":done");
            } catch (const std::logic_error& error) {
                m_journal.Add(what + ":" + error.what());
            } catch (...) {
                m_journal.Add(what + ":another exception");
            }
        }

        CallJournal& m_journal;
        PosChannel*& m_channel;
    };

    sdktesting::SetEnvironment("ORVANE_STANDIN_REPLAY_MS", "20");
    const sdktesting::TemporaryFile receipt("cashvigil-receipt-", "Receipt 8\nSaleCancelEvent tea\nTotal 0.00\n");
    CallJournal journal;
    PosChannel* desk = nullptr;
    SelfSubscribingCamera camera(journal, desk);
    {
        const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
        desk = app->GetChannel("Desk 1");
        SubscribeVidarraCamera(&camera, desk);
        desk->SetPosSource(receipt.Path());
        desk->SetEnabled(true);
        const bool replayed = journal.WaitUntil(
            [](const std::vector<std::string>& entries) { return Matching(entries, "text:").size() == 3; }, 15s);
        const std::vector<std::string> entries = journal.Entries();
        EXPECT_TRUE(replayed) << ::testing::PrintToString(entries);
        const std::string refused = "Cameras cannot be subscribed or unsubscribed from inside a camera call.";
        EXPECT_THAT(Matching(entries, "unsubscribe:"), ElementsAre("unsubscribe:" + refused));
        EXPECT_THAT(Matching(entries, "subscribe:"), ElementsAre("subscribe:" + refused));
        // The host's own thread still subscribes as before.
        EXPECT_NO_THROW(UnSubscribeVidarraCamera(&camera, desk));
    }  // deleting the application: no thread is left waiting
    sdktesting::SetEnvironment("ORVANE_STANDIN_REPLAY_MS", "");
}

}  // namespace
