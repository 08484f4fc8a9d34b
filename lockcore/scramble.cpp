/*
 * Shifts the bytes of a text, reverses their order, and undoes both; the two directions must be
 * given shifts that EffectiveShift maps to the same value.
 */
#include "lockcore/scramble.h"

#include "lockcore/build_settings.h"

namespace lockcore {

int EffectiveShift(int shift) {
    if (shift <= 0) return settings::kDefaultShift;
    if (shift > 254) return 254;
    return shift;
}

std::string ScrambleText(std::string_view text, int shift) {
    const unsigned s = static_cast<unsigned>(EffectiveShift(shift));
    const size_t n = text.size();
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        unsigned v = static_cast<unsigned char>(text[i]) + s;
        // With s = 10, byte 250 gives 260 and is stored as 5, while 245 gives 255 and stays.
        if (v >= 256) v -= 255;
        out[n - 1 - i] = static_cast<char>(v);
    }
    return out;
}

std::string UnscrambleText(std::string_view text, int shift) {
    const unsigned s = static_cast<unsigned>(EffectiveShift(shift));
    const size_t n = text.size();
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        const unsigned b = static_cast<unsigned char>(text[i]);
        // The reverse step: with s = 10, byte 5 is below s and gives 250 again.
        const unsigned v = b < s ? b + 255 - s : b - s;
        out[n - 1 - i] = static_cast<char>(v);
    }
    return out;
}

std::string UnscrambleStoredText(std::string_view text, int shift) {
    std::string out = UnscrambleText(text, shift);
    for (char& c : out)
        if (c == '\0') c = static_cast<char>(255);
    return out;
}

}  // namespace lockcore
