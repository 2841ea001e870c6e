#include "CameraManipulatorImpl.h"

#include "RecordingCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct TextCase {
    const char* name;
    icu::UnicodeString text;
    std::string expected;  // UTF-8 the cameras receive
};

icu::UnicodeString WithUnit(const char16_t* before, char16_t unit, const char16_t* after)
{
    icu::UnicodeString text(before);
    text.append(unit);
    text.append(icu::UnicodeString(after));
    return text;
}

class CameraManipulatorTest : public ::testing::Test {
protected:
    CallJournal journal;
    RecordingCamera first{journal, "A"};
    RecordingCamera second{journal, "B"};
    CameraManipulatorImpl manipulator;
};

TEST_F(CameraManipulatorTest, SendTextConvertsToUtf8AndCutsAtTheFirstNul)
{
    const TextCase cases[] = {
        {"empty", icu::UnicodeString(), ""},
        {"ascii", icu::UnicodeString(u"Total 12.50"), "Total 12.50"},
        {"cyrillic", icu::UnicodeString(u"Чек №7: Молоко"), u8"Чек №7: Молоко"},
        {"supplementary", icu::UnicodeString(u"a\U0001F600b"), u8"a\U0001F600b"},
        {"nul in the middle", WithUnit(u"Итого", u'\0', u" 5"), u8"Итого"},
        {"nul first", WithUnit(u"", u'\0', u"rest"), ""},
    };
    manipulator.AddCamera(&first);
    for (const TextCase& c : cases) {
        manipulator.SendText(1, c.text);
        EXPECT_THAT(journal.Take(), ElementsAre("A:text:1000:" + c.expected)) << c.name;
    }
}

TEST_F(CameraManipulatorTest, SendTextSendsNothingForTextsThatDoNotConvert)
{
    icu::UnicodeString bogus;
    bogus.setToBogus();
    const icu::UnicodeString cases[] = {
        WithUnit(u"lead ", u'\xD800', u" alone"),
        WithUnit(u"trail ", u'\xDC00', u" alone"),
        WithUnit(u"", u'\xD83D', u""),  // lead at the very end
        bogus,
    };
    manipulator.AddCamera(&first);
    manipulator.AddCamera(&second);
    for (const icu::UnicodeString& text : cases) {
        manipulator.SendText(1, text);
    }
    EXPECT_THAT(journal.Entries(), IsEmpty());
}

TEST_F(CameraManipulatorTest, TimesReachCamerasTimesThousandWrappingOnOverflow)
{
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 10;
    const auto wrapped = static_cast<std::int64_t>(static_cast<std::uint64_t>(big) * 1000u);
    manipulator.AddCamera(&first);
    manipulator.SendText(5, u"x");
    manipulator.SendText(0, u"x");
    manipulator.SendText(-3, u"x");
    manipulator.SendText(big, u"x");
    EXPECT_THAT(journal.Entries(), ElementsAre("A:text:5000:x", "A:text:0:x", "A:text:-3000:x",
                                               "A:text:" + std::to_string(wrapped) + ":x"));
}

TEST_F(CameraManipulatorTest, CodesAndResetsReachEveryCameraInSubscriptionOrder)
{
    manipulator.AddCamera(&first);
    manipulator.AddCamera(&second);
    manipulator.AddCamera(&first);  // already listed: stays first, listed once
    manipulator.SendCode(-7);
    manipulator.Reset();
    manipulator.SendText(2, u"t");
    EXPECT_THAT(journal.Take(), ElementsAre("A:code:-7", "B:code:-7", "A:reset", "B:reset", "A:text:2000:t",
                                            "B:text:2000:t"));

    manipulator.RemoveCamera(&first);
    manipulator.RemoveCamera(&first);  // absent: nothing changes
    manipulator.SendCode(1);
    manipulator.AddCamera(&first);  // comes back last
    manipulator.SendCode(2);
    EXPECT_THAT(journal.Take(), ElementsAre("B:code:1", "B:code:2", "A:code:2"));
    manipulator.Reset();
    EXPECT_THAT(journal.Take(), ElementsAre("B:reset", "A:reset"));
}

TEST_F(CameraManipulatorTest, WithoutCamerasEveryCallDoesNothing)
{
    manipulator.SendCode(1);
    manipulator.SendText(1, u"text");
    manipulator.Reset();
    EXPECT_THAT(journal.Entries(), IsEmpty());
}

TEST_F(CameraManipulatorTest, EngineCallsAndSubscriptionsMayRunAtOnce)
{
    // One engine thread sends while the host's thread subscribes and
    // unsubscribes; a camera that is listed receives whole calls only.
    class CountingCamera final : public VidarraCamera {
    public:
        bool HostOperation0() override { return true; }
        bool OnPosText(std::int64_t, const std::string& text) override
        {
            if (text == u8"Строка") {
                ++texts;
            }
            return true;
        }
        bool OnPosReset() override { return true; }
        bool HostOperation3() override { return true; }
        bool OnPosCode(std::int32_t) override { return true; }
        bool OnMonitorTrigger() override { return true; }
        bool OnMonitorTime(std::int64_t) override { return true; }
        std::atomic<int> texts{0};
    };
    CountingCamera steady;
    CountingCamera coming;
    manipulator.AddCamera(&steady);
    constexpr int kSends = 2000;
    std::thread engine([this] {
        for (int i = 0; i < kSends; ++i) {
            manipulator.SendText(i, u"Строка");
        }
    });
    for (int i = 0; i < 500; ++i) {
        manipulator.AddCamera(&coming);
        manipulator.RemoveCamera(&coming);
    }
    engine.join();
    EXPECT_EQ(kSends, steady.texts.load());
    // Only the steady camera is listed now.
    const int comingBefore = coming.texts.load();
    manipulator.SendText(0, u"Строка");
    EXPECT_EQ(kSends + 1, steady.texts.load());
    EXPECT_EQ(comingBefore, coming.texts.load());
}

}  // namespace
