/*
 * Reads a list of "MD5:size:name" lines into samples, and writes samples back out in the same form
 * as UTF-8. When reading, a decoder turns the bytes into code points, the reading loop cuts them
 * into lines of bounded length, and a line reader sorts each one into a sample, a refusal or
 * nothing. The line reader carries the line number, the fingerprints met so far and the result
 * from line to line, so lines must reach it in file order. Its result is moved out at the end,
 * after the last line.
 */
#include "cleaner/scan/fingerprint_list.h"

#include <unordered_map>

#include "cleaner/scan/unicode_text.h"

namespace purgex {

namespace {

// Neither a hexadecimal digit nor a control character: a broken sequence inside a name is kept as
// this character, while one in the fingerprint or the size makes the line malformed.
constexpr char32_t kReplacement = 0xFFFD;
// A refused line is shown up to this many characters.
constexpr size_t kShownLineLength = 100;

enum class Encoding { Utf8, Utf16Le, Utf16Be };

// Gives code points one at a time, whatever the encoding; a broken sequence
// gives U+FFFD and the reading goes on after it.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : data_(data), size_(size) {
        if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
            pos_ = 3;
        } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
            encoding_ = Encoding::Utf16Le;
            pos_ = 2;
        } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
            encoding_ = Encoding::Utf16Be;
            pos_ = 2;
        }
    }

    // False means the end of the data only; a broken sequence still gives true, with U+FFFD.
    bool Next(char32_t& c) {
        if (pos_ >= size_) return false;
        c = encoding_ == Encoding::Utf8 ? NextUtf8() : NextUtf16();
        return true;
    }

private:
    char32_t NextUtf8() {
        char32_t c = 0;
        // The qualifier is needed: inside the class the plain name would find this member instead.
        return purgex::NextUtf8(data_, size_, pos_, c) ? c : kReplacement;
    }

    bool Unit(char16_t& unit) {
        if (size_ - pos_ < 2) {
            // Going to the end lets Next finish; left where it was, the odd byte would give U+FFFD
            // forever.
            pos_ = size_;  // a last odd byte
            return false;
        }
        const uint8_t a = data_[pos_], b = data_[pos_ + 1];
        pos_ += 2;
        unit = encoding_ == Encoding::Utf16Le ? static_cast<char16_t>(a | (b << 8))
                                              : static_cast<char16_t>((a << 8) | b);
        return true;
    }

    char32_t NextUtf16() {
        char16_t unit = 0;
        if (!Unit(unit)) return kReplacement;
        if (unit < 0xD800 || unit > 0xDFFF) return unit;
        // A low surrogate that comes first, or a high one without two more bytes behind it, has no
        // partner.
        if (unit > 0xDBFF || size_ - pos_ < 2) return kReplacement;
        const size_t back = pos_;
        char16_t low = 0;
        Unit(low);
        if (low < 0xDC00 || low > 0xDFFF) {
            pos_ = back;  // the next unit stands on its own
            return kReplacement;
        }
        // Ten bits from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    Encoding encoding_ = Encoding::Utf8;
};

// The count is in code points, not wide characters. Comparing i - from with it avoids a sum that
// could overflow.
std::wstring Wide(const std::u32string& text, size_t from, size_t count) {
    std::wstring out;
    for (size_t i = from; i < text.size() && i - from < count; ++i) AppendCodePoint(out, text[i]);
    return out;
}

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool IsBlank(const std::u32string& line) {
    for (char32_t c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Tab counts as a control character here, so a name holding one is refused although tabs may
// precede a comment's "#".
bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

struct ParsedLine {
    bool ok = false;
    // The default lets ParseLine return at once on an error of form; only a size error has to be
    // named.
    LineProblem problem = LineProblem::Malformed;
    ListedSample sample;
};

// "MD5:size:name": exactly 32 hexadecimal digits, decimal digits, then a
// name of at least one character and no control characters.
ParsedLine ParseLine(const std::u32string& line) {
    ParsedLine parsed;
    constexpr char kDigits[] = "0123456789ABCDEF";
    // 35 is 32 digits, a colon, at least one size digit and a second colon. The test also makes
    // reading line[32] valid.
    if (line.size() < 35 || line[32] != ':') return parsed;
    for (size_t i = 0; i < 32; ++i) {
        const int v = HexValue(line[i]);
        if (v < 0) return parsed;
        // Stored in upper case, so the same fingerprint written in either case is recognised as a
        // duplicate.
        parsed.sample.fingerprint.push_back(kDigits[v]);
    }
    size_t pos = 33;
    uint64_t size = 0;
    bool over = false;
    const size_t digitsFrom = pos;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos) {
        // Past the limit the value no longer matters; it must not wrap.
        if (size > kMaxListedSampleSize) over = true;
        if (!over) size = size * 10 + static_cast<uint64_t>(line[pos] - '0');
    }
    if (pos == digitsFrom || pos >= line.size() || line[pos] != ':') return parsed;
    ++pos;
    if (pos >= line.size()) return parsed;
    for (size_t i = pos; i < line.size(); ++i)
        if (IsControl(line[i])) return parsed;
    // Tested after the name, so a line wrong in both form and size is reported as malformed. The
    // loop sets "over" only when another digit follows a value past the limit; an excess reached
    // with the last digit is caught by the comparison here.
    if (over || size == 0 || size > kMaxListedSampleSize) {
        parsed.problem = LineProblem::Size;
        return parsed;
    }
    parsed.sample.size = size;
    // Only the first two colons separate fields; later ones belong to the name.
    parsed.sample.name = Wide(line, pos, line.size() - pos);
    parsed.ok = true;
    return parsed;
}

class ListReader {
public:
    explicit ListReader(uint64_t maxSampleSize) : maxSampleSize_(maxSampleSize) {}

    void Line(std::u32string& line, bool tooLong) {
        // Blank lines and comments count too, so a reported number is the line's place in the
        // file.
        ++number_;
        // Removed before the length test, so a line of exactly the greatest length passes with
        // either line ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        tooLong = tooLong || line.size() > kMaxListLineLength;
        if (!tooLong) {
            if (IsBlank(line)) return;
            size_t first = 0;
            while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
            // The index is valid because a blank line has already returned.
            if (line[first] == '#') return;
        }
        ParsedLine parsed;
        if (!tooLong) parsed = ParseLine(line);
        // The caller's own limit, on top of the fixed one in ParseLine. A line refused here never
        // enters seen_, so it cannot clash with a later one.
        if (parsed.ok && parsed.sample.size > maxSampleSize_) parsed = {false, LineProblem::Size, {}};
        if (!parsed.ok) {
            Refuse(line, parsed.problem, tooLong);
            return;
        }
        // The first line with a fingerprint wins. A repeat with the same size is dropped silently,
        // even under another name; one with a different size is refused.
        const auto [first, added] = seen_.emplace(parsed.sample.fingerprint, parsed.sample.size);
        if (!added) {
            if (first->second != parsed.sample.size) Refuse(line, LineProblem::OtherSize, false);
            return;
        }
        reading_.samples.push_back(std::move(parsed.sample));
    }

    ListReading Take() { return std::move(reading_); }

private:
    void Refuse(const std::u32string& line, LineProblem problem, bool tooLong) {
        // Counted before the cap is tested, so the message can tell how many refusals are not
        // shown.
        ++reading_.refusedCount;
        if (reading_.refused.size() >= kMaxReportedLines) return;
        RefusedLine refused;
        refused.number = number_;
        refused.problem = problem;
        refused.text = Wide(line, 0, kShownLineLength);
        if (tooLong || line.size() > kShownLineLength) refused.text += L"...";
        reading_.refused.push_back(std::move(refused));
    }

    const uint64_t maxSampleSize_;
    size_t number_ = 0;
    ListReading reading_;
    std::unordered_map<std::string, uint64_t> seen_;  // fingerprint, size
};

// Expects a valid code point, as CodePoints gives. U+1EA1 takes the three-byte branch and becomes
// E1 BA A1.
void AppendUtf8(std::vector<uint8_t>& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

// The code points of a wide text; a lone surrogate becomes U+FFFD.
std::u32string CodePoints(const std::wstring& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                ++i;
            }
        }
        // Joined pairs are past the surrogate range by now, so only lone halves are caught.
        if (IsSurrogate(c) || c > 0x10FFFF) c = kReplacement;
        out.push_back(c);
    }
    return out;
}

}  // namespace

// Gives the 32 digits in upper case, or an empty string when the text is not a fingerprint.
std::string NormalFingerprint(const std::string& text) {
    if (text.size() != 32) return {};
    std::string upper;
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (char c : text) {
        const int v = HexValue(static_cast<unsigned char>(c));
        if (v < 0) return {};
        upper.push_back(kDigits[v]);
    }
    return upper;
}

std::wstring RefusedLinesMessage(const ListReading& reading) {
    if (reading.refusedCount == 0) return {};
    std::wstring text = L"Khong doc duoc " + std::to_wstring(reading.refusedCount) + L" dong cua danh sach:";
    for (const RefusedLine& line : reading.refused) {
        text += L"\r\nDong " + std::to_wstring(line.number) + L": " + line.text;
        if (line.problem == LineProblem::Size) text += L"  (Kich thuoc file qua nho hoac qua lon !)";
        if (line.problem == LineProblem::OtherSize) text += L"  (Ma nhan dang da co voi kich thuoc khac !)";
    }
    // With 25 lines refused and 20 of them kept, the closing line speaks of 5 more.
    if (reading.refusedCount > reading.refused.size())
        text +=
            L"\r\n... va " + std::to_wstring(reading.refusedCount - reading.refused.size()) + L" dong khac.";
    return text;
}

ListReading ReadFingerprintList(const uint8_t* data, size_t size, uint64_t maxSampleSize) {
    ListReader reader(maxSampleSize);
    Decoder decoder(data, size);
    std::u32string line;
    bool tooLong = false;
    char32_t c = 0;
    bool any = false;
    while (decoder.Next(c)) {
        any = true;
        if (c == '\n') {
            reader.Line(line, tooLong);
            line.clear();
            tooLong = false;
            any = false;
            continue;
        }
        // Bounded however long the line: the rest is only counted as refused.
        if (line.size() < kMaxListLineLength + 1) {
            // One character beyond the limit is kept: it leaves room for the "\r" that Line
            // removes, and without a "\r" it shows that the line is too long.
            line.push_back(c);
        } else {
            tooLong = true;
        }
    }
    // A last line without "\n" still counts, while a list ending in "\n" adds no empty line.
    if (any) reader.Line(line, tooLong);
    return reader.Take();
}

std::vector<uint8_t> WriteFingerprintList(const std::vector<ListedSample>& samples) {
    std::vector<uint8_t> out;
    for (const ListedSample& sample : samples) {
        const std::string fingerprint = NormalFingerprint(sample.fingerprint);
        if (fingerprint.empty() || sample.name.empty()) continue;
        const std::u32string name = CodePoints(sample.name);
        bool clean = true;
        for (char32_t c : name) clean = clean && !IsControl(c);
        // A line break in the name would split the entry in two, and ParseLine refuses the other
        // control characters.
        if (!clean) continue;
        const std::string head = fingerprint + ":" + std::to_string(sample.size) + ":";
        out.insert(out.end(), head.begin(), head.end());
        for (char32_t c : name) AppendUtf8(out, c);
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

}  // namespace purgex
