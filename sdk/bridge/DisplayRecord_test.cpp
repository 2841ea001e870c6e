#include "DisplayRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

class SilentOutput final : public Orvane::MonitorManipulator {
public:
    void Trigger() override {}
    void SendTime(std::int64_t /*time*/) override {}
};

// Distinct monitor outputs for the entries (never called).
Orvane::MonitorManipulator* Output(int n)
{
    static SilentOutput outputs[64];
    return &outputs[n % 64];
}

Orvane::UiChannelEntry Entry(const std::string& name, int n)
{
    Orvane::UiChannelEntry entry;
    entry.identifier = icu::UnicodeString::fromUTF8(name);
    entry.name = entry.identifier;
    entry.changeEvents = {"SaleProductPriceEditEvent", "SaleProductsCountEditEvent"};
    entry.cancelEvents = {"SaleCancelEvent"};
    entry.monitorManipulator = Output(n);
    return entry;
}

std::string Describe(const Orvane::UiConfiguration& record)
{
    std::string text;
    record.identifier.toUTF8String(text);
    text += " visible=" + std::to_string(record.visible) + " values=" + std::to_string(record.valueA) + "," +
            std::to_string(record.valueB) + " [";
    for (const Orvane::UiChannelEntry& entry : record.channels) {
        entry.identifier.toUTF8String(text);
        text += " ";
    }
    return text + "]";
}

// Field by field: the records carry no comparison of their own.
void ExpectSame(const Orvane::UiConfiguration& expected, const Orvane::UiConfiguration& actual)
{
    EXPECT_EQ(expected.identifier, actual.identifier);
    EXPECT_EQ(expected.name, actual.name);
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.width, actual.width);
    EXPECT_EQ(expected.height, actual.height);
    EXPECT_EQ(expected.option, actual.option);
    EXPECT_EQ(expected.visible, actual.visible);
    EXPECT_EQ(expected.flagC, actual.flagC);
    EXPECT_EQ(expected.valueA, actual.valueA);
    EXPECT_EQ(expected.valueB, actual.valueB);
    ASSERT_EQ(expected.channels.size(), actual.channels.size()) << Describe(expected) << " / " << Describe(actual);
    auto wanted = expected.channels.begin();
    for (const Orvane::UiChannelEntry& entry : actual.channels) {
        EXPECT_EQ(wanted->identifier, entry.identifier);
        EXPECT_EQ(wanted->name, entry.name);
        EXPECT_EQ(wanted->changeEvents, entry.changeEvents);
        EXPECT_EQ(wanted->cancelEvents, entry.cancelEvents);
        EXPECT_EQ(wanted->monitorManipulator, entry.monitorManipulator);
        ++wanted;
    }
}

Orvane::UiConfiguration Fields()
{
    Orvane::UiConfiguration fields;
    fields.identifier = "theOnlyUi";
    fields.left = 67;
    fields.width = 33;
    fields.height = 95;
    fields.option = 1;
    fields.visible = true;
    fields.flagC = true;
    return fields;
}

// The record kept whole, changed the plain way: entries appended at the end
// of a list and erased from it by name.
struct Reference {
    Orvane::UiConfiguration record = Fields();

    void Add(const std::string& name, int n) { record.channels.push_back(Entry(name, n)); }
    void Remove(const std::string& name)
    {
        const icu::UnicodeString identifier = icu::UnicodeString::fromUTF8(name);
        record.channels.remove_if([&](const Orvane::UiChannelEntry& e) { return e.identifier == identifier; });
    }
};

// Steps: "+name" adds a channel's entry, "-name" removes it, "v0"/"v1" sets
// the visibility, "=a,b" the two values, "c" replaces the record with a copy
// of itself (the copy must carry on as the original would).
void Apply(const std::string& step, int n, DisplayRecord& record, std::map<std::string, DisplayRecord::EntryKey>& keys,
           Reference& reference)
{
    const std::string argument = step.substr(1);
    switch (step[0]) {
    case '+':
        keys[argument] = record.Append(Entry(argument, n));
        reference.Add(argument, n);
        break;
    case '-':
        record.Remove(keys.at(argument));
        keys.erase(argument);
        reference.Remove(argument);
        break;
    case 'v':
        record.SetVisible(argument == "1");
        reference.record.visible = argument == "1";
        break;
    case '=': {
        const int a = std::stoi(argument);
        const int b = std::stoi(argument.substr(argument.find(',') + 1));
        record.SetValues(a, b);
        reference.record.valueA = a;
        reference.record.valueB = b;
        break;
    }
    case 'c': {
        const DisplayRecord copy = record;
        record = copy;
        break;
    }
    default:
        FAIL() << "unknown step " << step;
    }
}

// After every step of each sequence the whole record equals the one kept
// whole and changed the plain way: same fields, same entries in creation
// order after adds, removals (first, middle, last) and a name added again.
TEST(DisplayRecordTest, WholeRecordMatchesTheRecordKeptWholeAfterEveryStep)
{
    const std::vector<std::vector<std::string>> sequences = {
        {},
        {"+a", "+b", "+c"},
        {"+a", "+b", "+c", "-a"},
        {"+a", "+b", "+c", "-b"},
        {"+a", "+b", "+c", "-c", "+d"},
        {"+a", "+b", "-a", "+a"},  // back at the end, not at its old place
        {"+a", "-a", "+a", "-a"},
        {"v0", "=5,-7", "+a", "v1", "c", "+b", "-a", "c", "=0,0", "+c"},
        {"+z", "+y", "+x", "c", "-y", "+y", "-z", "-x", "-y"},  // order of creation, not of names
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(::testing::PrintToString(sequence));
        DisplayRecord record{Fields()};
        Reference reference;
        std::map<std::string, DisplayRecord::EntryKey> keys;
        int n = 0;
        for (const std::string& step : sequence) {
            SCOPED_TRACE(step);
            Apply(step, ++n, record, keys, reference);
            ExpectSame(reference.record, record.Whole());
            EXPECT_EQ(reference.record.channels.size(), record.EntryCount());
        }
    }
}

// A record made from a whole one gives it back; removing an unknown key
// changes nothing; Fields never lists entries.
TEST(DisplayRecordTest, RoundTripAndUnknownKeys)
{
    Orvane::UiConfiguration whole = Fields();
    whole.name = "a display";
    whole.top = 4;
    whole.valueA = -1;
    whole.valueB = 2;
    for (int i = 0; i < 50; ++i) {
        whole.channels.push_back(Entry("desk " + std::to_string(49 - i), i));
    }
    DisplayRecord record(whole);
    ExpectSame(whole, record.Whole());
    EXPECT_TRUE(record.Fields().channels.empty());

    record.Remove(1000);
    ExpectSame(whole, record.Whole());
    const DisplayRecord::EntryKey added = record.Append(Entry("new", 0));
    record.Remove(added);
    record.Remove(added);  // twice: the second finds nothing
    ExpectSame(whole, record.Whole());
}

// Copies are snapshots: changing one (fields or entries) is never seen by
// another, whichever side changes.
TEST(DisplayRecordTest, CopiesAreIndependent)
{
    DisplayRecord original{Fields()};
    const DisplayRecord::EntryKey a = original.Append(Entry("a", 1));
    original.Append(Entry("b", 2));
    const Orvane::UiConfiguration before = original.Whole();

    DisplayRecord copy = original;
    copy.Remove(a);
    copy.Append(Entry("c", 3));
    copy.SetVisible(false);
    copy.SetValues(1, 2);
    ExpectSame(before, original.Whole());

    const Orvane::UiConfiguration copied = copy.Whole();
    original.Remove(a);
    original.Append(Entry("d", 4));
    original.SetValues(3, 4);
    ExpectSame(copied, copy.Whole());
}

}  // namespace
