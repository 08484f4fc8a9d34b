// How a scan run from the command line ends: its exit code, and the section
// its report file has beyond the window's report. Portable: no Windows
// headers, built and tested natively too.
#pragma once

#include <cstddef>
#include <string>

#include "cleaner/scan/findings.h"

namespace purgex {

struct ScriptedOutcome {
    bool reportFailed = false;  // the report file could not be written
    size_t found = 0;           // findings of the scan
    bool removalRan = false;    // with /remove, after something was found
    bool abandoned = false;     // the removal was cut short
    Findings stayed;            // what the removal left
    ScanGaps gaps;              // what the scan could not look at
};

// The first that holds: 3 the report could not be written; 2 the removal
// left something or was cut short; 4 a candidate (a file of a sample's
// size) could not be read, so the scan is incomplete; 1 something was found;
// 0. Folders that could not be listed change nothing: a real machine always
// has some.
int ExitCodeOf(const ScriptedOutcome& outcome);

// What the report file adds after the window's report, beginning with the
// line end the report's last line lacks: what stayed after the removal, the
// folders that could not be listed (how many, and the first of them) and
// the candidates that could not be read.
std::wstring ScriptedReportSection(const ScriptedOutcome& outcome);

}  // namespace purgex
