// The reversible text scrambler (module OKString): each byte is
// shifted up by s with a wrap of 255 (not 256), and the result is reversed.
#pragma once

#include <string>
#include <string_view>

namespace lockcore {

// Shift actually used: 0 becomes settings::kDefaultShift, above 254 becomes
// 254, negative values are treated as 0 (so the default shift).
int EffectiveShift(int shift);

// ScrambleText: v = b + s, minus 255 when 256 or more; reversed.
// A byte 255 scrambles to the same byte as a byte 0.
std::string ScrambleText(std::string_view text, int shift);

// UnscrambleText: v = b + 255 - s when b < s, else b - s; reversed.
// UnscrambleText(ScrambleText(x, s), s) == x for bytes 0..254; a byte 255
// comes back as 0.
std::string UnscrambleText(std::string_view text, int shift);

// UnscrambleText for values read from a description (hint, file name, size
// text, digests). Those texts never hold a NUL byte, so a 0 that comes out of
// unscrambling can only have been a 255: it is restored to 255. Every reader
// of description values uses this, so a hint or file name holding byte 255
// (e.g. 'ÿ' in cp1252) round-trips and the derived values agree.
std::string UnscrambleStoredText(std::string_view text, int shift);

}  // namespace lockcore
