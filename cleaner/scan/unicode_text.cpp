/*
 * Decodes UTF-8 one code point at a time and writes code points out as wide text, the caller's
 * position being the only state between calls.
 */
#include "cleaner/scan/unicode_text.h"

namespace purgex {

bool NextUtf8(const uint8_t* data, size_t size, size_t& pos, char32_t& c) {
    const uint8_t lead = data[pos++];
    if (lead < 0x80) {
        c = lead;
        return true;
    }
    size_t extra = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // The bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9. The position moves only past bytes that
    // fit.
    for (size_t i = 0; i < extra; ++i) {
        if (pos >= size || (data[pos] & 0xC0) != 0x80) return false;
        c = (c << 6) | (data[pos++] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    return c >= least && c <= 0x10FFFF && !IsSurrogate(c);
}

void AppendCodePoint(std::wstring& out, char32_t c) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(c));
}

}  // namespace purgex
