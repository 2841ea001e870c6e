#include "PosKindTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// The display names are Windows-1251 bytes; the tests read them through
// ICU's windows-1251 converter, so the escapes in the table are checked
// against the names as a reader writes them.
std::string FromWindows1251(const std::string& bytes)
{
    const icu::UnicodeString text(bytes.data(), static_cast<std::int32_t>(bytes.size()), "windows-1251");
    std::string utf8;
    return text.toUTF8String(utf8);
}

std::string ToWindows1251(const std::string& utf8)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    std::string bytes(static_cast<std::size_t>(text.length()) * 2, '\0');
    const std::int32_t length = text.extract(0, text.length(), &bytes[0], static_cast<std::uint32_t>(bytes.size()),
                                             "windows-1251");
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
}

TEST(PosKindTableTest, DisplayNamesAreTheTenKindsInByteOrder)
{
    std::vector<std::string> shown;
    for (const std::string& name : PosKindTable::DisplayNames()) {
        shown.push_back(FromWindows1251(name));
    }
    EXPECT_THAT(shown, ElementsAre("G2", "POS 2000", "R-Keeper", "SET Retail", "South POS", u8"VT:Магазин", u8"АТОЛ2",
                                   u8"Маркет+", u8"Мебиус", u8"ТЭНДО-POS"));
    EXPECT_EQ(PosKindTable::DisplayNames(), PosKindTable::DisplayNames());
}

TEST(PosKindTableTest, CyrillicNamesAreSingleByteWindows1251)
{
    const std::list<std::string> names = PosKindTable::DisplayNames();
    const std::string atol2 = *std::next(names.begin(), 6);
    EXPECT_EQ(std::string("\xC0\xD2\xCE\xCB\x32"), atol2);
    EXPECT_EQ(ToWindows1251(u8"ТЭНДО-POS"), names.back());
}

TEST(PosKindTableTest, EightNamesTranslateAndEveryOtherTextPassesUnchanged)
{
    struct Case {
        std::string displayName;
        std::string engineCode;
    };
    const Case cases[] = {
        {ToWindows1251(u8"АТОЛ2"), "FRONTOL"},
        {ToWindows1251(u8"Маркет+"), "MARKET_PLUS"},
        {ToWindows1251(u8"ТЭНДО-POS"), "TENDO_POS"},
        {ToWindows1251(u8"VT:Магазин"), "VTSOFT"},
        {ToWindows1251(u8"Мебиус"), "MEBIUS"},
        {"R-Keeper", "RKEEPER"},
        {"POS 2000", "SET_RETAIL"},
        {"SET Retail", "SET_RETAIL"},
        {"G2", "G2"},
        {"South POS", "South POS"},
        {"r-keeper", "r-keeper"},           // letter case matters
        {"SET Retail ", "SET Retail "},     // so does every byte
        {u8"АТОЛ2", u8"АТОЛ2"},             // the name in UTF-8 is another text
        {"FRONTOL", "FRONTOL"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.engineCode, PosKindTable::EngineCode(c.displayName)) << FromWindows1251(c.displayName);
    }
}

}  // namespace
