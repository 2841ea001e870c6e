#include "configuration/TextUtil.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(TextUtilTest, TrimBlanksRemovesSpacesTabsAndLineFeedsOnly) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const Case cases[] = {
        {"a  ", "a"},       {" \t\na b\n\t ", "a b"}, {"   ", ""},
        {"", ""},           {"\ra\r", "\ra\r"},       {"\va\f", "\va\f"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimBlanks(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(TextUtilTest, ParseSwitchLooksAtTheFirstCharacterAfterTrimming) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {
        {" t", true},  {"yes", true},  {"Yes", true},   {"true", true}, {"T", true}, {"\tY\n", true},
        {"", false},   {"1", false},   {"on", false},   {"no", false},  {"   ", false}, {"\rtrue", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSwitch(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextUtilTest, ToLowerAsciiChangesOnlyAsciiLetters) {
    EXPECT_EQ(toLowerAscii("Prefer_SDK \xC4"), "prefer_sdk \xC4");
}

}  // namespace
}  // namespace launcher
