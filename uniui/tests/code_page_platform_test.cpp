// The tabled code pages against the platform's own conversions: every unit
// and every byte, and a table of texts made the locker's way.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "uniui/code_page.h"
#include "uniui/single_byte.h"

namespace {

constexpr unsigned kPages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// wchar_t has 16 bits on Windows, so units copy across unchanged and a surrogate pair stays two
// units.
std::u16string Units(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(CodePagePlatform, EveryUnitAndEveryByteConvertsAsThePlatformConverts) {
    for (const unsigned page : kPages) {
        ASSERT_TRUE(uniui::IsKnownCodePage(page)) << page;
        int differing = 0;
        // The counter is wider than 16 bits; a char16_t would wrap to 0 after 0xFFFF and the loop
        // would not end.
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            const wchar_t w = static_cast<wchar_t>(unit);
            char platform = 0;
            // A failed assertion leaves the whole test, so the remaining units and pages are not
            // compared.
            ASSERT_EQ(WideCharToMultiByte(page, 0, &w, 1, &platform, 1, nullptr, nullptr), 1);
            const char16_t u = static_cast<char16_t>(unit);
            // Counts each mismatch but prints the first three for a page, so one bad table does
            // not flood the log. The total is checked after the loop.
            if (uniui::EncodeCodePage(std::u16string_view(&u, 1), page) != std::string(1, platform) &&
                ++differing < 4)
                ADD_FAILURE() << page << ": U+" << std::hex << unit;
        }
        EXPECT_EQ(differing, 0) << page;
        for (unsigned b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t platform = 0;
            ASSERT_EQ(MultiByteToWideChar(page, 0, &byte, 1, &platform, 1), 1);
            EXPECT_EQ(uniui::DecodeCodePage(std::string_view(&byte, 1), page), std::u16string(1, platform))
                << page << ": byte " << b;
        }
    }
}

TEST(CodePagePlatform, TextsComeOutAsTheLockerMakesThem) {
    // Mixes scripts so that pages meet letters they lack and must agree on the substitute too.
    // Also has fullwidth letters, a surrogate pair and an already decomposed letter.
    const wchar_t* const texts[] = {
        L"open sesame",
        L"caf\u00E9 cr\u00E8me br\u00FBl\u00E9e \u20AC",
        L"\u0141\u00F3d\u017A \u0103\u0219\u021B \u00DF",
        L"m\u1EADt kh\u1EA9u Ti\u1EBFng Vi\u1EC7t \u0111\u01B0\u1EE3c",
        L"\u041F\u0430\u0440\u043E\u043B\u044C \u03A3\u03BF\u03C6\u03AF\u03B1",
        L"\u2018quoted\u2019 \u2014 \u2026 \uFF21\uFF22 \u00BD",
        L"\u65E5\u672C\U0001F600 a\u0301",
    };
    // Seven texts on ten pages make 70 comparisons. The failure message shows the text through
    // page 1252, so other scripts may appear there as substitutes.
    for (const unsigned page : kPages)
        for (const wchar_t* text : texts)
            EXPECT_EQ(uniui::SingleByteText(Units(text), page), uniui::ToSingleByte(text, page))
                << page << " " << uniui::ToSingleByte(text, 1252);
}

TEST(CodePagePlatform, StoredBytesReadBackAsThePlatformReadsThem) {
    // On page 1258, EA EC is a letter and a combining tone that must come back composed; other
    // pages read two separate characters.
    const std::string bytes = "Ti\xEA\xECng Vi\xEA\xF2t caf\xE9 \x80\x9F\xFE\xFF";
    for (const unsigned page : kPages)
        EXPECT_EQ(uniui::TextFromSingleByte(bytes, page), Units(uniui::FromSingleByte(bytes, page))) << page;
}

}  // namespace
