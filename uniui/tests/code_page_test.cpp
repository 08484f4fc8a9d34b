// The code pages without the platform: what the locker's single-byte texts
// are on a Western and on the Vietnamese page, best fit and substitutes
// included, and the UTF-8 a typed password arrives in.
#include "uniui/code_page.h"

#include <gtest/gtest.h>

namespace {

using uniui::SingleByteText;
using uniui::TextFromSingleByte;

TEST(CodePage, TextsBecomeTheBytesTheLockerStores) {
    struct Case {
        const char16_t* text;
        unsigned page;
        const char* bytes;
    };
    const Case cases[] = {
        {u"caf\u00E9 \u20AC5", 1252,
         "caf\xE9 \x80"
         "5"},
        {u"\u0103\u0141\u2018x\u2019", 1252, "aL\x91x\x92"},  // best fit: breve and stroke dropped
        {u"a\u0301", 1252, "a\xB4"},                          // the combining acute's best fit
        {u"\u65E5\U0001F600", 1252, "???"},                   // no fit; each unit of a pair alone
        {u"Ti\u1EBFng Vi\u1EC7t", 1258, "Ti\xEA\xECng Vi\xEA\xF2t"},
        {u"\u0111\u01B0\u1EE3c", 1258, "\xF0\xFD\xF5\xF2\x63"},
        {u"\u00C3 \u1EF8", 1258, "A\xDE Y\xDE"},
        {u"\u00E0", 1252, "\xE0"},  // precomposed on a page that has it
        {u"\u041F\u0440\u0438", 1251, "\xCF\xF0\xE8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleByteText(c.text, c.page), c.bytes) << c.page << " " << c.bytes;
}

TEST(CodePage, StoredBytesReadBackAsTheLockingMachineShowedThem) {
    EXPECT_EQ(TextFromSingleByte("Ti\xEA\xECng Vi\xEA\xF2t", 1258),
              u"Ti\u1EBFng Vi\u1EC7t");  // composed again
    EXPECT_EQ(TextFromSingleByte("caf\xE9\x80\x81", 1252), u"caf\u00E9\u20AC\u0081");
    EXPECT_EQ(TextFromSingleByte("\xE9", 1250), u"\u00E9");
    EXPECT_EQ(TextFromSingleByte("\xEC", 1258), u"\u0301");
}

TEST(CodePage, OnlyTheTabledPagesAreKnown) {
    for (const unsigned page : {874u, 1250u, 1252u, 1258u}) EXPECT_TRUE(uniui::IsKnownCodePage(page)) << page;
    for (const unsigned page : {0u, 437u, 932u, 1259u, 65001u}) {
        EXPECT_FALSE(uniui::IsKnownCodePage(page)) << page;
        EXPECT_EQ(uniui::EncodeCodePage(u"abc", page), "");
    }
}

TEST(CodePage, Utf8IsCheckedAndRoundTrips) {
    const std::string good[] = {"",
                                "plain",
                                "m\xE1\xBA\xADt kh\xE1\xBA\xA9u",
                                "\xF0\x9F\x98\x80",
                                "\xEF\xBF\xBF",
                                "\xF4\x8F\xBF\xBF"};
    for (const std::string& text : good) {
        const auto utf16 = uniui::Utf16FromUtf8(text);
        ASSERT_TRUE(utf16) << text;
        EXPECT_EQ(uniui::Utf8FromUtf16(*utf16), text);
    }
    EXPECT_EQ(*uniui::Utf16FromUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
    const std::string bad[] = {"\x80",
                               "\xC3",
                               "\xC0\xAF",
                               "\xE0\x80\xAF",
                               "\xED\xA0\x80",
                               "\xF4\x90\x80\x80",
                               "\xF8\x88\x80\x80\x80",
                               "ok\xFF"};
    for (const std::string& text : bad) EXPECT_FALSE(uniui::Utf16FromUtf8(text)) << text.size();
    EXPECT_EQ(uniui::Utf8FromUtf16(u"a\xD800z"),
              "a\xEF\xBF\xBDz");  // a lone surrogate, as the platform makes it
}

}  // namespace
