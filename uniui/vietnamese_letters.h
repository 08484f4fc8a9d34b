// Vietnamese letters with their tone marks, precomposed (U+1EBF ế) or as the
// base letter followed by the combining tone mark (ê U+0301). Windows'
// Vietnamese code page (1258) holds most toned letters only in the second
// form, and its own conversion does not decompose, so texts meant for that
// code page are decomposed first and composed again when read back.
// Portable; table-driven.
#pragma once

#include <string>
#include <string_view>

namespace uniui {

// The five tone marks as combining characters: grave, acute, tilde, hook
// above, dot below (in code page 1258: 0xCC, 0xEC, 0xDE, 0xD2, 0xF2).
constexpr wchar_t kToneMarks[5] = {0x0300, 0x0301, 0x0303, 0x0309, 0x0323};

// A base letter (the twelve vowels a ă â e ê i o ô ơ u ư y, each case) and
// the precomposed letter it makes with each tone mark, in kToneMarks' order.
struct TonedLetters {
    wchar_t base;
    wchar_t toned[5];
};
extern const TonedLetters kTonedLetters[24];

// Every precomposed toned letter becomes its base letter and tone mark;
// everything else is kept.
std::wstring DecomposeVietnamese(std::wstring_view text);
// Every base letter followed by a tone mark becomes the precomposed letter;
// everything else is kept. Undoes DecomposeVietnamese.
std::wstring ComposeVietnamese(std::wstring_view text);

}  // namespace uniui
