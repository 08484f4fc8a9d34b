// Code points read from UTF-8 and written as wide text, for the readers of
// text files the scan takes in (fingerprint lists, task definitions).
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace purgex {

inline bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The code point at `pos`, and `pos` moved past it. False for anything that
// is not UTF-8 (a bad first byte, which is passed over; a form cut short,
// `pos` then at the byte that breaks it; an overlong form, a surrogate or a
// value past Unicode, passed over). `pos` must be below `size`.
bool NextUtf8(const uint8_t* data, size_t size, size_t& pos, char32_t& c);

// The code point as one wide character, or two (a surrogate pair) where
// wide characters are 16 bits.
void AppendCodePoint(std::wstring& out, char32_t c);

}  // namespace purgex
