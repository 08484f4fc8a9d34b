// The records of a scan as the main window keeps them, in its list views,
// turned into the plain rows the other windows work on, and the rows the
// removal dealt with taken out again. Only the main window (and what stands
// in for it in tests) uses this; other windows get rows through ScanResults.
#pragma once

#include "cleaner/removal/removal.h"
#include "cleaner/removal/removal_phases.h"
#include "cleaner/removal/virus_report.h"
#include "common/controls.h"

namespace purgex {

struct ResultLists {
    suite::ListView lstFile;  // samples: path, fingerprint
    suite::ListView LVREG;    // value name, file path, location
    suite::ListView LVPRO;    // image name, executable path, process id
    suite::ListView LVFILE;   // file path
};

// The samples and the three result lists in row order, each row with its
// check mark; the drives and the repairs are left to the caller.
KillRequest KillRowsOf(const ResultLists& lists);

// The samples (their size and attributes read again now) and the findings
// in row order; the time and date are left to the caller.
ReportInput ReportRowsOf(const ResultLists& lists);

// Removes the rows the result does not keep. A list whose row count is no
// longer the one the removal was given is left alone: those are not the
// rows that were dealt with.
void RemoveDealtRows(const ResultLists& lists, const RemovalResult& result);

}  // namespace purgex
