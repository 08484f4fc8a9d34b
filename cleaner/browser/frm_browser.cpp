// Form1: opening, commands and notifications, the listing and picking.
#include "cleaner/browser/frm_browser.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>

#include "cleaner/browser/folder_read.h"
#include "common/ui.h"

namespace purgex {

namespace {

constexpr wchar_t kWindowClass[] = L"PurgexBrowser";
constexpr int kClientWidth = 9450, kClientHeight = 7200;               // twips
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW & ~WS_MINIMIZEBOX;  // modal: nothing to minimise to
constexpr int kIconId = 1;
// A pick closes the window once the list's own message is done with.
constexpr UINT kCloseAfterPick = WM_APP + 1;
// Once the window is shown and active, the keyboard belongs to the list.
constexpr UINT kFocusList = WM_APP + 2;

std::wstring CurrentDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
        if (length == 0) return L"C:\\";
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

// The hourglass for as long as this lives.
class WaitPointer {
public:
    WaitPointer() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitPointer() { SetCursor(old_); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

private:
    HCURSOR old_;
};

}  // namespace

Form1::~Form1() {
    // While the members the controls' hooks reach are still there; quietly,
    // since the main window may itself be going.
    quiet_ = true;
    Destroy();
    if (comReady_) CoUninitialize();
}

bool Form1::Create(HWND owner, int show) {
    // The shell's icons need the thread's COM apartment.
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    folder_ = NormalFolder(CurrentDirectory());
    return Window::Create(
        {kWindowClass, kBrowserCaption, kWindowStyle, kClientWidth, kClientHeight, owner, kIconId}, show);
}

bool Form1::OnCreate() {
    if (!controls_.Create(*this)) return false;
    SetUpControls();
    BuildDriveBar();
    ListFolder();
    const TabTarget first = FirstTab(folder_);
    tabs_.Reset(first, kFirstTabLeft, CaptionWidthTwips(first.caption) + kTabTextMargin);
    tabButtons_.push_back(MakeTabButton(tabs_.tabs()[0], 0));
    PlaceTabs();
    return true;
}

void Form1::OnDestroy() {
    // However the browser closes, the main window's extensions follow its samples.
    if (!quiet_) samples_.LayDanhSachEXT();
}

void Form1::OnClick(int id, HWND) {
    if (id >= kTabFirstId && static_cast<size_t>(id - kTabFirstId) < tabButtons_.size()) {
        ClickTab(static_cast<size_t>(id - kTabFirstId));
        return;
    }
    if (id >= kDriveButtonFirstId && static_cast<size_t>(id - kDriveButtonFirstId) < drives_.size()) {
        OpenDrive(drives_[static_cast<size_t>(id - kDriveButtonFirstId)].letter);
        return;
    }
    switch (controls_.IdOf(id)) {
        case Ctl::dcButton3:
            GoToRoot();
            break;
        case Ctl::dcButton4:
            GoUp();
            break;
        default:
            break;
    }
}

void Form1::OnCommand(int id, int code, HWND) {
    if (id == IDCANCEL) {
        // Escape: the drop-down first, then the window.
        if (IsWindowVisible(control(Ctl::List1))) {
            HideDrivePopup();
            SetFocus(control(Ctl::ListView1));
        } else {
            Close();
        }
        return;
    }
    if (controls_.IdOf(id) == Ctl::List1 && code == LBN_KILLFOCUS) HideDrivePopup();
}

LRESULT Form1::OnNotify(NMHDR& header) {
    if (header.hwndFrom != control(Ctl::ListView1)) return 0;
    switch (header.code) {
        case LVN_GETDISPINFOW:
            FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW&>(header).item);
            return 0;
        case LVN_ODFINDITEMW: {
            // Typing a name's first letters in the list finds it.
            const auto& find = reinterpret_cast<NMLVFINDITEMW&>(header);
            if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
            const auto row =
                listing_.FindByPrefix(find.lvfi.psz, static_cast<size_t>(std::max(0, find.iStart)));
            return row ? static_cast<LRESULT>(*row) : -1;
        }
        case NM_CLICK:
            ShowEntryPath();
            return 0;
        case NM_DBLCLK:
            ActivateRow();
            return 0;
        case LVN_COLUMNCLICK:
            SortByHeader(reinterpret_cast<NMLISTVIEW&>(header).iSubItem + 1);
            return 0;
        default:
            return 0;
    }
}

bool Form1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == control(Ctl::HScroll1)) {
        ScrollTabs(wParam);
        result = 0;
        return true;
    }
    if (message == WM_SHOWWINDOW && wParam) PostMessageW(handle(), kFocusList, 0, 0);
    if (message == kFocusList) {
        SetFocus(control(Ctl::ListView1));
        result = 0;
        return true;
    }
    if (message == kCloseAfterPick) {
        Close();
        result = 0;
        return true;
    }
    return false;
}

// Everything a listing shows, rebuilt with the list's painting held back:
// the rows, their icons, the selection and the summary.
void Form1::ListFolder() {
    WaitPointer wait;
    HWND list = control(Ctl::ListView1);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SetWindowTextW(control(Ctl::barra), folder_.c_str());
    SetWindowTextW(control(Ctl::txtPath), folder_.c_str());
    listing_ = ListFolderRows(folder_, sort_);
    LoadListIcons(images_.get(), listing_, parentPicture_.get());
    ListView_SetItemCountEx(list, static_cast<int>(listing_.size()), 0);
    ClearListSelection();
    SetFocus(list);
    if (const auto row = RowToSelect(returnState_, listing_.size())) SelectRow(*row);
    suite::StatusBar(control(Ctl::StatusBar1)).SetText(0, listing_.Summary());
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void Form1::ClearListSelection() {
    ListView_SetItemState(control(Ctl::ListView1), -1, 0, LVIS_SELECTED);
}

void Form1::SelectRow(size_t row) {
    HWND list = control(Ctl::ListView1);
    const int item = static_cast<int>(row);
    ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, item, FALSE);
}

std::optional<size_t> Form1::SelectedRow() const {
    const int row = ListView_GetNextItem(control(Ctl::ListView1), -1, LVNI_SELECTED);
    if (row < 0 || static_cast<size_t>(row) >= listing_.size()) return std::nullopt;
    return static_cast<size_t>(row);
}

void Form1::FillDisplayInfo(LVITEMW& item) const {
    if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= listing_.size()) return;
    const auto row = static_cast<size_t>(item.iItem);
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const std::wstring text = listing_.Cell(row, item.iSubItem + 1);
        const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
        std::copy_n(text.data(), n, item.pszText);
        item.pszText[n] = L'\0';
    }
    if (item.mask & LVIF_IMAGE) item.iImage = item.iSubItem == 0 ? listing_.rows()[row].image : -1;
}

void Form1::SortByHeader(int column) {
    WaitPointer wait;
    SortListView(sort_, column);
    ListFolder();
}

// Double-click and Enter: a folder or the parent row is entered, a file is
// offered to the main window as a sample.
void Form1::ActivateRow() {
    if (closing_) return;
    const auto row = SelectedRow();
    if (!row) return;
    switch (listing_.rows()[*row].kind) {
        case RowKind::Folder:
            EnterFolderRow(*row);
            break;
        case RowKind::Parent:
            UseParentRow(*row);
            break;
        case RowKind::File:
            PickFile(listing_.Path(*row));
            break;
    }
}

void Form1::PickFile(const std::wstring& path) {
    // A file refused for its size leaves the browser as it was.
    if (!path.empty() && samples_.AddSample(path)) {
        closing_ = true;
        PostMessageW(handle(), kCloseAfterPick, 0, 0);
    }
    samples_.LayDanhSachEXT();
}

}  // namespace purgex
