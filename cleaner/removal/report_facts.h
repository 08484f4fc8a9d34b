// What the virus report reads from the system: each sample's size and
// attributes as they are when the report is built, and the time and date in
// the user's formats.
#pragma once

#include <string>
#include <vector>

#include "cleaner/removal/virus_report.h"

namespace purgex {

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
