// frmReport: the text box, the menu, saving, and hiding instead of closing.
#include "cleaner/removal/frm_report.h"

#include <windows.h>

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "cleaner/removal/text_file.h"
#include "common/handles.h"
#include "common/ui.h"

namespace purgex {

namespace {

constexpr wchar_t kWindowClass[] = L"PurgexReport";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr int kClientWidth = 7800, kClientHeight = 5400;  // twips
constexpr int kIconId = 1;
constexpr int kMargin = 120;                                   // twips, left and top of txtRE
// Twips taken off the window's outer size in Layout, since the text box is sized from the whole
// window and not from its client area.
constexpr int kWidthAllowance = 360, kHeightAllowance = 1050;  // title bar, menu bar, margins

const suite::ControlDef<ReportCtl> kControls[] = {
    {ReportCtl::txtRE,
     suite::kind::MultiLineTextBox,
     L"",
     {kMargin, kMargin, kClientWidth - 2 * kMargin, kClientHeight - 2 * kMargin}},
};

// Ctrl+S sends the same command id as the menu item, so both end in OnCommand. The "Ctrl+S" in the
// menu text is only a label and works through this table.
const ACCEL kKeys[] = {{FCONTROL | FVIRTKEY, 'S', static_cast<WORD>(ReportMenu::save)}};

// The popup belongs to the bar once appended, and the bar to the window once set, so destroying
// the window frees both.
HMENU MakeMenu() {
    HMENU bar = CreateMenu();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(ReportMenu::save), L"Luu Lai\tCtrl+S");
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(ReportMenu::close), L"Dong");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), L"Menu");
    return bar;
}

}  // namespace

// The clock is passed in rather than read here, so the same records and clock texts give the same
// input to the report builder.
std::wstring BuildVirusReport(const ScanResults& results, const ReportClock& clock) {
    ReportInput input = results.ReportRows();
    input.timeText = clock.time;
    input.dateText = clock.date;
    return BuildVirusReport(input);
}

std::optional<std::wstring> AskReportPath(HWND owner) {
    // Room for the longest path the platform takes, with its ending null. The zero fill also makes
    // the dialog open with an empty file name.
    std::wstring file(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    // The filter list must end in two nulls: one is written out, the other is the literal's own.
    ofn.lpstrFilter = L"Text file (*.txt)\0*.txt\0";
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = L"Save File";
    ofn.lpstrDefExt = L"txt";
    // The current folder stays: start-up values without a folder name files
    // relative to it.
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancelling and a failure of the dialog both return zero here, so the caller gets nothing in
    // either case.
    if (!GetSaveFileNameW(&ofn)) return std::nullopt;
    // Cuts the buffer at the first null; otherwise the path would carry all 32768 characters.
    file.resize(wcsnlen(file.c_str(), file.size()));
    return file;
}

void ShowInTaskList(HWND window, bool shown) {
    if (!window) return;
    // A thread already in this kind of apartment gives S_FALSE, which counts as success and must
    // be balanced below. If the thread is in the other kind, the call fails and must not be
    // balanced, but the task list can still be tried.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // Released before the apartment is left.
        suite::ComPtr<ITaskbarList> taskbar;
        // HrInit has to succeed before a tab can be added or deleted.
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                       taskbar.put_void())) &&
            SUCCEEDED(taskbar->HrInit())) {
            if (shown)
                taskbar->AddTab(window);
            else
                taskbar->DeleteTab(window);
        }
    }
    if (SUCCEEDED(init)) CoUninitialize();
}

frmReport::frmReport() : controls_(kControls), saveDialog_(AskReportPath), taskList_(ShowInTaskList) {}

// Destroyed here and not left to the base class: by then OnDestroy would no longer reach this
// class, and taskList_ would be gone.
frmReport::~frmReport() {
    Destroy();
}

bool frmReport::ShowReport(HWND owner, const std::wstring& text) {
    if (!handle()) {
        // Set before Create, because OnCreate hands it to the task-list switch. A window already
        // loaded keeps its first owner, and a later `owner` is ignored.
        appWindow_ = owner;
        if (!Create({kWindowClass, kReportCaption, kWindowStyle, kClientWidth, kClientHeight, owner, kIconId},
                    SW_HIDE))
            return false;
    }
    SetWindowTextW(controls_[ReportCtl::txtRE], text.c_str());
    ShowWindow(handle(), SW_SHOW);
    SetForegroundWindow(handle());
    return true;
}

bool frmReport::ShowAgain() {
    if (!handle()) return false;
    // SW_SHOW would leave a minimized window minimized, so that case needs SW_RESTORE.
    ShowWindow(handle(), IsIconic(handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(handle());
    return true;
}

std::wstring frmReport::Text() const {
    return handle() ? suite::WindowText(controls_[ReportCtl::txtRE]) : std::wstring();
}

bool frmReport::OnCreate() {
    SetMenu(handle(), MakeMenu());
    if (!controls_.Create(*this)) return false;
    // A report of many findings is longer than a text box takes by default.
    SendMessageW(controls_[ReportCtl::txtRE], EM_SETLIMITTEXT, 0, 0);
    SetAccelerators(kKeys);
    // Comes after the controls, so a failure to create them returns before the entry is turned
    // off.
    if (taskList_) taskList_(appWindow_, false);
    return true;
}

// Undoes the switch made in OnCreate, for the same window.
void frmReport::OnDestroy() {
    if (taskList_) taskList_(appWindow_, true);
}

void frmReport::OnCommand(int id, int, HWND control) {
    if (control) return;  // menu items and the accelerator only
    switch (static_cast<ReportMenu>(id)) {
        case ReportMenu::save:
            Save();
            break;
        case ReportMenu::close:
            ShowWindow(handle(), SW_HIDE);
            break;
    }
}

bool frmReport::OnClose() {
    // The close box only hides the window; the report stays for "Xem bao cao".
    ShowWindow(handle(), SW_HIDE);
    return false;
}

void frmReport::OnSize(int, int) {
    Layout();
}

// txtRE follows the window's outer size: the width less 360 twips and the
// height less 1050, never below zero.
void frmReport::Layout() {
    HWND text = controls_[ReportCtl::txtRE];
    // A size event may come before the text box exists; there is nothing to place then.
    if (!text) return;
    RECT outer;
    GetWindowRect(handle(), &outer);
    // At 96 dpi a pixel is 15 twips, so a window 600 by 400 pixels is 9000 by 6000 twips and the
    // text box becomes 8640 by 4950. A very small window would give a negative size, which is held
    // at zero.
    const int width = std::max(0, Twips(outer.right - outer.left) - kWidthAllowance);
    const int height = std::max(0, Twips(outer.bottom - outer.top) - kHeightAllowance);
    suite::Place(text, {kMargin, kMargin, width, height}, dpi());
}

void frmReport::Save() {
    if (!handle() || !saveDialog_) return;
    const std::optional<std::wstring> path = saveDialog_(handle());
    // A cancelled dialog ends quietly, with no message.
    if (!path || path->empty()) return;
    // The text is read after the dialog has closed, so the file gets what the box holds at that
    // moment, including edits.
    if (WriteTextFile(*path, Text()))
        MessageBoxW(handle(), kSavedMessage, L"OK!", MB_OK | MB_ICONINFORMATION);
    else
        MessageBoxW(handle(), kSaveFailedMessage, L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace purgex
