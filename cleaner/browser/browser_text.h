// Texts the file browser shows, made without the platform: number patterns,
// the free-space and summary lines, drive entries, the date cell and the sort
// keys, attribute letters and the name/extension split of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace purgex {

// The pattern "###,###,###,##0": the value rounded to a whole number (halves
// away from zero), its digits grouped by three with `separator`, at least one
// digit.
std::wstring FormatGrouped(double value, const std::wstring& separator);
std::wstring FormatGrouped(uint64_t value, const std::wstring& separator);

// The pattern "##": the rounded whole number, no digit at all for 0.
std::wstring FormatNoZero(double value);

// Free-space line of a drive, from its sizes in bytes; nothing when the total
// is 0 (the share used has no meaning then and the line stays as it was).
std::optional<std::wstring> FreeSpaceLine(uint64_t totalBytes, uint64_t totalFreeBytes,
                                          const std::wstring& separator);

// "2 Kb in 3 file(s)".
std::wstring ListingSummary(uint64_t totalSize, uint32_t count, const std::wstring& separator);

// Drive types with the platform's values.
namespace drivetype {
constexpr uint32_t kRemovable = 2;
constexpr uint32_t kFixed = 3;
constexpr uint32_t kRemote = 4;
constexpr uint32_t kCdRom = 5;
constexpr uint32_t kRamDisk = 6;
}  // namespace drivetype

// Tooltip of a drive button.
std::wstring DriveTooltip(uint32_t driveType);
// Whether the drop-down entry of this type shows the volume label.
bool DriveEntryShowsLabel(uint32_t driveType);
// "[-c-]", a tab, then the drive's information: the label for a fixed drive,
// a fixed text for the others.
std::wstring DriveEntryText(wchar_t letter, uint32_t driveType, const std::wstring& volumeLabel);
// The drive letter an entry stands for: its third character (0 when none).
wchar_t DriveLetterOfEntry(const std::wstring& entry);
// The root of a drive: "c:\" for c.
std::wstring DriveRootOf(wchar_t letter);

struct CalendarTime {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
bool operator<(const CalendarTime& a, const CalendarTime& b);

// The time as the date cells can show it: nothing for a year of more than
// four digits, which the pattern cannot hold (the platform's times reach
// the year 30827).
std::optional<CalendarTime> ShownTime(const std::optional<CalendarTime>& time);

// "DD/MM/YYYY HH:MM"; empty when there is no time that can be shown.
std::wstring DateCell(const std::optional<CalendarTime>& time);
// The date cell's year, month, day, hour and minutes run together (12
// digits); empty with the date cell.
std::wstring DateKey(const std::optional<CalendarTime>& time);
// The length written with the pattern "00000000000".
std::wstring SizeKey(uint64_t size);

// Attribute bits with the platform's values.
namespace attr {
constexpr uint32_t kReadOnly = 1;
constexpr uint32_t kHidden = 2;
constexpr uint32_t kSystem = 4;
constexpr uint32_t kDirectory = 16;
constexpr uint32_t kArchive = 32;
}  // namespace attr

// "a", "r", "h", "s" for archive, read-only, hidden, system; "-" for each
// bit that is not set.
std::wstring AttributeLetters(uint32_t attributes);

// A file's name as listed: the text before its last dot (the whole name when
// it has none) and the text after it (empty when it has none).
struct NameParts {
    std::wstring display;
    std::wstring extension;
};
NameParts SplitFileName(const std::wstring& name);

// Letter case is ignored the platform's way, for every script. The platform
// side hands over its case tables once (UsePlatformLetterCase on Windows);
// until then only A-Z have a case. Each table has kCaseTableSize entries,
// indexed by the UTF-16 unit, and must outlive every use.
constexpr size_t kCaseTableSize = 0x10000;
// `upper`: each unit's upper case, the mapping the platform's ordinal
// comparison with case ignored applies. `order`: the lower case of that,
// the key names are ordered and grouped by (so "_" keeps its place before
// the letters).
void UseCaseTables(const wchar_t* upper, const wchar_t* order);

// The order key of one unit and of a text.
wchar_t FoldChar(wchar_t c);
std::wstring FoldCase(std::wstring text);
// The order of names with letter case ignored.
int CompareFolded(const std::wstring& a, const std::wstring& b);
// Whether two paths name the same thing, letter case ignored exactly as the
// platform ignores it.
bool SameFolded(const std::wstring& a, const std::wstring& b);

}  // namespace purgex
