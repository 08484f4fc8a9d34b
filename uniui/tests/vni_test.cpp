// VNI-typed text to Unicode. The table is checked against Unicode's own
// character data: every letter with its marks, composed from the canonical
// decompositions in UnicodeData.txt, not against a second copy of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "unicode_data.h"
#include "uniui/vni.h"

namespace {

using uniui::VniLookup;
using uniui::VniToUnicode;
using namespace unicodedata;

TEST(VniToUnicode, ConvertsWordsAndKeepsEverythingElse) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"Kho1a", L"Kh\u00F3a"},
        {L"Vie65t", L"Vi\u1EC7t"},
        {L"A81", L"\u1EAE"},
        {L"D9", L"\u0110"},
        {L"a18", L"a18"},                    // a shape digit after the tone is no code
        {L"x5a1", L"x5\u00E1"},              // x5 has no entry; the rest is still converted
        {L"a1b2", L"\u00E1b2"},              // the rest b2 has no code
        {L"a1a1a1", L"\u00E1\u00E1\u00E1"},  // every coded letter of a word
        {L"1a1", L"1a1"},                    // a digit in the first place
        {L"Na8m 2009 ta1m", L"N\u0103m 2009 t\u00E1m"},
        {L"1.5 -3 +4e2", L"1.5 -3 +4e2"},  // numbers as whole words
        {L"  Kho1a  Vie65t ", L"  Kh\u00F3a  Vi\u1EC7t "},
        {L"   ", L"   "},
        {L"", L""},
        {L"d9u7o75c.\r\nBa5n", L"\u0111\u01B0\u1EE3c.\r\nB\u1EA1n"},
        {L"(Nhanh)", L"(Nhanh)"},
        {L"Ma4 ho1a file (An toa2n)", L"M\u00E3 h\u00F3a file (An to\u00E0n)"},
    };
    for (const Case& c : cases) EXPECT_EQ(VniToUnicode(std::wstring_view(c.in)), c.out) << c.in;
    EXPECT_EQ(VniToUnicode("Tie61ng Vie65t"), L"Ti\u1EBFng Vi\u1EC7t");
}

TEST(VniToUnicode, FirstDigitPositionCountsFromOne) {
    EXPECT_EQ(uniui::FirstDigitPosition(L""), 0u);
    EXPECT_EQ(uniui::FirstDigitPosition(L"abc"), 0u);
    EXPECT_EQ(uniui::FirstDigitPosition(L"9ab"), 1u);
    EXPECT_EQ(uniui::FirstDigitPosition(L"Kho1a2"), 4u);
}

// ---- the whole table against UnicodeData.txt ----

// What a code means by the convention: letter, then shape, then tone.
// Gives nothing for a letter and digits the convention does not combine.
std::vector<char32_t> MarksOf(char letter, const std::string& digits, bool* stroke) {
    const char lower = static_cast<char>(std::tolower(letter));
    const std::string vowels = "aeiouy";
    std::vector<char32_t> marks;
    bool d9 = false;
    *stroke = false;
    size_t i = 0;
    if (i < digits.size() && digits[i] >= '6') {
        const char shape = digits[i++];
        if (shape == '6' && std::string("aeo").find(lower) != std::string::npos)
            marks.push_back(0x0302);
        else if (shape == '7' && (lower == 'o' || lower == 'u'))
            marks.push_back(0x031B);
        else if (shape == '8' && lower == 'a')
            marks.push_back(0x0306);
        else if (shape == '9' && lower == 'd')
            d9 = true;
        else
            return {};
    }
    if (i < digits.size()) {
        const char tone = digits[i++];
        static const char32_t kTones[] = {0x0301, 0x0300, 0x0309, 0x0303, 0x0323};
        if (tone < '1' || tone > '5' || d9 || vowels.find(lower) == std::string::npos) return {};
        marks.push_back(kTones[tone - '1']);
    }
    if (i != digits.size()) return {};
    *stroke = d9;
    return marks;
}

TEST(VniLookup, EveryLetterAndDigitsAgreesWithUnicodeData) {
    const UnicodeData data = LoadUnicodeData();
    ASSERT_GT(data.byName.size(), 10000u)
        << "cannot read " << SUITE_UNICODE_DATA << " (package unicode-data)";
    std::map<std::vector<char32_t>, char32_t> composed;
    for (const auto& [code, parts] : data.decomposition)
        composed[Canonical(data, Decompose(data, code))] = code;

    int converted = 0;
    for (int l = 0; l < 52; ++l) {
        const char letter = static_cast<char>(l < 26 ? 'a' + l : 'A' + l - 26);
        std::vector<std::string> digitRuns;
        for (char a = '0'; a <= '9'; ++a) {
            digitRuns.push_back(std::string(1, a));
            for (char b = '0'; b <= '9'; ++b) digitRuns.push_back(std::string{a, b});
        }
        for (const std::string& digits : digitRuns) {
            const std::wstring code =
                std::wstring(1, static_cast<wchar_t>(letter)) + std::wstring(digits.begin(), digits.end());
            bool stroke = false;
            const std::vector<char32_t> marks = MarksOf(letter, digits, &stroke);
            std::wstring expected = code;  // no such code: unchanged
            if (stroke) {
                const std::string name =
                    std::string("LATIN ") + (letter == 'd' ? "SMALL" : "CAPITAL") + " LETTER D WITH STROKE";
                expected = std::wstring(1, static_cast<wchar_t>(data.byName.at(name)));
            } else if (!marks.empty()) {
                std::vector<char32_t> key = {static_cast<char32_t>(letter)};
                key.insert(key.end(), marks.begin(), marks.end());
                const auto it = composed.find(Canonical(data, key));
                ASSERT_NE(it, composed.end()) << std::string(code.begin(), code.end());
                expected = std::wstring(1, static_cast<wchar_t>(it->second));
            }
            if (expected != code) ++converted;
            EXPECT_EQ(VniLookup(code), expected) << std::string(code.begin(), code.end());
        }
    }
    EXPECT_EQ(converted, 134);
}

}  // namespace
