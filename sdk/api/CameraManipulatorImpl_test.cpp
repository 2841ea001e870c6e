#include "CameraManipulatorImpl.h"

#include "RecordingCamera.h"
#include "ThrowingCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// What a host camera throws costs that one call: the cameras after it are
// called, the engine's call returns normally, and the next call reaches the
// throwing camera again.
TEST_F(CameraManipulatorTest, AThrowingCameraCostsOnlyItsOwnCall)
{
    struct Case {
        const char* name;
        ThrowingCamera::Call throwsFrom;
        std::function<void(CameraManipulatorImpl&)> send;
        const char* entry;  // what each camera records
    };
    const Case cases[] = {
        {"SendCode", ThrowingCamera::Call::OnPosCode, [](CameraManipulatorImpl& m) { m.SendCode(4); }, "code:4"},
        {"SendText", ThrowingCamera::Call::OnPosText, [](CameraManipulatorImpl& m) { m.SendText(1, u"t"); },
         "text:1000:t"},
        {"Reset", ThrowingCamera::Call::OnPosReset, [](CameraManipulatorImpl& m) { m.Reset(); }, "reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingCamera throwing(journal, "T", c.throwsFrom);
        CameraManipulatorImpl outputs;
        outputs.AddCamera(&throwing);
        outputs.AddCamera(&second);
        EXPECT_NO_THROW(c.send(outputs));
        EXPECT_NO_THROW(c.send(outputs));
        const std::string entry = c.entry;
        EXPECT_THAT(journal.Take(), ElementsAre("T:" + entry, "B:" + entry, "T:" + entry, "B:" + entry));
    }
}

// A camera that subscribes or unsubscribes cameras from inside its own call
// (to this output or another) is refused with std::logic_error instead of
// waiting for a lock its own thread holds; the lists stay as they were.
TEST_F(CameraManipulatorTest, SubscriptionsFromInsideACameraCallAreRefused)
{
    class SubscribingCamera final : public VidarraCamera {
    public:
        SubscribingCamera(CameraManipulatorImpl& own, CameraManipulatorImpl& other, VidarraCamera& stranger)
            : m_own(own), m_other(other), m_stranger(stranger)
        {
        }
        bool HostOperation0() override { return true; }
        bool OnPosText(std::int64_t, const std::string&) override { return true; }
        bool OnPosReset() override { return true; }
        bool HostOperation3() override { return true; }
        bool OnPosCode(std::int32_t) override
        {
            const std::function<void()> attempts[] = {
                [this] { m_own.RemoveCamera(this); },
                [this] { m_own.AddCamera(&m_stranger); },
                [this] { m_other.AddCamera(this); },
                [this] { m_other.RemoveCamera(&m_stranger); },
            };
            for (const std::function<void()>& attempt : attempts) {
                try {
                    attempt();
                    outcomes.push_back("done");
                } catch (const std::logic_error& error) {
                    outcomes.push_back(error.what());
                }
            }
            return true;
        }
        bool OnMonitorTrigger() override { return true; }
        bool OnMonitorTime(std::int64_t) override { return true; }
        std::vector<std::string> outcomes;

    private:
        CameraManipulatorImpl& m_own;
        CameraManipulatorImpl& m_other;
        VidarraCamera& m_stranger;
    };
    CameraManipulatorImpl other;
    other.AddCamera(&second);
    SubscribingCamera subscribing(manipulator, other, second);
    manipulator.AddCamera(&subscribing);
    manipulator.AddCamera(&first);

    manipulator.SendCode(9);  // without the refusal this call never returns
    const std::string refused = "Cameras cannot be subscribed or unsubscribed from inside a camera call.";
    EXPECT_THAT(subscribing.outcomes, ElementsAre(refused, refused, refused, refused));
    // Nothing changed, and outside a camera call the same calls work.
    manipulator.SendCode(1);
    other.SendCode(2);
    EXPECT_THAT(journal.Take(), ElementsAre("A:code:9", "A:code:1", "B:code:2"));
    EXPECT_NO_THROW(manipulator.RemoveCamera(&subscribing));
    EXPECT_NO_THROW(other.AddCamera(&first));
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
