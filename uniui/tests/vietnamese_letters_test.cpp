// Vietnamese letters decomposed for code page 1258 and composed again. The
// table is checked against Unicode's own character data: every entry, and
// that no precomposed letter of a table base and tone mark is missing.
#include "uniui/vietnamese_letters.h"

#include <gtest/gtest.h>

#include <set>

#include "unicode_data.h"

namespace {

using namespace unicodedata;
using uniui::ComposeVietnamese;
using uniui::DecomposeVietnamese;
using uniui::kTonedLetters;
using uniui::kToneMarks;

TEST(VietnameseLetters, DecomposeAndComposeWords) {
    struct Case {
        const wchar_t* composed;
        const wchar_t* decomposed;
    };
    const Case cases[] = {
        {L"Ti\u1EBFng Vi\u1EC7t.txt", L"Ti\u00EA\u0301ng Vi\u00EA\u0323t.txt"},
        {L"m\u1EADt kh\u1EA9u", L"m\u00E2\u0323t kh\u00E2\u0309u"},
        {L"\u0111\u01B0\u1EE3c", L"\u0111\u01B0\u01A1\u0323c"},  // đ has no tone: kept
        {L"\u00C1O \u1EF8 \u00E0", L"A\u0301O Y\u0303 a\u0300"},
        {L"plain ASCII 123", L"plain ASCII 123"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecomposeVietnamese(c.composed), c.decomposed);
        EXPECT_EQ(ComposeVietnamese(c.decomposed), c.composed);
    }
    // A mark after a letter that takes no tone here, or a lone mark, is kept.
    for (const wchar_t* kept : {L"x\u0301", L"\u0301a", L"a\u0302\u0301", L"\u0111\u0300"})
        EXPECT_EQ(ComposeVietnamese(kept), kept);
}

TEST(VietnameseLetters, EveryEntryAgreesWithUnicodeData) {
    const UnicodeData data = LoadUnicodeData();
    ASSERT_FALSE(data.decomposition.empty()) << "UnicodeData.txt not found: install unicode-data";
    std::map<std::vector<char32_t>, char32_t> expected;  // canonical decomposition -> our letter
    for (const auto& letters : kTonedLetters) {
        for (int t = 0; t < 5; ++t) {
            const char32_t toned = static_cast<char32_t>(letters.toned[t]);
            std::vector<char32_t> spelled = Decompose(data, static_cast<char32_t>(letters.base));
            spelled.push_back(static_cast<char32_t>(kToneMarks[t]));
            spelled = Canonical(data, spelled);
            EXPECT_EQ(Canonical(data, Decompose(data, toned)), spelled) << std::hex << unsigned(toned);
            EXPECT_TRUE(expected.emplace(spelled, toned).second) << "twice: " << std::hex << unsigned(toned);

            const std::wstring one(1, letters.toned[t]);
            const std::wstring two{letters.base, kToneMarks[t]};
            EXPECT_EQ(DecomposeVietnamese(one), two);
            EXPECT_EQ(ComposeVietnamese(two), one);
        }
    }
    EXPECT_EQ(expected.size(), 120u);
    // No letter of the Basic Multilingual Plane spells a table base and tone
    // mark without being in the table.
    for (const auto& [code, parts] : data.decomposition) {
        if (code > 0xFFFF) continue;
        const auto it = expected.find(Canonical(data, Decompose(data, code)));
        if (it != expected.end()) {
            EXPECT_EQ(it->second, code) << std::hex << unsigned(code);
        }
    }
}

}  // namespace
