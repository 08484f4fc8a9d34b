// frmMain's records as plain rows, and the dealt rows taken back.
#include "cleaner/frm_main_rows.h"

#include "cleaner/removal/report_facts.h"
#include "cleaner/sample_list.h"

namespace purgex {

namespace {

// From the last, so that positions hold.
void RemoveRows(suite::ListView list, const std::vector<bool>& keep) {
    if (list.Count() != static_cast<int>(keep.size())) return;
    for (size_t row = keep.size(); row-- > 0;)
        if (!keep[row]) list.RemoveRow(static_cast<int>(row));
}

}  // namespace

KillRequest KillRowsOf(const ResultLists& lists) {
    KillRequest request;
    const int processRows = lists.LVPRO.Count(), registryRows = lists.LVREG.Count(),
              fileRows = lists.LVFILE.Count();
    for (int row = 0; row < processRows; ++row)
        request.processes.push_back(
            {lists.LVPRO.Cell(row, 1), lists.LVPRO.Cell(row, 2), lists.LVPRO.IsChecked(row)});
    for (int row = 0; row < registryRows; ++row)
        request.registry.push_back({lists.LVREG.Cell(row, 1), lists.LVREG.Cell(row, 2),
                                    lists.LVREG.IsChecked(row), lists.LVREG.Cell(row, 0)});
    for (int row = 0; row < fileRows; ++row)
        request.files.push_back({lists.LVFILE.Cell(row, 0), lists.LVFILE.IsChecked(row)});
    request.samples = SamplesOf(lists.lstFile);
    return request;
}

ReportInput ReportRowsOf(const ResultLists& lists) {
    ReportInput input;
    // File samples are measured again now; a list sample has no file, so
    // its size is the list's and its attributes are not known.
    for (const Sample& sample : SamplesOf(lists.lstFile)) {
        if (!sample.fromList) {
            input.samples.push_back(ReadReportSample(sample.path));
            continue;
        }
        ReportSample listed;
        listed.path = sample.path;
        listed.size = sample.size;
        listed.fromList = true;
        input.samples.push_back(std::move(listed));
    }
    const int rows = lists.LVREG.Count();
    for (int row = 0; row < rows; ++row)
        input.registry.push_back({lists.LVREG.Cell(row, 0), lists.LVREG.Cell(row, 2)});
    input.processes = lists.LVPRO.ColumnTexts(1);
    input.files = lists.LVFILE.ColumnTexts(0);
    return input;
}

void RemoveDealtRows(const ResultLists& lists, const RemovalResult& result) {
    RemoveRows(lists.LVPRO, result.keepProcesses);
    RemoveRows(lists.LVREG, result.keepRegistry);
    RemoveRows(lists.LVFILE, result.keepFiles);
}

}  // namespace purgex
