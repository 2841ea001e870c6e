// Exceptions that cross the host's module boundaries, over the real shared
// libraries: one the engine library throws (its NotConnectedException, out of
// orvane_sdk.dll through cashvigil_sdk.dll into the host) and the library's
// own std::invalid_argument (out of cashvigil_sdk.dll). On 32-bit Windows the
// three modules unwind through one shared unwinder (libgcc_s_dw2-1.dll), so a
// throw in one module and a catch in another work only through it.
#include "cashvigil_sdk.h"

#include "RecordingCamera.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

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

}  // namespace
