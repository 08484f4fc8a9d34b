// Disk phase of a scan: walks every drive but A once per sample extension and
// lists every file identical to a sample.
#pragma once

#include <string>
#include <vector>

#include "cleaner/result_list.h"
#include "cleaner/sample_match.h"

namespace purgex {

// What the window provides to the walk.
class DiskScanObserver {
public:
    virtual ~DiskScanObserver() = default;
    // The file about to be examined (panel 2 of the status bar).
    virtual void ShowExamining(const std::wstring& path) = 0;
    // Stop was pressed: no further file is examined, the walk still completes.
    virtual bool StopRequested() const = 0;
    // Lets pending window events run; false when the program is closing and
    // the walk must be abandoned at once.
    virtual bool PumpEvents() = 0;
};

// Every logical drive in the platform's order, each beginning with its letter
// and a colon ("C:\").
std::vector<std::wstring> DriveEntries();

// Drives outer, extensions inner, events before each; appends a row to LVFILE
// for every file identical to a sample, in walk order. Drive A is skipped.
void SearchDrives(const std::vector<std::wstring>& drives, const std::vector<std::wstring>& extensions,
                  ResultList& LVFILE, const SampleMatcher& matcher, DiskScanObserver& observer);

}  // namespace purgex
