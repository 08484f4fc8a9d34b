/*
 * Turns numbers, dates, drive types, attributes and file names into the browser's texts and sort
 * keys, without calling the platform. Rounded numbers become plain digits in RoundedDigits, and
 * Group then adds the separators. The date cell and its key both pass through ShownTime, so they
 * are empty together. Name comparisons read two shared table pointers that UseCaseTables sets
 * without a lock, so set them before folding or comparing: keys folded under different tables need
 * not agree.
 */
#include "cleaner/browser/browser_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace purgex {

namespace {

// A separator goes in wherever the digits still to come are a multiple of three: "1234567" gets
// one at i = 1 (six left) and at i = 4 (three left), giving 1,234,567. The test for i > 0 keeps
// "123" from starting with one.
std::wstring Group(const std::string& digits, const std::wstring& separator) {
    std::wstring out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out.push_back(static_cast<wchar_t>(digits[i]));
    }
    return out;
}

// The digits of a value rounded to a whole number, halves away from zero,
// and whether it is negative. Exact for every double, however large.
std::string RoundedDigits(double value, bool& negative) {
    // NaN and the infinities count as 0; printed as they are, they would give letters that Group
    // would treat as digits.
    if (!std::isfinite(value)) value = 0;
    const double rounded = std::round(value);
    // The sign comes from the rounded value: -0.4 becomes -0.0, which is not below 0, so the text
    // is "0" without a minus.
    negative = rounded < 0;
    // The largest double has 309 digits before the point, so the buffer holds any finite value and
    // its terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(rounded));
    return buffer;
}

// Keeps the last two digits only: 7 gives "07", 123 gives "23".
std::wstring TwoDigits(unsigned value) {
    return {static_cast<wchar_t>(L'0' + value / 10 % 10), static_cast<wchar_t>(L'0' + value % 10)};
}

std::wstring Digits(unsigned value, size_t width) {
    std::wstring text(width, L'0');
    // Filled from the right, so unused places stay zero and digits beyond `width` are dropped.
    // Years stay whole because ShownTime turns away those above 9999.
    for (size_t i = width; i > 0; --i, value /= 10) text[i - 1] = static_cast<wchar_t>(L'0' + value % 10);
    return text;
}

struct DriveKind {
    uint32_t type;
    const wchar_t* tooltip;
    const wchar_t* information;  // nullptr: the volume label
};
const DriveKind kDriveKinds[] = {
    {drivetype::kRemovable, L"Removable", L"3\u00BD\""}, {drivetype::kFixed, L"Fixed", nullptr},
    {drivetype::kRemote, L"Remote", L"Remote"},          {drivetype::kCdRom, L"CD-ROM", L"CD-ROM"},
    {drivetype::kRamDisk, L"RAM Disk", L"RAM Disk"},
};
// Stands in for types without a row, such as 0 and 1. Its information is not null, so
// DriveEntryShowsLabel is false for them and ReadDrives asks for no label.
const DriveKind kUnknownDrive = {0, L"Unknown", L"Unknown"};

const DriveKind& KindOf(uint32_t type) {
    for (const auto& kind : kDriveKinds)
        if (kind.type == type) return kind;
    return kUnknownDrive;
}

}  // namespace

std::wstring FormatGrouped(double value, const std::wstring& separator) {
    bool negative = false;
    const std::string digits = RoundedDigits(value, negative);
    return (negative ? L"-" : L"") + Group(digits, separator);
}

std::wstring FormatGrouped(uint64_t value, const std::wstring& separator) {
    // Goes straight to digits, since a double would lose the low ones above 2^53.
    return Group(std::to_string(value), separator);
}

std::wstring FormatNoZero(double value) {
    bool negative = false;
    const std::string digits = RoundedDigits(value, negative);
    // Also reached by values that round to 0, such as 0.4 and -0.4.
    if (digits == "0") return {};
    return (negative ? L"-" : L"") + std::wstring(digits.begin(), digits.end());
}

std::optional<std::wstring> FreeSpaceLine(uint64_t totalBytes, uint64_t totalFreeBytes,
                                          const std::wstring& separator) {
    // Guards the division for the share used below.
    if (totalBytes == 0) return std::nullopt;
    const double free = static_cast<double>(totalFreeBytes) / 1024;
    const double total = static_cast<double>(totalBytes) / 1024;
    // With 204800 bytes in total and 51200 free, this is 100 - 25 = 75 and the line reads "50 Kb
    // of  200 Kb free.  (75% used.)". An empty drive gives 0, which FormatNoZero writes as no
    // digit.
    const double used = 100 - static_cast<double>(totalFreeBytes) * 100 / static_cast<double>(totalBytes);
    return FormatGrouped(free, separator) + L" Kb" + L"  of  " + FormatGrouped(total, separator) +
           L" Kb free.  (" + FormatNoZero(used) + L"% used.)";
}

std::wstring ListingSummary(uint64_t totalSize, uint32_t count, const std::wstring& separator) {
    return FormatGrouped(static_cast<double>(totalSize) / 1024, separator) + L" Kb in " +
           std::to_wstring(count) + L" file(s)";
}

std::wstring DriveTooltip(uint32_t driveType) {
    return KindOf(driveType).tooltip;
}

bool DriveEntryShowsLabel(uint32_t driveType) {
    return KindOf(driveType).information == nullptr;
}

std::wstring DriveEntryText(wchar_t letter, uint32_t driveType, const std::wstring& volumeLabel) {
    const DriveKind& kind = KindOf(driveType);
    // DriveLetterOfEntry reads the letter back from index 2, so exactly two characters must stand
    // before it.
    return std::wstring(L"[-") + letter + L"-]\t" + (kind.information ? kind.information : volumeLabel);
}

wchar_t DriveLetterOfEntry(const std::wstring& entry) {
    return entry.size() >= 3 ? entry[2] : L'\0';
}

std::wstring DriveRootOf(wchar_t letter) {
    return {letter, L':', L'\\'};
}

bool operator<(const CalendarTime& a, const CalendarTime& b) {
    // Most significant field first, so that the first difference found decides: a later year wins
    // whatever the month.
    const uint16_t left[] = {a.year, a.month, a.day, a.hour, a.minute};
    const uint16_t right[] = {b.year, b.month, b.day, b.hour, b.minute};
    return std::lexicographical_compare(std::begin(left), std::end(left), std::begin(right), std::end(right));
}

std::optional<CalendarTime> ShownTime(const std::optional<CalendarTime>& time) {
    if (!time || time->year > 9999) return std::nullopt;
    return time;
}

std::wstring DateCell(const std::optional<CalendarTime>& shown) {
    const auto time = ShownTime(shown);
    if (!time) return {};
    return TwoDigits(time->day) + L"/" + TwoDigits(time->month) + L"/" + Digits(time->year, 4) + L" " +
           TwoDigits(time->hour) + L":" + TwoDigits(time->minute);
}

std::wstring DateKey(const std::optional<CalendarTime>& shown) {
    const auto time = ShownTime(shown);
    if (!time) return {};
    // Fixed widths, largest unit first, make text order equal time order: the cell "05/03/2024
    // 09:07" has the key "202403050907".
    return Digits(time->year, 4) + TwoDigits(time->month) + TwoDigits(time->day) + TwoDigits(time->hour) +
           TwoDigits(time->minute);
}

std::wstring SizeKey(uint64_t size) {
    const std::string digits = std::to_string(size);
    // Pads to 11 digits, so 1536 becomes "00000001536"; a longer number is kept whole, and the
    // test stops the unsigned subtraction from wrapping.
    std::wstring key = digits.size() < 11 ? std::wstring(11 - digits.size(), L'0') : std::wstring();
    key.append(digits.begin(), digits.end());
    return key;
}

std::wstring AttributeLetters(uint32_t attributes) {
    struct Letter {
        uint32_t bit;
        wchar_t letter;
    };
    // The order here is the order of the letters in the cell: archive with read-only (32 + 1)
    // gives "ar--".
    static const Letter kLetters[] = {
        {attr::kArchive, L'a'}, {attr::kReadOnly, L'r'}, {attr::kHidden, L'h'}, {attr::kSystem, L's'}};
    std::wstring text;
    for (const auto& l : kLetters) text.push_back((attributes & l.bit) ? l.letter : L'-');
    return text;
}

NameParts SplitFileName(const std::wstring& name) {
    // "a.tar.gz" splits into "a.tar" and "gz", ".profile" into an empty name and "profile".
    // "name." has an empty extension, just like "name".
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

namespace {

const wchar_t* g_upper = nullptr;  // nullptr: A-Z only
const wchar_t* g_order = nullptr;

wchar_t UpperChar(wchar_t c) {
    // The cast keeps the index within the table's 0x10000 entries; FoldChar does the same.
    if (g_upper) return g_upper[static_cast<uint16_t>(c)];
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

}  // namespace

void UseCaseTables(const wchar_t* upper, const wchar_t* order) {
    // Only the pointers are kept. Passing nullptr brings back the A-Z rule for that table.
    g_upper = upper;
    g_order = order;
}

wchar_t FoldChar(wchar_t c) {
    if (g_order) return g_order[static_cast<uint16_t>(c)];
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

std::wstring FoldCase(std::wstring text) {
    for (wchar_t& c : text) c = FoldChar(c);
    return text;
}

int CompareFolded(const std::wstring& a, const std::wstring& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const wchar_t x = FoldChar(a[i]), y = FoldChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With the shared length equal, the shorter name comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Compares by the upper-case table, not by the order key CompareFolded uses, so a 0 from
// CompareFolded is no substitute for this test. Folding maps unit to unit, so different lengths
// can never match.
bool SameFolded(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    return true;
}

}  // namespace purgex
