/*
 * Checks that a record survives the trip into a ChannelRecord and back through Whole(), and that
 * versions sharing one fixed part don't affect each other. Full() builds the input and
 * ExpectSame() compares field by field; the single test then changes a copy and a returned record,
 * reading the versions again after each.
 */
#include "ChannelRecord.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Gives the record a non-null camera pointer to carry; the test compares its address and calls
// none of its methods.
class SilentCamera final : public Orvane::CameraManipulator {
public:
    void SendCode(std::int32_t /*code*/) override {}
    void SendText(std::int64_t /*time*/, const icu::UnicodeString& /*text*/) override {}
    void Reset() override {}
};

// The texts all differ, as do the two event lists, so fields swapped on the way would show.
// `camera` is stored as a bare pointer and must outlive the comparisons.
Orvane::ChannelConfiguration Full(Orvane::CameraManipulator* camera)
{
    Orvane::ChannelConfiguration record;
    record.identifier = "Касса 1";
    record.name = "Касса 1 (name)";
    record.logIdentifier = "theOnlyLog";
    record.posKind = "FRONTOL";
    record.posSource = "a source longer than the inline buffer of a UnicodeString";
    record.enabled = true;
    record.flagA = true;
    record.parameters = {{"k1", "v1"}, {"k2", "v2"}};
    record.changeEvents = {"SaleProductPriceEditEvent", "SaleDiscountApplyEvent"};
    record.cancelEvents = {"SaleCancelEvent"};
    record.flagB = true;
    record.cameraManipulator = camera;
    return record;
}

// EXPECT rather than ASSERT, so one run reports every field that differs.
void ExpectSame(const Orvane::ChannelConfiguration& expected, const Orvane::ChannelConfiguration& actual)
{
    EXPECT_EQ(expected.identifier, actual.identifier);
    EXPECT_EQ(expected.name, actual.name);
    EXPECT_EQ(expected.logIdentifier, actual.logIdentifier);
    EXPECT_EQ(expected.posKind, actual.posKind);
    EXPECT_EQ(expected.posSource, actual.posSource);
    EXPECT_EQ(expected.enabled, actual.enabled);
    EXPECT_EQ(expected.flagA, actual.flagA);
    EXPECT_EQ(expected.parameters, actual.parameters);
    EXPECT_EQ(expected.changeEvents, actual.changeEvents);
    EXPECT_EQ(expected.cancelEvents, actual.cancelEvents);
    EXPECT_EQ(expected.flagB, actual.flagB);
    EXPECT_EQ(expected.cameraManipulator, actual.cameraManipulator);
}

// Every field comes back, each setter changes its field only, and a version
// changed later (the channel's next record) leaves the earlier one (the one
// the storage or a read still holds) as it was.
TEST(ChannelRecordTest, WholeGivesEveryFieldAndVersionsAreIndependent)
{
    SilentCamera camera;
    const Orvane::ChannelConfiguration full = Full(&camera);
    const ChannelRecord first(full);
    ExpectSame(full, first.Whole());

    // Shares the fixed part with `first`; only the three settings are its own.
    ChannelRecord second = first;
    second.SetPosKind("SET_RETAIL");
    second.SetPosSource("COM2");
    second.SetEnabled(false);
    Orvane::ChannelConfiguration expected = full;
    expected.posKind = "SET_RETAIL";
    expected.posSource = "COM2";
    expected.enabled = false;
    ExpectSame(expected, second.Whole());
    // Fails if a setter of `second` had written into the shared part.
    ExpectSame(full, first.Whole());

    // The lists handed out are the reader's own.
    Orvane::ChannelConfiguration read = second.Whole();
    // `expected` keeps its two events and two parameters, so the comparison fails if clearing
    // reached the record behind `second`.
    read.changeEvents.clear();
    read.parameters.clear();
    ExpectSame(expected, second.Whole());
}

}  // namespace
