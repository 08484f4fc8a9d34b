// What other windows may do to the main window, and no more. The main window
// holds every record of a scan in its controls and alone changes them: the
// file browser hands it samples, the kill window and the report get plain
// rows, and the kill window hands back what the removal dealt with.
#pragma once

#include <string>

#include "cleaner/removal/removal.h"
#include "cleaner/removal/removal_phases.h"
#include "cleaner/removal/virus_report.h"

namespace purgex {

// Given to the file browser.
class SampleSink {
public:
    // Appends the file as a sample and rebuilds the extension list; false,
    // after a message to the user, for a file of unsuitable size.
    virtual bool AddSample(const std::wstring& path) = 0;
    // Rebuilds the extension list (the browser calls it as it closes).
    virtual void LayDanhSachEXT() = 0;

protected:
    ~SampleSink() = default;
};

// Given to the kill window and the report: the records of the last scan.
class ScanResults {
public:
    // The samples, the three result lists in row order (each row with its
    // check mark) and the drives as the disk scan walks them; the repairs are
    // the kill window's to choose.
    virtual KillRequest KillRows() const = 0;
    // The samples (their size and attributes read again) and the findings
    // in row order; the time and date are the caller's.
    virtual ReportInput ReportRows() const = 0;
    // Takes out the rows of the last KillRows that the removal dealt with
    // (those its result does not keep).
    virtual void RemoveDealt(const RemovalResult& result) = 0;
    // "Quet file khac": back to Idle after a finished scan.
    virtual void ReturnToIdle() = 0;

protected:
    ~ScanResults() = default;
};

}  // namespace purgex
