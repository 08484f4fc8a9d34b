/*
 * Presents a list view window as a table of texts by sending it a message for each request. No row
 * is cached here, so Count and Cell ask the control afresh.
 */
#include "cleaner/result_list.h"

#include <commctrl.h>

namespace purgex {

int ResultList::Count() const {
    return ListView_GetItemCount(list_);
}

void ResultList::Clear() {
    ListView_DeleteAllItems(list_);
}

void ResultList::AddRow(const std::vector<std::wstring>& cells) {
    if (cells.empty()) return;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = Count();
    item.pszText = const_cast<wchar_t*>(cells[0].c_str());
    // The control returns the row it really used, which a sorting list view may choose itself, so
    // the sub-items below go to this row and not to the old count.
    const int row =
        static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return;
    for (size_t column = 1; column < cells.size(); ++column) {
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(column);
        sub.pszText = const_cast<wchar_t*>(cells[column].c_str());
        SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
}

std::wstring ResultList::Cell(int row, int column) const {
    // Grow the buffer until the text fits: paths may be long.
    for (int capacity = 512;; capacity *= 4) {
        std::wstring text(static_cast<size_t>(capacity), L'\0');
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = capacity;
        const int length = static_cast<int>(
            SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        // A length of capacity - 1 may mean a cut text, so 511 characters in the first round lead
        // to a second with 2048. The other test ends the loop at 2097152, where the text is
        // returned even if cut.
        if (length < capacity - 1 || capacity > (1 << 20)) {
            text.resize(static_cast<size_t>(length));
            return text;
        }
    }
}

void ResultList::RemoveRow(int row) {
    // The rows below move up by one, so a caller removing several must go from the last to the
    // first.
    ListView_DeleteItem(list_, row);
}

bool ResultList::IsSelected(int row) const {
    return ListView_GetItemState(list_, row, LVIS_SELECTED) != 0;
}

void ResultList::SetChecked(int row, bool checked) {
    ListView_SetCheckState(list_, row, checked);
}

bool ResultList::IsChecked(int row) const {
    return ListView_GetCheckState(list_, row) != 0;
}

void ResultList::CheckAll() {
    for (int row = 0, n = Count(); row < n; ++row) SetChecked(row, true);
}

}  // namespace purgex
