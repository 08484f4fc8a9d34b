// Vietnamese typed in the VNI convention (plain ASCII: a letter followed by
// digits naming its marks, "Kho1a", "Vie65t") turned into Unicode letters.
// Portable: wide strings are UTF-16 on Windows; every letter produced lies in
// the Basic Multilingual Plane.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace uniui {

// Each word's coded letters looked up with their whole run of digits; words
// are separated by single spaces, and spacing, numbers, punctuation and line
// breaks come through as they were.
std::wstring VniToUnicode(std::wstring_view text);
// The same for the locker's own texts, which are ASCII.
std::wstring VniToUnicode(std::string_view ascii);

// 1-based position of the first decimal digit 0-9, or 0 when there is none.
size_t FirstDigitPosition(std::wstring_view text);

// The letter whose code is exactly `code` (case matters), or `code` unchanged.
std::wstring VniLookup(std::wstring_view code);

// One row per code: the lower-case code and both letters; the upper-case code
// is the same with its letter in capitals. 67 rows, in the convention's order.
struct VniLetter {
    const char* code;
    char16_t lower;
    char16_t upper;
};
extern const VniLetter kVniLetters[67];

}  // namespace uniui
