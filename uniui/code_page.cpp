/*
 * Converts UTF-16 text to and from single-byte code pages by table lookup, and to and from UTF-8
 * by bit arithmetic, with no platform call. Both table directions look the page up first and give
 * an empty result when it is not there; encoding then searches sorted runs, while decoding indexes
 * an array by byte. Page 1258 takes an extra step, decomposing letters before encoding and
 * composing them after decoding. No state is kept between calls.
 */
#include "uniui/code_page.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "uniui/vietnamese_letters.h"

namespace uniui {

namespace {

// Consecutive units that map to consecutive bytes: unit + k becomes byte + k for k below count. A
// run of unit 0x0410, count 3, byte 0xC0 would send 0x0412 to 0xC2.
struct Run {
    uint16_t unit;
    uint16_t count;
    uint8_t byte;
};

struct PageTable {
    unsigned codePage;
    const Run* runs;  // sorted by unit
    size_t runCount;
    const uint16_t* units;  // 256
};

#include "uniui/code_page_tables.inc"

constexpr char kSubstitute = '?';
constexpr unsigned kVietnamese = 1258;

const PageTable* Find(unsigned codePage) {
    for (const PageTable& page : kPageTables)
        if (page.codePage == codePage) return &page;
    return nullptr;
}

char EncodeUnit(const PageTable& page, char16_t unit) {
    const Run* end = page.runs + page.runCount;
    // The last run that starts at or before the unit.
    const Run* run =
        std::upper_bound(page.runs, end, unit, [](char16_t u, const Run& r) { return u < r.unit; });
    // The search gives the first run that starts after the unit. If that is the very first run,
    // none can hold the unit, and stepping back would leave the array.
    if (run == page.runs) return kSubstitute;
    --run;
    // The unit may lie in the gap after the run: with count 3, offset 2 fits and offset 3 does
    // not.
    if (unit - run->unit >= run->count) return kSubstitute;
    return static_cast<char>(run->byte + (unit - run->unit));
}

// The letter tables work on wchar_t, which is 16 or 32 bits wide; every unit
// they change is in the Basic Multilingual Plane.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
std::u16string Narrow(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    // The cast keeps the low 16 bits. Nothing is lost for text that came through Wide, where a
    // surrogate pair stays two elements even if wchar_t has 32 bits.
    for (const wchar_t c : text) out.push_back(static_cast<char16_t>(c));
    return out;
}

// Does no checking of its own: the caller must have replaced lone surrogates already. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

bool IsKnownCodePage(unsigned codePage) {
    return Find(codePage) != nullptr;
}

std::string EncodeCodePage(std::u16string_view text, unsigned codePage) {
    const PageTable* page = Find(codePage);
    if (!page) return {};
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t unit : text) bytes.push_back(EncodeUnit(*page, unit));
    return bytes;
}

std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage) {
    const PageTable* page = Find(codePage);
    if (!page) return {};
    std::u16string text;
    text.reserve(bytes.size());
    // Where char is signed, byte 0xE9 is -23; the cast to uint8_t makes it index 233.
    for (const char b : bytes) text.push_back(static_cast<char16_t>(page->units[static_cast<uint8_t>(b)]));
    return text;
}

std::string SingleByteText(std::u16string_view text, unsigned codePage) {
    // A toned letter may become a base letter and a mark, so the result can hold more bytes than
    // the text has units.
    if (codePage == kVietnamese) return EncodeCodePage(Narrow(DecomposeVietnamese(Wide(text))), codePage);
    return EncodeCodePage(text, codePage);
}

std::u16string TextFromSingleByte(std::string_view bytes, unsigned codePage) {
    std::u16string text = DecodeCodePage(bytes, codePage);
    if (codePage == kVietnamese) return Narrow(ComposeVietnamese(Wide(text)));
    return text;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8) {
    std::u16string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        size_t length = 0;
        // `least` is the smallest value that needs the sequence's length. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // Checked before the loop reads ahead, so a sequence cut off by the end of the input is
        // refused.
        if (utf8.size() - i < length) return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || IsSurrogate(c)) return std::nullopt;
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            // Splits the 20 bits left after the subtraction: U+1F600 leaves 0xF600, giving D83D
            // and DE00.
            c -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        i += length;
    }
    return text;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The increment consumes the low half, so the loop's own step moves past the whole
            // pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsSurrogate(c)) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace uniui
