// frmMain's records as rows, as the kill's plain rows, and the dealt ones
// taken back.
#include "cleaner/frm_main_rows.h"

namespace purgex {

namespace {

// The user's tick of each record's row; a record not shown yet is as the
// scans leave every row, ticked.
template <typename Row>
void TakeTicks(std::vector<Row>& rows, suite::ListView list) {
    const int shown = list.Count();
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row].ticked = static_cast<int>(row) >= shown || list.IsChecked(static_cast<int>(row));
}

// From the last, so that positions hold.
template <typename Record>
void RemoveRows(std::vector<Record>& records, suite::ListView list, const std::vector<bool>& keep) {
    if (records.size() != keep.size() || list.Count() != static_cast<int>(keep.size())) return;
    for (size_t row = keep.size(); row-- > 0;)
        if (!keep[row]) list.RemoveRow(static_cast<int>(row));
    std::vector<Record> kept;
    for (size_t row = 0; row < keep.size(); ++row)
        if (keep[row]) kept.push_back(std::move(records[row]));
    records = std::move(kept);
}

}  // namespace

void AddFindingRow(suite::ListView LVREG, const RegistryFinding& finding) {
    LVREG.AddRow({finding.valueName, finding.filePath, finding.location});
}

void AddFindingRow(suite::ListView LVPRO, const ProcessFinding& finding) {
    LVPRO.AddRow({finding.imageName, finding.executablePath, finding.processId});
}

void AddFindingRow(suite::ListView LVFILE, const FileFinding& finding) {
    LVFILE.AddRow({finding.path});
}

KillRequest KillRowsOf(const std::vector<Sample>& samples, const Findings& findings,
                       const ResultLists& lists) {
    KillRequest request = KillRequestOf(samples, findings);
    TakeTicks(request.processes, lists.LVPRO);
    TakeTicks(request.registry, lists.LVREG);
    TakeTicks(request.files, lists.LVFILE);
    return request;
}

void RemoveDealtRows(Findings& findings, const ResultLists& lists, const RemovalResult& result) {
    RemoveRows(findings.processes, lists.LVPRO, result.keepProcesses);
    RemoveRows(findings.registry, lists.LVREG, result.keepRegistry);
    RemoveRows(findings.files, lists.LVFILE, result.keepFiles);
}

}  // namespace purgex
