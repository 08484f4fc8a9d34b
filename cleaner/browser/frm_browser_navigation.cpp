// Form1: moving around. Folders, the parent row, drives, the root and up
// buttons and the tab strip all end in SetCurrentFolder; the keys and the
// mouse of the list, the drop-down list of drives and scroll mode.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "cleaner/browser/frm_browser.h"
#include "cleaner/browser/pictures.h"
#include "common/ui.h"

namespace purgex {

namespace {

// Alt held, and neither Shift nor Ctrl.
bool AltAlone(LPARAM keyData) {
    // Bit 29 of a key message's lParam is set while Alt is down. Shift and Ctrl are not in lParam,
    // so GetKeyState is asked, whose high bit means held.
    const bool alt = (keyData & (1 << 29)) != 0;
    return alt && !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000);
}

// Both the wide and the ANSI codes count, as a header control may send either. The column number
// lies at the same place in both structures.
bool IsDividerDrag(UINT code) {
    return code == HDN_BEGINTRACKW || code == HDN_BEGINTRACKA || code == HDN_DIVIDERDBLCLICKW ||
           code == HDN_DIVIDERDBLCLICKA;
}

// At 96 dpi, 15 twips to the pixel, this is about 67 pixels.
constexpr int kEdgeTwips = 1000;  // scroll mode acts this near the list's top and bottom

}  // namespace

// Dir1's path: a different folder is listed; the same one is not.
Form1::Moved Form1::SetCurrentFolder(const std::wstring& path) {
    // folder_ is kept in normal form, so the path is brought to that form before the two are
    // compared.
    const std::wstring target = NormalFolder(path);
    if (target.empty()) return Moved::Failed;
    if (SameFolded(target, folder_)) return Moved::Same;
    // The probe comes before any member changes: when it fails, the old folder and its listing
    // stay as they were.
    switch (ProbeFolder(target)) {
        case FolderAccess::DeviceNotReady:
            return Moved::NotReady;
        case FolderAccess::Failed:
            return Moved::Failed;
        case FolderAccess::Ok:
            break;
    }
    // ListFolder takes no path, so folder_ must hold the new one before the call.
    folder_ = target;
    ListFolder();
    return Moved::Yes;
}

void Form1::AddFolderTab(const TabTarget& target) {
    const auto added = tabs_.Add(target, CaptionWidthTwips(target.caption) + kTabTextMargin);
    if (added.created) {
        // Pushed even when no button could be made (null), so that tabButtons_[i] keeps belonging
        // to tab i.
        tabButtons_.push_back(MakeTabButton(tabs_.tabs().back(), added.index));
        RECT strip{};
        GetClientRect(control(Ctl::Frame2), &strip);
        HWND bar = control(Ctl::HScroll1);
        ShowWindow(bar, tabs_.NeedsScrollBar(Twips(strip.right)) ? SW_SHOW : SW_HIDE);
        SCROLLINFO range{sizeof(range), SIF_RANGE, 0, tabs_.scrollMaximum(), 0, 0, 0};
        SetScrollInfo(bar, SB_CTL, &range, TRUE);
    }
    // Also needed when no tab was created: the check mark has to follow the current tab.
    PlaceTabs();
}

void Form1::ShowNotReady() {
    MessageBoxW(handle(), kDeviceNotReady, L"Error", MB_OK | MB_ICONERROR);
}

// The tab is added before the folder is tried, so a drive that is not ready still gets one. Only
// NotReady brings up the message; Same and Failed pass silently.
void Form1::OpenDrive(wchar_t letter) {
    status2(letter);
    const TabTarget tab = DriveTab(letter);
    AddFolderTab(tab);
    if (SetCurrentFolder(tab.path) == Moved::NotReady) ShowNotReady();
}

void Form1::ClickTab(size_t index) {
    if (index >= tabs_.tabs().size()) return;
    // A copy, so the path used below does not depend on what Select does to the strip.
    const TabStrip::Tab tab = tabs_.tabs()[index];
    if (!tab.path.empty()) status2(tab.path[0]);
    tabs_.Select(index);
    PlaceTabs();
    if (SetCurrentFolder(tab.path) == Moved::NotReady) ShowNotReady();
}

// The target is worked out from folder_ first, because SetCurrentFolder replaces it. The tab is
// added whatever the move returned. GoUp follows the same order.
void Form1::GoToRoot() {
    const TabTarget target = RootTab(folder_);
    SetCurrentFolder(target.path);
    AddFolderTab(target);
}

void Form1::GoUp() {
    const TabTarget target = UpTab(folder_);
    SetCurrentFolder(target.path);
    AddFolderTab(target);
}

void Form1::EnterFolderRow(size_t row) {
    // Taken out of the listing first: once SetCurrentFolder has listed the new folder, `row` would
    // mean another entry.
    const std::wstring path = listing_.Path(row);
    AddFolderTab(FolderRowTab(path));
    // The row is stored counted from 1, so row 4 gives 5. It is set before SetCurrentFolder, which
    // lists the new folder before it returns.
    returnState_ = {static_cast<int>(row) + 1, false};
    SetCurrentFolder(path);
}

void Form1::UseParentRow(size_t row) {
    const std::wstring path = listing_.Path(row);
    AddFolderTab(ParentRowTab(path));
    // Only the flag changes; the row number stored by EnterFolderRow is kept.
    returnState_.returningUp = true;  // the row entered last comes back
    SetCurrentFolder(path);
}

void Form1::status2(wchar_t letter) {
    const auto line = DriveFreeSpaceLine(letter);
    // Without a line for this drive the panel keeps its former text.
    if (!line) return;
    HWND bar = control(Ctl::StatusBar2);
    const suite::RedrawSuspended held(bar);
    suite::StatusBar(bar).SetText(0, *line);
}

void Form1::ShowDrivePopup() {
    HWND popup = control(Ctl::List1);
    suite::ListBox list(popup);
    if (!folder_.empty()) {
        const std::vector<std::wstring> entries = list.Texts();
        for (size_t i = 0; i < entries.size(); ++i)
            if (FoldChar(DriveLetterOfEntry(entries[i])) == FoldChar(folder_[0]))
                list.Select(static_cast<int>(i));
    }
    SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // With the focus here, Enter and Escape reach OnPopupMessage.
    SetFocus(popup);
}

void Form1::HideDrivePopup() {
    ShowWindow(control(Ctl::List1), SW_HIDE);
}

void Form1::OpenDriveOfPopup() {
    suite::ListBox list(control(Ctl::List1));
    const int selected = list.Selected();
    if (selected < 0) return;
    const wchar_t letter = DriveLetterOfEntry(list.Text(selected));
    if (!letter) return;
    // A drive that is not ready shows its message box inside this call, so the drop-down is hidden
    // only after that is answered. The focus then moves on, as a hidden list must not keep it.
    OpenDrive(letter);
    HideDrivePopup();
    SetFocus(control(Ctl::ListView1));
}

void Form1::ShowEntryPath() {
    if (const auto row = SelectedRow())
        SetWindowTextW(control(Ctl::txtPath), EntryPath(listing_, *row).c_str());
}

// The scroll bar moved: the tabs follow, unless the strip's end is in view
// already and the move was to the right.
void Form1::ScrollTabs(WPARAM request) {
    HWND bar = control(Ctl::HScroll1);
    // SIF_ALL also brings nTrackPos, the full 32-bit thumb position; the message itself carries
    // only 16 bits of it.
    SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(bar, SB_CTL, &info)) return;
    int value = info.nPos;
    switch (LOWORD(request)) {
        case SB_LINELEFT:
        case SB_PAGELEFT:
            value -= kTabScrollStep;
            break;
        case SB_LINERIGHT:
        case SB_PAGERIGHT:
            value += kTabScrollStep;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            value = info.nTrackPos;
            break;
        case SB_LEFT:
            value = info.nMin;
            break;
        case SB_RIGHT:
            value = info.nMax;
            break;
        default:
            return;
    }
    // A step left from the minimum 0 goes negative and is brought back to 0.
    value = std::clamp(value, info.nMin, info.nMax);
    if (value == tabs_.lastScrollValue()) return;
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    // From screen coordinates to those of Frame2, where the tabs lie, so the bar's left edge can
    // be compared with theirs. The 2 maps both corners of the rectangle.
    MapWindowPoints(nullptr, control(Ctl::Frame2), reinterpret_cast<POINT*>(&barRect), 2);
    if (const auto back = tabs_.Scroll(value, Twips(barRect.left))) {
        SetScrollPos(bar, SB_CTL, *back, TRUE);
        return;
    }
    // A scroll bar control does not keep a new position by itself; it has to be set, here or to
    // the value Scroll gave back.
    SetScrollPos(bar, SB_CTL, value, TRUE);
    PlaceTabs();
}

void Form1::ToggleScrollMode() {
    if (!scrollPointer_) scrollPointer_ = ScrollModePointer(suite::OwnProgramFolder());
    scrollMode_ = !scrollMode_;
    // Changes the pointer at once, without waiting for the mouse to move; WM_SETCURSOR in
    // OnListMessage keeps it. The arrow stands in if the picture did not load.
    SetCursor(scrollMode_ && scrollPointer_ ? scrollPointer_.get() : LoadCursorW(nullptr, IDC_ARROW));
}

// Runs at every mouse move over the list. With a client height of 4800 twips the lower zone starts
// at 3800: the pointer at 4000 on row 12 brings row 14 into view.
void Form1::ScrollNearEdges(int x, int y) {
    if (!scrollMode_) return;
    HWND list = control(Ctl::ListView1);
    LVHITTESTINFO hit{};
    hit.pt = {x, y};
    const int row = ListView_SubItemHitTest(list, &hit);
    if (row < 0) return;
    RECT client{};
    GetClientRect(list, &client);
    const int count = static_cast<int>(listing_.size());
    int target = -1;
    if (Twips(y) >= Twips(client.bottom) - kEdgeTwips)
        target = row + 2;
    else if (Twips(y) <= kEdgeTwips)
        target = row - 2;
    // Near the ends the target can fall outside the list (row 1 gives -1) and nothing scrolls.
    // FALSE asks for the whole row to be visible.
    if (target >= 0 && target < count) ListView_EnsureVisible(list, target, FALSE);
}

// A handler returns true when it has dealt with the message and set any result, false to let the
// control treat it as usual.
void Form1::SubclassControls() {
    suite::SubclassControl(control(Ctl::ListView1), [this](const suite::ControlMessage& m, LRESULT& result) {
        return OnListMessage(m, result);
    });
    suite::SubclassControl(control(Ctl::List1), [this](const suite::ControlMessage& m, LRESULT& result) {
        return OnPopupMessage(m, result);
    });
    suite::SubclassControl(control(Ctl::txtPath), [](const suite::ControlMessage& m, LRESULT& result) {
        if (m.message != WM_LBUTTONUP) return false;
        // A click selects the whole path, ready to be copied.
        result = suite::CallOriginal(m);
        SendMessageW(m.control, EM_SETSEL, 0, -1);
        return true;
    });
}

bool Form1::OnListMessage(const suite::ControlMessage& m, LRESULT& result) {
    HWND list = m.control;
    const WPARAM wParam = m.wParam;
    const LPARAM lParam = m.lParam;
    switch (m.message) {
        // wParam is the key being asked about. All keys are claimed for Enter alone, so Tab still
        // moves between the controls.
        case WM_GETDLGCODE:
            // Enter belongs to the list (it opens or picks), not to the window.
            result = suite::CallOriginal(m) | (wParam == VK_RETURN ? DLGC_WANTALLKEYS : 0);
            return true;
        case WM_KEYDOWN:
            HideDrivePopup();
            if (wParam == VK_RETURN) {
                ActivateRow();
                return true;
            }
            if (wParam == VK_F5) {
                // Listed directly, since SetCurrentFolder would answer Same and read nothing.
                ListFolder();
                return true;
            }
            return false;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F1 && AltAlone(lParam)) {
                ShowDrivePopup();
                return true;
            }
            HideDrivePopup();
            return false;
        // Arrow keys move the selection on the way down, so by now SelectedRow gives the new row.
        // A key held down updates the path once, on release.
        case WM_KEYUP:
            result = suite::CallOriginal(m);
            ShowEntryPath();
            return true;
        case WM_MBUTTONDOWN:
            ToggleScrollMode();
            return true;
        case WM_MOUSEMOVE:
            ScrollNearEdges(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return false;
        case WM_SETCURSOR:
            // Without this the list would put its own pointer back at the next move. Outside the
            // client area, as over the scroll bars, the usual one stays.
            if (scrollMode_ && scrollPointer_ && LOWORD(lParam) == HTCLIENT) {
                SetCursor(scrollPointer_.get());
                result = TRUE;
                return true;
            }
            return false;
        // The header is a child of the list, so its notifications arrive here first and not at the
        // form.
        case WM_NOTIFY: {
            // Columns of width 0 (the path and the two sort keys) stay hidden.
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            if (header.hwndFrom != ListView_GetHeader(list) || !IsDividerDrag(header.code)) return false;
            const int column = reinterpret_cast<const NMHEADERW&>(header).iItem;
            if (ListView_GetColumnWidth(list, column) != 0) return false;
            result = TRUE;  // refused
            return true;
        }
        default:
            return false;
    }
}

bool Form1::OnPopupMessage(const suite::ControlMessage& m, LRESULT& result) {
    const WPARAM wParam = m.wParam;
    switch (m.message) {
        case WM_GETDLGCODE:
            result =
                suite::CallOriginal(m) | (wParam == VK_RETURN || wParam == VK_ESCAPE ? DLGC_WANTALLKEYS : 0);
            return true;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                OpenDriveOfPopup();
                return true;
            }
            if (wParam == VK_ESCAPE) {
                // Closes without opening a drive; the focus returns to the list of entries.
                HideDrivePopup();
                SetFocus(control(Ctl::ListView1));
                return true;
            }
            return false;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // The press selects the entry under the pointer first.
            result = suite::CallOriginal(m);
            OpenDriveOfPopup();
            return true;
        default:
            return false;
    }
}

bool Form1::OnDriveButtonKey(const suite::ControlMessage& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    if (m.message == WM_SYSKEYDOWN && m.wParam == VK_F1 && AltAlone(m.lParam)) {
        ShowDrivePopup();
        return true;
    }
    // Any other key closes the drop-down but still reaches the button, so Space presses it.
    HideDrivePopup();
    return false;
}

}  // namespace purgex
