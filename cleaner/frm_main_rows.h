// The records of a scan as the main window keeps them, each shown as a row
// of its list view, turned into the plain rows the kill works on (the ticks
// read from the rows), and the rows the removal dealt with taken out again.
// Only the main window (and what stands in for it in tests) uses this;
// other windows get rows through ScanResults.
#pragma once

#include <vector>

#include "cleaner/removal/removal.h"
#include "cleaner/removal/removal_phases.h"
#include "cleaner/scan/findings.h"
#include "cleaner/scan/sample_match.h"
#include "common/controls.h"

namespace purgex {

struct ResultLists {
    suite::ListView lstFile;  // samples: path, fingerprint
    suite::ListView LVREG;    // value name, file path, location
    suite::ListView LVPRO;    // image name, executable path, process id
    suite::ListView LVFILE;   // file path
};

// A finding shown as the last row of its list, unticked until its phase
// ends.
void AddFindingRow(suite::ListView LVREG, const RegistryFinding& finding);
void AddFindingRow(suite::ListView LVPRO, const ProcessFinding& finding);
void AddFindingRow(suite::ListView LVFILE, const FileFinding& finding);

// The samples and the records in row order, each with the tick of the row
// that shows it; the drives and the repairs are left to the caller.
KillRequest KillRowsOf(const std::vector<Sample>& samples, const Findings& findings,
                       const ResultLists& lists);

// Removes the records, and the rows that show them, that the result does not
// keep. A list whose records or rows are no longer as many as the removal
// was given is left alone: those are not the rows that were dealt with.
void RemoveDealtRows(Findings& findings, const ResultLists& lists, const RemovalResult& result);

}  // namespace purgex
