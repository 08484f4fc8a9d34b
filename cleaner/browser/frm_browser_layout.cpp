// Form1's controls: the table, the columns and panels, the drive bar and the
// folder tabs made at run time, and the resize rule.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "cleaner/browser/frm_browser.h"
#include "cleaner/browser/letter_case.h"
#include "cleaner/browser/pictures.h"
#include "common/ui.h"

namespace purgex {

namespace {

using Ctl = Form1::Ctl;
constexpr Ctl kForm = Ctl::Count;
using suite::Anchor;

constexpr DWORD kOwnerDataList = LVS_OWNERDATA | LVS_SINGLESEL;
// A status bar placed like any control, not along the window's bottom.
constexpr DWORD kPlacedStatusBar = CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;

// In creation order, which is also the tab order. Design client area
// 9450 x 7200 twips: the frames take the width less 360, the main frame the
// height less 1000, the path label, list and path box the width less 560.
const suite::ControlDef<Ctl> kControls[] = {
    {Ctl::Frame3, suite::kind::Frame, L"", {180, 60, 9090, 480}, kForm, Anchor::Width},
    {Ctl::dcButton3, suite::kind::Button, L"\\", {120, 90, 375, 330}, Ctl::Frame3},
    {Ctl::dcButton4, suite::kind::Button, L"...", {565, 90, 375, 330}, Ctl::Frame3},
    {Ctl::StatusBar2,
     suite::kind::StatusBar,
     L"",
     {1010, 90, 7960, 330},
     Ctl::Frame3,
     Anchor::None,
     kPlacedStatusBar},
    {Ctl::Frame1, suite::kind::Frame, L"", {180, 600, 9090, 6200}, kForm, Anchor::Fill},
    {Ctl::Frame2, suite::kind::Frame, L"", {100, 120, 8890, 450}, Ctl::Frame1, Anchor::Width},
    {Ctl::HScroll1,
     suite::kind::HScrollBar,
     L"",
     {7810, 90, 1020, 270},
     Ctl::Frame2,
     Anchor::Right,
     0,
     false},
    {Ctl::barra, suite::kind::Label, L"", {100, 660, 8890, 255}, Ctl::Frame1, Anchor::Width, SS_PATHELLIPSIS},
    {Ctl::ListView1,
     suite::kind::ListView,
     L"",
     {100, 960, 8890, 4760},
     Ctl::Frame1,
     Anchor::Fill,
     kOwnerDataList},
    {Ctl::txtPath,
     suite::kind::TextBox,
     L"",
     {100, 5780, 8890, 300},
     Ctl::Frame1,
     Anchor::Width | Anchor::Bottom,
     ES_READONLY},
    {Ctl::StatusBar1, suite::kind::StatusBar, L"", {0, 0, 0, 0}, kForm},
    {Ctl::List1,
     suite::kind::ListBox,
     L"",
     {180, 540, 2400, 255},
     kForm,
     Anchor::None,
     LBS_USETABSTOPS,
     false},
};

constexpr int kMinClientWidth = 6000, kMinClientHeight = 4500;  // twips
constexpr int kButtonGap = 70;                                  // twips between drive-row buttons
constexpr suite::TwipsRect kFirstDriveButton{120, 90, 375, 330};
constexpr int kTabTop = 60, kTabHeight = 330;
constexpr int kListItemHeight = 255;  // twips: List1's design height, one entry

const suite::ControlKind kDriveButtonKind{L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
// Tabs look pressed while they are the current one.
const suite::ControlKind kTabKind{L"BUTTON", WS_TABSTOP | BS_RADIOBUTTON | BS_PUSHLIKE | BS_LEFT, 0};

}  // namespace

Form1::Form1(SampleSink& samples) : samples_(samples), controls_(kControls) {
    // Names and paths compare with letter case ignored in every script.
    UsePlatformLetterCase();
}

void Form1::SetUpControls() {
    suite::ListView list(control(Ctl::ListView1));
    std::vector<suite::ListView::Column> columns;
    for (const ColumnDef& def : kListColumns) columns.push_back({def.header, def.widthTwips});
    list.AddColumns(columns.data(), columns.size(), dpi());
    ListView_SetExtendedListViewStyle(list.handle(), LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    images_ = MakeSmallImageList();
    ListView_SetImageList(list.handle(), images_.get(), LVSIL_SMALL);

    suite::StatusBar(control(Ctl::StatusBar1)).SetParts({-1});
    suite::StatusBar(control(Ctl::StatusBar2)).SetParts({-1});
    SCROLLINFO scroll{sizeof(scroll), SIF_RANGE | SIF_POS | SIF_PAGE, 0, 0, 0, 0, 0};
    SetScrollInfo(control(Ctl::HScroll1), SB_CTL, &scroll, FALSE);
    // The drop-down list and the scroll bar lie above their neighbours.
    SetWindowPos(control(Ctl::List1), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(control(Ctl::HScroll1), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    tips_ = suite::ToolTips::Create(handle());
    parentPicture_ = ParentRowPicture(suite::OwnProgramFolder());
    SHFILEINFOW info{};
    if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        tabIcon_.reset(info.hIcon);

    SubclassControls();
}

void Form1::BuildDriveBar() {
    drives_ = ReadDrives();
    suite::ListBox popup(control(Ctl::List1));
    suite::TwipsRect rect = kFirstDriveButton;
    for (size_t k = 0; k < drives_.size(); ++k) {
        const DriveInfo& drive = drives_[k];
        if (k > 0) rect.left += rect.width + kButtonGap;
        const wchar_t caption[] = {drive.letter, L'\0'};
        HWND button = suite::CreateControl(control(Ctl::Frame3), kDriveButtonKind, caption, rect,
                                           DriveButtonId(k), 0, true, dpi(), font());
        driveButtons_.push_back(button);
        if (!button) continue;
        tips_.Add(button, drive.tooltip);
        suite::SubclassControl(
            button, [this](const suite::ControlMessage& m, LRESULT&) { return OnDriveButtonKey(m); });
        popup.Add(drive.entry);
        if (!folder_.empty() && FoldChar(folder_[0]) == FoldChar(drive.letter)) status2(drive.letter);
    }
    popupRect_ = controls_.Row(Ctl::List1).rect;
    popupRect_.height = kListItemHeight * std::max(1, popup.Count());

    // The root and up buttons and the free-space panel follow the drives.
    rootRect_ = controls_.Row(Ctl::dcButton3).rect;
    if (!drives_.empty()) rootRect_.left = rect.left + rect.width + kButtonGap;
    upRect_ = controls_.Row(Ctl::dcButton4).rect;
    upRect_.left = rootRect_.left + rootRect_.width + kButtonGap;
    statusBar2Left_ = upRect_.left + upRect_.width + kButtonGap;
    Layout();
}

int Form1::CaptionWidthTwips(const std::wstring& caption) const {
    const suite::WindowDC dc(handle());
    const suite::SelectedObject selected(dc.get(), font());
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &size);
    return Twips(size.cx);
}

HWND Form1::MakeTabButton(const TabStrip::Tab& tab, size_t index) {
    const suite::TwipsRect rect{tab.left, kTabTop, tab.width, kTabHeight};
    HWND button = suite::CreateControl(control(Ctl::Frame2), kTabKind, tab.caption.c_str(), rect,
                                       TabId(index), 0, true, dpi(), font());
    if (!button) return nullptr;
    if (tabIcon_) SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(tabIcon_.get()));
    tips_.Add(button, tab.path);
    // The scroll bar stays above the tabs that slide under it.
    SetWindowPos(control(Ctl::HScroll1), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return button;
}

void Form1::PlaceTabs() {
    const auto& tabs = tabs_.tabs();
    for (size_t i = 0; i < tabs.size() && i < tabButtons_.size(); ++i) {
        suite::Place(tabButtons_[i], {tabs[i].left, kTabTop, tabs[i].width, kTabHeight}, dpi());
        SendMessageW(tabButtons_[i], BM_SETCHECK, i == tabs_.current() ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

HWND Form1::TabButton(size_t index) const {
    return index < tabButtons_.size() ? tabButtons_[index] : nullptr;
}

HWND Form1::DriveButton(wchar_t letter) const {
    for (size_t k = 0; k < drives_.size() && k < driveButtons_.size(); ++k)
        if (FoldChar(drives_[k].letter) == FoldChar(letter)) return driveButtons_[k];
    return nullptr;
}

void Form1::Layout() {
    if (!control(Ctl::StatusBar1) || statusBar2Left_ == 0) return;  // the drive bar is not built yet
    auto a = controls_.Arrange(*this);
    // Placed by the drive bar, not by the table.
    a[Ctl::dcButton3] = rootRect_;
    a[Ctl::dcButton4] = upRect_;
    a[Ctl::List1] = popupRect_;
    a.Place();
    // The free-space panel ends where the list does.
    suite::TwipsRect panel = controls_.Row(Ctl::StatusBar2).rect;
    panel.left = statusBar2Left_;
    panel.width = std::max(0, a[Ctl::ListView1].width - statusBar2Left_);
    suite::Place(control(Ctl::StatusBar2), panel, dpi());
}

void Form1::OnSize(int, int) {
    Layout();
}

void Form1::OnMinMaxInfo(MINMAXINFO& info) {
    RECT r{0, 0, Px(kMinClientWidth), Px(kMinClientHeight)};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(handle(), GWL_EXSTYLE)));
    info.ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
}

}  // namespace purgex
