// Disk phase of a scan: walks every drive but A once per sample extension and
// lists every file identical to a sample.
#pragma once

#include <string>
#include <vector>

#include "cleaner/scan/sample_match.h"
#include "common/controls.h"
#include "common/work_host.h"

namespace purgex {

// Every logical drive in the platform's order, each beginning with its letter
// and a colon ("C:\").
std::vector<std::wstring> DriveEntries();

// Drives outer, extensions inner, events before each; appends a row to LVFILE
// for every file identical to a sample, in walk order. Drive A is skipped.
// The host shows each file about to be examined; its Stop ends the
// examination of files but not the walk; when its events say the program is
// closing, the walk is abandoned at once.
void SearchDrives(const std::vector<std::wstring>& drives, const std::vector<std::wstring>& extensions,
                  suite::ListView LVFILE, const SampleMatcher& matcher, suite::WorkHost& host);

}  // namespace purgex
