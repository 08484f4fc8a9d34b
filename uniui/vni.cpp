/*
 * Turns VNI-coded text into Unicode letters word by word. The text is split at spaces, each word
 * is searched for a letter followed by digits, and that letter with its whole run of digits is
 * looked up by binary search in a sorted table built from kVniLetters on first use. Whatever is
 * not a known code, numbers included, is copied unchanged.
 */
#include "uniui/vni.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace uniui {

// Digits: 1 acute, 2 grave, 3 hook above, 4 tilde, 5 dot below; 6 circumflex,
// 7 horn, 8 breve; 9 the stroke of d. The shape digit comes before the tone.
const VniLetter kVniLetters[67] = {
    {"a1", 0x00E1, 0x00C1},  {"a2", 0x00E0, 0x00C0},  {"a3", 0x1EA3, 0x1EA2},  {"a4", 0x00E3, 0x00C3},
    {"a5", 0x1EA1, 0x1EA0},  {"a8", 0x0103, 0x0102},  {"a81", 0x1EAF, 0x1EAE}, {"a82", 0x1EB1, 0x1EB0},
    {"a83", 0x1EB3, 0x1EB2}, {"a84", 0x1EB5, 0x1EB4}, {"a85", 0x1EB7, 0x1EB6}, {"a6", 0x00E2, 0x00C2},
    {"a61", 0x1EA5, 0x1EA4}, {"a62", 0x1EA7, 0x1EA6}, {"a63", 0x1EA9, 0x1EA8}, {"a64", 0x1EAB, 0x1EAA},
    {"a65", 0x1EAD, 0x1EAC}, {"e1", 0x00E9, 0x00C9},  {"e2", 0x00E8, 0x00C8},  {"e3", 0x1EBB, 0x1EBA},
    {"e4", 0x1EBD, 0x1EBC},  {"e5", 0x1EB9, 0x1EB8},  {"e6", 0x00EA, 0x00CA},  {"e61", 0x1EBF, 0x1EBE},
    {"e62", 0x1EC1, 0x1EC0}, {"e63", 0x1EC3, 0x1EC2}, {"e64", 0x1EC5, 0x1EC4}, {"e65", 0x1EC7, 0x1EC6},
    {"i1", 0x00ED, 0x00CD},  {"i2", 0x00EC, 0x00CC},  {"i3", 0x1EC9, 0x1EC8},  {"i4", 0x0129, 0x0128},
    {"i5", 0x1ECB, 0x1ECA},  {"o1", 0x00F3, 0x00D3},  {"o2", 0x00F2, 0x00D2},  {"o3", 0x1ECF, 0x1ECE},
    {"o4", 0x00F5, 0x00D5},  {"o5", 0x1ECD, 0x1ECC},  {"o6", 0x00F4, 0x00D4},  {"o61", 0x1ED1, 0x1ED0},
    {"o62", 0x1ED3, 0x1ED2}, {"o63", 0x1ED5, 0x1ED4}, {"o64", 0x1ED7, 0x1ED6}, {"o65", 0x1ED9, 0x1ED8},
    {"o7", 0x01A1, 0x01A0},  {"o71", 0x1EDB, 0x1EDA}, {"o72", 0x1EDD, 0x1EDC}, {"o73", 0x1EDF, 0x1EDE},
    {"o74", 0x1EE1, 0x1EE0}, {"o75", 0x1EE3, 0x1EE2}, {"u1", 0x00FA, 0x00DA},  {"u2", 0x00F9, 0x00D9},
    {"u3", 0x1EE7, 0x1EE6},  {"u4", 0x0169, 0x0168},  {"u5", 0x1EE5, 0x1EE4},  {"u7", 0x01B0, 0x01AF},
    {"u71", 0x1EE9, 0x1EE8}, {"u72", 0x1EEB, 0x1EEA}, {"u73", 0x1EED, 0x1EEC}, {"u74", 0x1EEF, 0x1EEE},
    {"u75", 0x1EF1, 0x1EF0}, {"y1", 0x00FD, 0x00DD},  {"y2", 0x1EF3, 0x1EF2},  {"y3", 0x1EF7, 0x1EF6},
    {"y4", 0x1EF9, 0x1EF8},  {"y5", 0x1EF5, 0x1EF4},  {"d9", 0x0111, 0x0110},
};

namespace {

// A code is a letter and at most two digits.
constexpr size_t kMaxCode = 3;

// The extra element holds the terminating zero, which the string views made from code depend on to
// find its end.
struct Entry {
    wchar_t code[kMaxCode + 1];
    wchar_t letter;
};

// Both cases, sorted by code; built once.
const std::array<Entry, 134>& Table() {
    // The size is 67 rows times two cases, so a new row in kVniLetters needs two more here.
    // Value-initialising rows supplies the terminators, as only the code's characters are copied
    // in.
    static const std::array<Entry, 134> table = [] {
        std::array<Entry, 134> rows{};
        size_t n = 0;
        for (const VniLetter& letter : kVniLetters) {
            for (const bool upper : {false, true}) {
                Entry& e = rows[n++];
                for (size_t i = 0; letter.code[i]; ++i) e.code[i] = static_cast<wchar_t>(letter.code[i]);
                if (upper) e.code[0] = static_cast<wchar_t>(e.code[0] - L'a' + L'A');
                e.letter = static_cast<wchar_t>(upper ? letter.upper : letter.lower);
            }
        }
        // VniLookup's binary search compares codes in this same order; if the two differed, codes
        // that exist could be missed.
        std::sort(rows.begin(), rows.end(),
                  [](const Entry& a, const Entry& b) { return std::wstring_view(a.code) < b.code; });
        return rows;
    }();
    return table;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// A word that reads as a number: optional sign, digits with at most one
// decimal point, an optional exponent.
bool IsNumber(std::wstring_view word) {
    size_t i = 0;
    if (i < word.size() && (word[i] == L'+' || word[i] == L'-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        if (IsDigit(word[i])) {
            ++digits;
        } else if (word[i] == L'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // At least one digit is required, so a lone sign or point is not a number, while "5." and ".5"
    // are.
    if (digits == 0) return false;
    if (i < word.size() && (word[i] == L'e' || word[i] == L'E')) {
        ++i;
        if (i < word.size() && (word[i] == L'+' || word[i] == L'-')) ++i;
        const size_t start = i;
        while (i < word.size() && IsDigit(word[i])) ++i;
        if (i == start) return false;
    }
    // Leftover characters mean it is no number: "1.2.3" stops at the second point and fails here.
    return i == word.size();
}

// One word, left to right: the first coded letter with its whole run of
// digits, then the rest of the word the same way while it still holds a digit.
void AppendWord(std::wstring_view word, std::wstring& out) {
    for (;;) {
        const size_t p = FirstDigitPosition(word);
        // p is 1-based: 0 means no digit and 1 a leading digit with no letter before it, so "2a1"
        // is kept whole. The number test matters for words such as "-1e5", whose "e5" would
        // otherwise become ẹ.
        if (p < 2 || IsNumber(word)) {
            out.append(word);
            return;
        }
        size_t end = p;  // 0-based index just past the run of digits
        while (end < word.size() && IsDigit(word[end])) ++end;
        out.append(word.substr(0, p - 2));
        // In "Vie65t" p is 4 and end is 5: "Vi" has been copied, "e65" is looked up and gives ệ,
        // and "t" remains. The run is never split, so "a16", with the tone before the shape,
        // matches no code and stays as typed.
        out.append(VniLookup(word.substr(p - 2, end - (p - 2))));
        word.remove_prefix(end);
        if (FirstDigitPosition(word) == 0) {
            out.append(word);
            return;
        }
    }
}

}  // namespace

size_t FirstDigitPosition(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (IsDigit(text[i])) return i + 1;
    return 0;
}

std::wstring VniLookup(std::wstring_view code) {
    // Longer codes cannot be in the table, so "a612" skips the search and comes back whole.
    if (code.size() <= kMaxCode) {
        const auto& table = Table();
        const auto it = std::lower_bound(
            table.begin(), table.end(), code,
            [](const Entry& e, std::wstring_view c) { return std::wstring_view(e.code) < c; });
        // lower_bound gives the first entry not less than the code, which may be a different one
        // or the end, hence both tests.
        if (it != table.end() && std::wstring_view(it->code) == code) return std::wstring(1, it->letter);
    }
    return std::wstring(code);
}

std::wstring VniToUnicode(std::wstring_view text) {
    if (text.find_first_not_of(L' ') == std::wstring_view::npos) return std::wstring(text);
    std::wstring out;
    out.reserve(text.size());
    for (;;) {
        const size_t space = text.find(L' ');
        // With no space left, substr takes all the remaining text. Two spaces in a row give an
        // empty word that adds nothing, so runs of spaces keep their length.
        AppendWord(text.substr(0, space), out);
        if (space == std::wstring_view::npos) break;
        out.push_back(L' ');
        text.remove_prefix(space + 1);
    }
    return out;
}

std::wstring VniToUnicode(std::string_view ascii) {
    // Widening char by char is correct for ASCII only, where each byte equals its UTF-16 unit. The
    // wide temporary selects the other overload and lives until that call returns.
    return VniToUnicode(std::wstring(ascii.begin(), ascii.end()));
}

}  // namespace uniui
