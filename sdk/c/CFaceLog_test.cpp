// The library's own log, set through the C face: what reaches it (refused
// calls, failed and slow deliveries to the engine, a host camera that threw),
// and that neither a throwing callback nor a call from inside it harms the
// library.
#include "CFaceTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Entries: "<level>|<component>|<message>".
extern "C" void JournalLog(void* user, cashvigil_log_level level, const char* component, const char* message,
                           size_t length)
{
    // The message is taken by its length, the component as a zero-terminated string. The level
    // goes in as its number, so the "0|" and "1|" that open the expected entries are enum values.
    JournalOf(user).Add(std::to_string(level) + "|" + component + "|" + std::string(message, length));
}

// Looks for a substring, not a whole entry, so a test can wait for a message whose tail varies,
// such as the time a delivery took.
bool Has(const std::vector<std::string>& entries, const std::string& part)
{
    for (const std::string& entry : entries) {
        if (entry.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Sets the log callback on top of the application fixture. The base class has already created the
// application when the callback is set, so `log` starts after that. At the end the order matters:
// `log` is destroyed before the base destructor destroys the application, so the callback must be
// cleared in this destructor's body or it would write into a dead journal.
class CFaceLogTest : public CFaceTest {
protected:
    CFaceLogTest() { EXPECT_EQ(cashvigil_set_log_callback(JournalLog, &log), CASHVIGIL_OK); }
    ~CFaceLogTest() override { cashvigil_set_log_callback(nullptr, nullptr); }

    // Waits up to 20 seconds for an entry holding `part`.
    bool WaitFor(const std::string& part)
    {
        // Polling the journal once would be a race: the notifier's entries can come from the
        // library's worker thread.
        return log.WaitUntil([&](const std::vector<std::string>& entries) { return Has(entries, part); },
                             std::chrono::seconds(20));
    }

    CallJournal log;
};

}  // namespace

TEST_F(CFaceLogTest, ARefusedCallIsLoggedWithItsReasonButAShortBufferIsNot)
{
    EXPECT_EQ(cashvigil_channel_set_source(nullptr, "x", 1), CASHVIGIL_BAD_HANDLE);
    cashvigil_channel* const channel = Channel("K");
    char small[1];
    size_t length = 0;
    // "K" needs two bytes with its closing zero and the buffer has one. The exact match below then
    // holds one entry, from the null handle, which shows that this status is not logged.
    EXPECT_EQ(cashvigil_channel_name(channel, small, sizeof small, &length), CASHVIGIL_BUFFER_TOO_SMALL);
    EXPECT_THAT(log.Take(), testing::ElementsAre("1|c-face|cashvigil_channel_set_source: Not a live channel handle."));
}

TEST_F(CFaceLogTest, AFailedEngineUpdateIsLoggedFromTheWorker)
{
    // Only the UI update throws, so creating the application and the other engine operations go on
    // as usual.
    engine->SetFault([](RecordingEngine::Operation operation) {
        if (operation == RecordingEngine::Operation::UpdateUi) {
            throw Orvane::NotConnectedException();
        }
    });
    EXPECT_EQ(cashvigil_application_set_visible(app, 0), CASHVIGIL_OK);  // the host sees no failure
    Flush();
    EXPECT_TRUE(WaitFor("0|notifier|An engine update failed, its batch dropped: Not connected."));
    engine->SetFault(nullptr);
}

TEST_F(CFaceLogTest, ASlowDeliveryIsLogged)
{
    engine->SetFault([](RecordingEngine::Operation operation) {
        if (operation == RecordingEngine::Operation::UpdateUi) {
            // Slows the delivery without failing it, so the entry can only come from the time it
            // took.
            std::this_thread::sleep_for(std::chrono::milliseconds(900));  // the engine being slow
        }
    });
    EXPECT_EQ(cashvigil_application_set_visible(app, 0), CASHVIGIL_OK);
    Flush();
    EXPECT_TRUE(WaitFor("1|notifier|A delivery to the engine took "));
    engine->SetFault(nullptr);
}

namespace {

extern "C" void ThrowingCode(void*, int32_t)
{
    throw std::runtime_error("camera broke");
}

}  // namespace

TEST_F(CFaceLogTest, ACameraThatThrowsIsLoggedAndTheOthersStillGetTheCall)
{
    CallJournal journal;
    cashvigil_channel* const channel = Channel("K");
    ASSERT_EQ(cashvigil_channel_set_enabled(channel, 1), CASHVIGIL_OK);
    // A copy of the shared const table with one function replaced; the other four still write into
    // the journal.
    cashvigil_camera_callbacks throwing = kJournalCamera;
    throwing.on_code = ThrowingCode;
    cashvigil_camera* first = nullptr;
    cashvigil_camera* second = nullptr;
    ASSERT_EQ(cashvigil_channel_subscribe(channel, &throwing, &journal, &first), CASHVIGIL_OK);
    ASSERT_EQ(cashvigil_channel_subscribe(channel, &kJournalCamera, &journal, &second), CASHVIGIL_OK);
    Flush();
    engine->Channel("K").cameraManipulator->SendCode(4);
    // Both cameras share the journal, and the first throws before writing, so the single entry is
    // the second camera's.
    EXPECT_THAT(journal.Take(), testing::ElementsAre("code:4"));
    EXPECT_THAT(log.Take(), Contains("1|camera|A camera's on_code threw: camera broke"));
}

namespace {

extern "C" void ThrowingLog(void*, cashvigil_log_level, const char*, const char*, size_t)
{
    throw std::runtime_error("log broke");
}

// What the callback needs to call back into the library, and the statuses those calls got, two for
// each run.
struct Reentry {
    cashvigil_application* app;
    std::vector<cashvigil_status> statuses;
};

extern "C" void ReenteringLog(void* user, cashvigil_log_level, const char*, const char*, size_t)
{
    auto& reentry = *static_cast<Reentry*>(user);
    int32_t state = 0;
    reentry.statuses.push_back(cashvigil_application_state(reentry.app, &state));
    reentry.statuses.push_back(cashvigil_set_log_callback(nullptr, nullptr));
}

}  // namespace

TEST_F(CFaceLogTest, AThrowingCallbackLosesItsMessageOnly)
{
    ASSERT_EQ(cashvigil_set_log_callback(ThrowingLog, nullptr), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_channel_remove(nullptr), CASHVIGIL_BAD_HANDLE);
    // The refused call still reports through the last error although its log message was lost.
    EXPECT_THAT(cashvigil_last_error(), HasSubstr("channel"));
    ASSERT_EQ(cashvigil_set_log_callback(JournalLog, &log), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_channel_remove(nullptr), CASHVIGIL_BAD_HANDLE);
    // One entry, not two: the message lost to the throwing callback is not kept and handed to the
    // next one.
    EXPECT_EQ(log.Take().size(), 1u);
}

TEST_F(CFaceLogTest, ACallFromInsideTheCallbackIsMisuse)
{
    Reentry reentry{app, {}};
    ASSERT_EQ(cashvigil_set_log_callback(ReenteringLog, &reentry), CASHVIGIL_OK);
    // Unsubscribing null is the trigger: it is refused, and a refusal is logged, which runs the
    // callback.
    EXPECT_EQ(cashvigil_camera_unsubscribe(nullptr), CASHVIGIL_BAD_HANDLE);
    EXPECT_THAT(reentry.statuses, testing::ElementsAre(CASHVIGIL_MISUSE, CASHVIGIL_MISUSE));
    // The callback stayed set and the application works.
    int32_t state = 0;
    EXPECT_EQ(cashvigil_application_state(app, &state), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_camera_unsubscribe(nullptr), CASHVIGIL_BAD_HANDLE);
    // Two runs of two calls each make four. Had the clearing from inside worked, the second
    // refusal would have left two.
    EXPECT_EQ(reentry.statuses.size(), 4u);
}

TEST_F(CFaceLogTest, NothingIsLoggedOnceTheCallbackIsCleared)
{
    ASSERT_EQ(cashvigil_set_log_callback(nullptr, nullptr), CASHVIGIL_OK);
    EXPECT_EQ(cashvigil_channel_remove(nullptr), CASHVIGIL_BAD_HANDLE);
    EXPECT_THAT(log.Take(), IsEmpty());
}
