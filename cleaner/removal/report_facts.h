// What the virus report reads from the system: each sample's size and
// attributes as they are when the report is built, and the time and date in
// the user's formats.
#pragma once

#include <string>
#include <vector>

#include "cleaner/removal/virus_report.h"
#include "cleaner/scan/findings.h"
#include "cleaner/scan/sample_match.h"

namespace purgex {

// The report's input from a scan's records: file samples measured again
// now (a list sample has no file: the list's size, no attributes), the
// findings in order; the time and date are left to the caller.
ReportInput ReportInputOf(const std::vector<Sample>& samples, const Findings& findings);

// Size and attributes from one query; neither when the path cannot be read
// or names a folder.
ReportSample ReadReportSample(const std::wstring& path);
std::vector<ReportSample> ReadReportSamples(const std::vector<std::wstring>& paths);

// The current time of day and date, taken at one moment, in the user's time
// format and short date format.
struct ReportClock {
    std::wstring time, date;
};
ReportClock CurrentReportClock();

}  // namespace purgex
