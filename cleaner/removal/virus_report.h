// The plain-text virus report, built from plain data so that its layout is
// the same wherever the data comes from. Portable: no Windows headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace purgex {

// A sample as the report sees it when it is built. A sample whose size
// cannot be taken any more is left out of the report.
struct ReportSample {
    std::wstring path;  // a list sample: its name, shown whole
    std::optional<uint64_t> size;
    std::optional<uint32_t> attributes;  // the platform's attribute word
    bool fromList = false;               // no file: the list's size, no attributes
};

struct ReportRegistryFinding {
    std::wstring valueName;
    std::wstring location;
};

struct ReportInput {
    std::vector<ReportSample> samples;
    std::vector<ReportRegistryFinding> registry;
    std::vector<std::wstring> processes;  // executable paths
    std::vector<std::wstring> files;      // paths
    std::wstring timeText;                // the time of day in the system's format
    std::wstring dateText;                // the date in the system's short format
};

// The report, CR LF after every line but the last.
std::wstring BuildVirusReport(const ReportInput& input);

// Where a registry finding is, as its report line names it: a start-up
// value's key (root and key path); the whole Location for the places that
// are not a value named by the row (services, Startup folders, tasks,
// debuggers).
std::wstring RegistryPlaceText(const std::wstring& location, const std::wstring& valueName);

// The text for an exact attribute word ("Read Only + Hidden", "HSA",
// "Normal"...); "N/A" for any other word and for attributes not read.
std::wstring AttributeText(std::optional<uint32_t> attributes);

// The text after the last backslash; the whole path when there is none.
std::wstring FileNameOf(const std::wstring& path);

}  // namespace purgex
