// Plays a video host through cashvigil_sdk.h only, over the real shared
// libraries: libcashvigil_sdk.so (cashvigil_sdk.dll) and the stand-in
// liborvane_sdk.so (orvane_sdk.dll), whose replay job sends a receipt file to
// the channel's camera. The host's texts are in its own narrow code page: UTF-8
// on Debian; on Windows the ANSI code page, which the Windows test run sets to
// 1251 (Wine takes it from LC_ALL=ru_RU.UTF-8), so that "Касса 1" goes in
// and comes back as Windows-1251 bytes.
#include "cashvigil_sdk.h"

#include "RecordingCamera.h"
#include "RecordingListener.h"
#include "TemporaryFile.h"
#include "TestSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

// The Windows-1251 bytes of "АТОЛ2", as GetPosKinds lists it.
const std::string kAtol2 = "\xC0\xD2\xCE\xCB" "2";

std::vector<std::string> Matching(const std::vector<std::string>& entries, const std::string& prefix)
{
    std::vector<std::string> found;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(found),
                 [&prefix](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    return found;
}

class HostIntegrationTest : public ::testing::TestWithParam<short> {
protected:
    // Lines every 20 ms keep the test short.
    HostIntegrationTest() { sdktesting::SetEnvironment("ORVANE_STANDIN_REPLAY_MS", "20"); }
};

TEST_P(HostIntegrationTest, AChangeTravelsFromTheHostToItsCamera)
{
    const sdktesting::TemporaryFile receipt("cashvigil-receipt-",
                                            u8"Чек 41\nМолоко 1 x 89.90\nSaleCancelEvent Молоко\nИтого 0.00\n");
    CallJournal journal;
    RecordingCamera camera(journal, "cam");
    RecordingListener listener(journal, "listener");

    const std::unique_ptr<PosApplication> app(CreatePosApplication(GetParam()));
    const std::list<std::string> kinds = app->GetPosKinds();
    ASSERT_EQ(10u, kinds.size());
    EXPECT_EQ("G2", kinds.front());
    EXPECT_EQ(kAtol2, *std::next(kinds.begin(), 6));

    const std::string desk = sdktesting::ToHostNarrow(u8"Касса 1");
    ASSERT_FALSE(desk.empty()) << "the host's code page cannot hold Cyrillic";
    PosChannel* const channel = app->GetChannel(desk);
    EXPECT_EQ(desk, channel->GetName());  // byte for byte
    EXPECT_EQ(channel, app->GetChannel(desk));
    app->AddListener(&listener);
    SubscribeVidarraCamera(&camera, channel);

    PosLogSettings settings;
    settings.dbServer = "db.local";
    settings.dbName = "events";
    app->SetLogSettings(settings);
    EXPECT_TRUE(app->IsDbConnected());  // the stand-in has read the log record by now

    channel->SetPosKind(kAtol2);
    channel->SetPosSource(receipt.Path());
    channel->SetEnabled(true);
    // About a second for the batch, then four lines 20 ms apart.
    ASSERT_TRUE(journal.WaitUntil(
        [](const std::vector<std::string>& entries) {
            return Matching(entries, "cam:text:").size() == 4 && !Matching(entries, "listener:").empty();
        },
        10s));

    const std::vector<std::string> entries = journal.Entries();
    std::vector<std::string> texts;
    std::vector<long long> times;
    for (const std::string& entry : Matching(entries, "cam:text:")) {
        const std::size_t colon = entry.find(':', 9);
        times.push_back(std::stoll(entry.substr(9, colon - 9)));
        texts.push_back(entry.substr(colon + 1));
    }
    EXPECT_THAT(texts, ElementsAre(u8"Чек 41", u8"Молоко 1 x 89.90", u8"SaleCancelEvent Молоко", u8"Итого 0.00"));
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_EQ(times[0] + 1000 * static_cast<long long>(i), times[i]);  // engine seconds x 1000
    }
    EXPECT_THAT(Matching(entries, "cam:trigger"), ElementsAre("cam:trigger"));
    EXPECT_THAT(Matching(entries, "cam:time:"), ElementsAre("cam:time:" + std::to_string(times[2])));
    EXPECT_THAT(Matching(entries, "listener:"), ElementsAre("listener:notify::3"));
    EXPECT_EQ(1, app->GetState());  // the stand-in holds one channel record

    UnSubscribeVidarraCamera(&camera, channel);
    app->RemoveChannel(channel);
}

// Deleting the application while the engine is busy sending to a camera: the
// engine is shut down (its replay thread joined) before anything it calls is
// freed, and nothing reaches the camera afterwards (the camera is destroyed
// right after the deletion; AddressSanitizer would report a late call).
TEST_P(HostIntegrationTest, DeletingTheApplicationMidReplayEndsTheEngineFirst)
{
    std::string lines;
    for (int i = 0; i < 500; ++i) {
        lines += "line " + std::to_string(i) + " SaleCancelEvent\n";
    }
    const sdktesting::TemporaryFile receipt("cashvigil-receipt-", lines);
    CallJournal journal;
    auto camera = std::make_unique<RecordingCamera>(journal, "cam");
    RecordingListener listener(journal, "listener");

    std::unique_ptr<PosApplication> app(CreatePosApplication(GetParam()));
    PosChannel* const channel = app->GetChannel("busy");
    SubscribeVidarraCamera(camera.get(), channel);
    app->AddListener(&listener);
    channel->SetPosSource(receipt.Path());
    channel->SetEnabled(true);
    ASSERT_TRUE(journal.WaitUntil(
        [](const std::vector<std::string>& entries) { return Matching(entries, "cam:text:").size() >= 3; }, 10s));

    app.reset();  // the camera is still subscribed: the library must not call it any more
    const std::size_t seen = journal.Entries().size();
    camera.reset();
    EXPECT_LT(seen, 4u * 500u);  // the replay was cut short
    EXPECT_EQ(seen, journal.Entries().size());
}

// The Windows run asks for a code page (CASHVIGIL_EXPECT_ANSI_CODE_PAGE) and
// must get it: Wine falls back to another one when the locale is missing.
TEST(HostCodePageTest, IsTheOneTheRunAskedFor)
{
    const char* const expected = std::getenv("CASHVIGIL_EXPECT_ANSI_CODE_PAGE");
    if (expected == nullptr) {
        GTEST_SKIP() << "no code page asked for";
    }
    EXPECT_EQ(std::strtoul(expected, nullptr, 10), sdktesting::AnsiCodePage());
    if (sdktesting::AnsiCodePage() == 1251) {
        EXPECT_EQ("\xCA\xE0\xF1\xF1\xE0 1", sdktesting::ToHostNarrow(u8"Касса 1"));
    }
}

INSTANTIATE_TEST_SUITE_P(EitherArgument, HostIntegrationTest, ::testing::Values(short{0}, short{1}));

}  // namespace
