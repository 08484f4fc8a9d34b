/*
 * Converts Vietnamese text between precomposed toned letters and a base letter followed by a
 * combining mark. Both directions search the same table, where a toned letter's column is also the
 * index of its mark in kToneMarks, so the two orders have to stay in step. Shape marks are left on
 * the letter: ế splits into ê and the acute, not into e and two marks.
 */
#include "uniui/vietnamese_letters.h"

namespace uniui {

const TonedLetters kTonedLetters[24] = {
    {L'a', {0x00E0, 0x00E1, 0x00E3, 0x1EA3, 0x1EA1}},   {L'A', {0x00C0, 0x00C1, 0x00C3, 0x1EA2, 0x1EA0}},
    {0x0103, {0x1EB1, 0x1EAF, 0x1EB5, 0x1EB3, 0x1EB7}}, {0x0102, {0x1EB0, 0x1EAE, 0x1EB4, 0x1EB2, 0x1EB6}},
    {0x00E2, {0x1EA7, 0x1EA5, 0x1EAB, 0x1EA9, 0x1EAD}}, {0x00C2, {0x1EA6, 0x1EA4, 0x1EAA, 0x1EA8, 0x1EAC}},
    {L'e', {0x00E8, 0x00E9, 0x1EBD, 0x1EBB, 0x1EB9}},   {L'E', {0x00C8, 0x00C9, 0x1EBC, 0x1EBA, 0x1EB8}},
    {0x00EA, {0x1EC1, 0x1EBF, 0x1EC5, 0x1EC3, 0x1EC7}}, {0x00CA, {0x1EC0, 0x1EBE, 0x1EC4, 0x1EC2, 0x1EC6}},
    {L'i', {0x00EC, 0x00ED, 0x0129, 0x1EC9, 0x1ECB}},   {L'I', {0x00CC, 0x00CD, 0x0128, 0x1EC8, 0x1ECA}},
    {L'o', {0x00F2, 0x00F3, 0x00F5, 0x1ECF, 0x1ECD}},   {L'O', {0x00D2, 0x00D3, 0x00D5, 0x1ECE, 0x1ECC}},
    {0x00F4, {0x1ED3, 0x1ED1, 0x1ED7, 0x1ED5, 0x1ED9}}, {0x00D4, {0x1ED2, 0x1ED0, 0x1ED6, 0x1ED4, 0x1ED8}},
    {0x01A1, {0x1EDD, 0x1EDB, 0x1EE1, 0x1EDF, 0x1EE3}}, {0x01A0, {0x1EDC, 0x1EDA, 0x1EE0, 0x1EDE, 0x1EE2}},
    {L'u', {0x00F9, 0x00FA, 0x0169, 0x1EE7, 0x1EE5}},   {L'U', {0x00D9, 0x00DA, 0x0168, 0x1EE6, 0x1EE4}},
    {0x01B0, {0x1EEB, 0x1EE9, 0x1EEF, 0x1EED, 0x1EF1}}, {0x01AF, {0x1EEA, 0x1EE8, 0x1EEE, 0x1EEC, 0x1EF0}},
    {L'y', {0x1EF3, 0x00FD, 0x1EF9, 0x1EF7, 0x1EF5}},   {L'Y', {0x1EF2, 0x00DD, 0x1EF8, 0x1EF6, 0x1EF4}},
};

std::wstring DecomposeVietnamese(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 2);
    for (const wchar_t c : text) {
        const TonedLetters* row = nullptr;
        int tone = 0;
        // Once a row is found, the !row test keeps the inner loop from running for the rows that
        // remain, so the first match stands.
        for (const TonedLetters& letters : kTonedLetters)
            for (int t = 0; t < 5 && !row; ++t)
                if (letters.toned[t] == c) {
                    row = &letters;
                    tone = t;
                }
        if (row) {
            // U+1EBF sits in the row of U+00EA at index 1, so it comes out as U+00EA U+0301.
            out += row->base;
            out += kToneMarks[tone];
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring ComposeVietnamese(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // The last character has no follower, so this test keeps text[i + 1] in range.
        if (i + 1 < text.size()) {
            for (const TonedLetters& letters : kTonedLetters) {
                if (letters.base != c) continue;
                for (int t = 0; t < 5; ++t)
                    if (kToneMarks[t] == text[i + 1]) {
                        c = letters.toned[t];
                        // Steps over the mark so that it is not copied as well; a second mark
                        // after it is kept as a character of its own.
                        ++i;
                        break;
                    }
                // A base letter has a single row, so no later row can match, whether or not a mark
                // followed.
                break;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace uniui
