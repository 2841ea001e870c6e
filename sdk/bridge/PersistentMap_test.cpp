#include "PersistentMap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAreArray;

namespace {

using Map = PersistentMap<int, std::string>;
using Model = std::map<int, std::string>;

std::vector<std::pair<int, std::string>> Entries(const Map& map)
{
    std::vector<std::pair<int, std::string>> entries;
    map.ForEach([&entries](int key, const std::string& value) { entries.emplace_back(key, value); });
    return entries;
}

std::vector<std::pair<int, std::string>> Entries(const Model& model)
{
    return {model.begin(), model.end()};
}

// Applies "+k:v" (set), "-k" (erase) to both, checking every step's result.
void Apply(const std::string& step, Map& map, Model& model)
{
    std::istringstream in(step.substr(1));
    int key = 0;
    in >> key;
    if (step[0] == '+') {
        const std::string value = step.substr(step.find(':') + 1);
        map.Set(key, value);
        model[key] = value;
    } else {
        EXPECT_EQ(model.erase(key) == 1, map.Erase(key)) << step;
    }
}

// Sequences of changes against std::map: same entries, same order, same size
// and the same answers to Find after every step.
TEST(PersistentMapTest, EveryStepMatchesAnOrderedMap)
{
    const std::vector<std::vector<std::string>> sequences = {
        {},
        {"+1:a"},
        {"+1:a", "-1"},
        {"-1"},                                     // erase from empty
        {"+1:a", "+1:b"},                           // replace
        {"+1:a", "+2:b", "+3:c", "-2", "+2:d"},     // back in at its place
        {"+3:c", "+2:b", "+1:a", "-3", "-1", "-2"},  // down to empty
        {"+5:a", "+1:b", "+9:c", "-7", "+7:d", "-5", "+5:e", "+5:f", "-1", "-9"},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(::testing::PrintToString(sequence));
        Map map;
        Model model;
        for (const std::string& step : sequence) {
            Apply(step, map, model);
            ASSERT_THAT(Entries(map), ElementsAreArray(Entries(model))) << step;
            EXPECT_EQ(model.size(), map.Size());
            EXPECT_EQ(model.empty(), map.Empty());
            for (int key = 0; key <= 10; ++key) {
                const std::string* const found = map.Find(key);
                const auto expected = model.find(key);
                ASSERT_EQ(expected != model.end(), found != nullptr) << key;
                if (found != nullptr) {
                    EXPECT_EQ(expected->second, *found);
                }
            }
        }
    }
}

// Many random changes, a copy kept every so often: each copy still holds
// exactly what the map held when it was taken, whatever came after.
TEST(PersistentMapTest, CopiesKeepTheirContentThroughLaterChanges)
{
    std::mt19937 random(25);
    Map map;
    Model model;
    std::vector<std::pair<Map, Model>> kept;
    for (int step = 0; step < 20000; ++step) {
        const int key = static_cast<int>(random() % 500);
        if (random() % 3 == 0) {
            EXPECT_EQ(model.erase(key) == 1, map.Erase(key));
        } else {
            const std::string value = std::to_string(step);
            map.Set(key, value);
            model[key] = value;
        }
        if (step % 1000 == 0) {
            kept.emplace_back(map, model);
        }
    }
    ASSERT_THAT(Entries(map), ElementsAreArray(Entries(model)));
    for (const auto& [copy, then] : kept) {
        ASSERT_THAT(Entries(copy), ElementsAreArray(Entries(then)));
        EXPECT_EQ(then.size(), copy.Size());
    }
}

// Keys that arrive in order (the display's creation numbers) still make a
// shallow tree: with a tree as deep as its size, 200,000 of them would take
// minutes to add and overflow the stack of the recursive changes.
TEST(PersistentMapTest, KeysAddedInOrderStayBalanced)
{
    PersistentMap<std::uint64_t, int> map;
    for (std::uint64_t key = 0; key < 200000; ++key) {
        map.Set(key, static_cast<int>(key));
    }
    std::uint64_t expected = 0;
    bool inOrder = true;
    map.ForEach([&](std::uint64_t key, int value) {
        inOrder = inOrder && key == expected && value == static_cast<int>(key);
        ++expected;
    });
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(200000u, expected);
    for (std::uint64_t key = 0; key < 200000; key += 2) {
        ASSERT_TRUE(map.Erase(key));
    }
    EXPECT_EQ(100000u, map.Size());
    ASSERT_NE(nullptr, map.Find(199999));
    EXPECT_EQ(nullptr, map.Find(199998));
}

}  // namespace
