// The host's narrow texts under a Windows ANSI code page: ICU's default
// converter set to windows-1251, as on a Russian Windows. The library carries
// the converters of every Windows ANSI code page. (ICU's default converter is
// UTF-8 for good on Linux, so the code page cases run on Windows only.)
#include "NarrowText.h"

#include "ApplicationFixture.h"
#include "PosChannelImpl.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>

namespace {

// "Касса 1" and "АТОЛ2" as Windows-1251 bytes.
const std::string kDesk1251 = "\xCA\xE0\xF1\xF1\xE0 1";
const std::string kAtol2 = "\xC0\xD2\xCE\xCB" "2";

class Windows1251HostTest : public ApplicationFixture {
protected:
    void SetUp() override
    {
        ucnv_setDefaultName("windows-1251");
        if (ucnv_compareNames(ucnv_getDefaultName(), "UTF-8") == 0) {
            GTEST_SKIP() << "ICU's default converter is always UTF-8 here";
        }
    }
    void TearDown() override { ucnv_setDefaultName("UTF-8"); }
};

TEST_F(Windows1251HostTest, CyrillicBytesBecomeUnicodeAndComeBackByteForByte)
{
    const icu::UnicodeString text = NarrowText::ToUnicode(kDesk1251);
    EXPECT_EQ(icu::UnicodeString(u"Касса 1"), text);
    EXPECT_EQ(kDesk1251, NarrowText::FromUnicode(text));

    // Every byte of the code page but the one it leaves unassigned (0x98).
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != 0x98) {
            all.push_back(static_cast<char>(byte));
        }
    }
    EXPECT_EQ(all, NarrowText::FromUnicode(NarrowText::ToUnicode(all)));
}

TEST_F(Windows1251HostTest, AChannelKeepsItsNameAndTranslatesItsPosKind)
{
    PosChannel* const channel = app->GetChannel(kDesk1251);
    EXPECT_EQ(kDesk1251, channel->GetName());
    EXPECT_EQ(channel, app->GetChannel(kDesk1251));
    channel->SetPosKind(kAtol2);
    Flush();
    const Orvane::ChannelConfiguration record = engine->Channel(u8"Касса 1");
    EXPECT_EQ(icu::UnicodeString(u"Касса 1"), record.identifier);
    EXPECT_EQ(icu::UnicodeString(u"FRONTOL"), record.posKind);
}

TEST(WindowsCodePagesTest, EveryAnsiCodePageHasItsConverter)
{
    for (int page = 1250; page <= 1258; ++page) {
        const std::string name = "windows-" + std::to_string(page);
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(name.c_str(), &status),
                                                                            &ucnv_close);
        EXPECT_TRUE(U_SUCCESS(status)) << name << ": " << u_errorName(status);
    }
}

}  // namespace
