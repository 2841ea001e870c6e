// Test helper: an application of the C face over the recording engine, and a
// camera and a listener of C functions that write what they get into a
// journal.
#ifndef CASHVIGIL_SDK_C_FACE_TEST_SUPPORT_H
#define CASHVIGIL_SDK_C_FACE_TEST_SUPPORT_H

#include "CallJournal.h"
#include "RecordingEngine.h"
#include "cashvigil_sdk_c.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Entries: "text:<time>:<utf8>", "code:<n>", "reset", "trigger", "time:<t>", "notify:<text>:<value>".
inline CallJournal& JournalOf(void* user)
{
    return *static_cast<CallJournal*>(user);
}

extern "C" {
inline void JournalText(void* user, int64_t time, const char* text, size_t length)
{
    JournalOf(user).Add("text:" + std::to_string(time) + ":" + std::string(text, length));
}
inline void JournalCode(void* user, int32_t code)
{
    JournalOf(user).Add("code:" + std::to_string(code));
}
inline void JournalReset(void* user)
{
    JournalOf(user).Add("reset");
}
inline void JournalTrigger(void* user)
{
    JournalOf(user).Add("trigger");
}
inline void JournalTime(void* user, int64_t time)
{
    JournalOf(user).Add("time:" + std::to_string(time));
}
inline void JournalNotify(void* user, const char* text, size_t length, int32_t value)
{
    JournalOf(user).Add("notify:" + std::string(text, length) + ":" + std::to_string(value));
}
}

inline const cashvigil_camera_callbacks kJournalCamera = {JournalText, JournalCode, JournalReset, JournalTrigger,
                                                          JournalTime};

class CFaceTest : public ::testing::Test {
protected:
    CFaceTest()
    {
        EXPECT_EQ(cashvigil_application_create(&app), CASHVIGIL_OK) << cashvigil_last_error();
        engine = RecordingEngine::Latest();
    }
    ~CFaceTest() override
    {
        if (app != nullptr) {
            cashvigil_application_destroy(app);
        }
    }

    // Hands everything pending to the engine now; the update calls it got.
    std::vector<std::string> Flush()
    {
        int connected = 0;
        EXPECT_EQ(cashvigil_application_is_db_connected(app, &connected), CASHVIGIL_OK);
        return engine->TakeUpdates();
    }

    cashvigil_channel* Channel(const std::string& name)
    {
        cashvigil_channel* channel = nullptr;
        EXPECT_EQ(cashvigil_application_channel(app, name.data(), name.size(), &channel), CASHVIGIL_OK)
            << cashvigil_last_error();
        return channel;
    }

    cashvigil_application* app = nullptr;
    RecordingEngine* engine = nullptr;  // valid while `app` lives
};

#endif  // CASHVIGIL_SDK_C_FACE_TEST_SUPPORT_H
