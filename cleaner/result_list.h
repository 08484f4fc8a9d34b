// A report-style list view of the main window seen as rows of texts. The
// cleaner's lists are the records of a scan: no other copy of the data exists.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace purgex {

class ResultList {
public:
    explicit ResultList(HWND listView) : list_(listView) {}

    HWND handle() const { return list_; }
    int Count() const;
    void Clear();
    // Appends a row: the row text, then its sub-items in column order.
    void AddRow(const std::vector<std::wstring>& cells);
    // Rows and columns count from 0 here.
    std::wstring Cell(int row, int column) const;
    void RemoveRow(int row);
    bool IsSelected(int row) const;
    void SetChecked(int row, bool checked);
    bool IsChecked(int row) const;
    void CheckAll();

private:
    HWND list_;
};

}  // namespace purgex
