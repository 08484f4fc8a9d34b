// frmMain's control table, its pages and its drawing.
#include "locker/frm_main.h"

#include <commctrl.h>

#include "common/ui.h"

namespace sealdex {

namespace {

using suite::TwipsRect;
namespace kind = suite::kind;
// Count is no control, so as a parent it stands for the window itself. The Option and About pages
// name it outright because their rows also fill the fields after the parent.
constexpr Ctl kForm = Ctl::Count;

// Pages lie over the tab strip's display area; their children are placed
// inside them.
constexpr TwipsRect kPage{240, 1560, 6720, 5100};

// Positions are in twips and relative to the row's parent, so moving a frame moves what it holds:
// optNo sits at 240 in fm1, fm1 at 120 in pgOption, and pgOption at 240 in the window, which makes
// 600 twips from the left edge, or 40 pixels at 96 dpi. WS_GROUP opens a run of option buttons
// that exclude each other; the one on cmdFileKey ends the run of optKeyfile and optPass. Label2
// needs SS_NOTIFY because a static control reports no clicks without it.
const suite::ControlDef<Ctl> kControls[] = {
    {Ctl::picBanner, kind::Picture, L"", {0, 0, 7200, 720}},
    {Ctl::chkVN, kind::CheckBox, L"", {120, 810, 2400, 285}},
    {Ctl::lblPro, kind::Label, L"Pro Version", {5280, 840, 1800, 255}},
    {Ctl::tabPages, kind::Tabs, L"", {120, 1170, 6960, 5610}},

    {Ctl::pgLock, kind::Frame, L"", kPage},
    {Ctl::cmdSelectFile, kind::Button, L"Choose file to lock", {120, 180, 1920, 375}, Ctl::pgLock},
    {Ctl::txtFile, kind::TextBox, L"", {2160, 210, 4440, 315}, Ctl::pgLock, suite::Anchor::None, ES_READONLY},
    {Ctl::picIcon, kind::Picture, L"", {120, 660, 600, 600}, Ctl::pgLock},
    {Ctl::Label1, kind::Label, L"File name:", {840, 660, 1080, 255}, Ctl::pgLock},
    {Ctl::lblFileName, kind::Label, L"", {1980, 660, 4620, 255}, Ctl::pgLock},
    {Ctl::Label22, kind::Label, L"Size:", {840, 930, 1080, 255}, Ctl::pgLock},
    {Ctl::lblFileSize, kind::Label, L"", {1980, 930, 4620, 255}, Ctl::pgLock},
    {Ctl::Label33, kind::Label, L"File type", {840, 1200, 1080, 255}, Ctl::pgLock},
    {Ctl::lblFileType, kind::Label, L"", {1980, 1200, 4620, 255}, Ctl::pgLock},
    {Ctl::optKeyfile,
     kind::OptionButton,
     L"Lock by key file",
     {120, 1560, 2640, 285},
     Ctl::pgLock,
     suite::Anchor::None,
     WS_GROUP},
    {Ctl::optPass, kind::OptionButton, L"Lock by password", {2880, 1560, 2640, 285}, Ctl::pgLock},
    {Ctl::cmdFileKey,
     kind::Button,
     L"Choose key file",
     {120, 1890, 1920, 375},
     Ctl::pgLock,
     suite::Anchor::None,
     WS_GROUP},
    {Ctl::txtFileKey,
     kind::TextBox,
     L"",
     {2160, 1920, 4440, 315},
     Ctl::pgLock,
     suite::Anchor::None,
     ES_READONLY},
    {Ctl::label55, kind::Label, L"Password", {120, 2400, 1920, 255}, Ctl::pgLock},
    {Ctl::lblEnterPass,
     kind::TextBox,
     L"",
     {2160, 2370, 2400, 315},
     Ctl::pgLock,
     suite::Anchor::None,
     ES_PASSWORD},
    {Ctl::label66, kind::Label, L"Retype password ", {120, 2760, 1920, 255}, Ctl::pgLock},
    {Ctl::lblEnterPassAgain,
     kind::TextBox,
     L"",
     {2160, 2730, 2400, 315},
     Ctl::pgLock,
     suite::Anchor::None,
     ES_PASSWORD},
    {Ctl::lblViewPass, kind::CheckBox, L"View password", {4680, 2370, 1920, 285}, Ctl::pgLock},
    {Ctl::label99, kind::Label, L"Password Quality", {120, 3120, 1920, 255}, Ctl::pgLock},
    {Ctl::txtSafe, kind::Label, L"0 %", {2160, 3120, 1200, 255}, Ctl::pgLock},
    {Ctl::label77, kind::Label, L"Hints", {120, 3480, 1920, 255}, Ctl::pgLock},
    {Ctl::txtHint, kind::TextBox, L"No hint!", {2160, 3450, 4440, 315}, Ctl::pgLock},
    {Ctl::lblBar1, kind::Label, L"Encrypt", {120, 3900, 1920, 255}, Ctl::pgLock},
    {Ctl::Bar1, kind::ProgressBar, L"", {2160, 3870, 4440, 315}, Ctl::pgLock},
    {Ctl::cmdStop, kind::Button, L"Stop", {120, 4410, 1440, 450}, Ctl::pgLock},
    {Ctl::cmdLock, kind::Button, L"Lock", {2580, 4350, 1920, 540}, Ctl::pgLock},
    {Ctl::cmdExit, kind::Button, L"Exit", {5160, 4410, 1440, 450}, Ctl::pgLock},
    {Ctl::cmdOpenLocked, kind::Button, L"Open locked file", {4680, 2730, 1920, 375}, Ctl::pgLock},

    {Ctl::pgOption, kind::Frame, L"", kPage, kForm, suite::Anchor::None, 0, false},
    {Ctl::fm1, kind::Frame, L"Encrypt option", {120, 180, 6480, 1530}, Ctl::pgOption},
    {Ctl::optNo,
     kind::OptionButton,
     L"Don't encrypt file (Fast)",
     {240, 330, 5000, 285},
     Ctl::fm1,
     suite::Anchor::None,
     WS_GROUP},
    {Ctl::optYes, kind::OptionButton, L"Encrypt file (Security)", {240, 720, 5000, 285}, Ctl::fm1},
    {Ctl::optStrong, kind::OptionButton, L"Strong encryption (AES-256)", {240, 1110, 5000, 285}, Ctl::fm1},
    {Ctl::fm2, kind::Frame, L"With Locked File", {120, 1890, 6480, 1500}, Ctl::pgOption},
    {Ctl::opt1,
     kind::OptionButton,
     L"Delete original file after lock",
     {240, 330, 5000, 285},
     Ctl::fm2,
     suite::Anchor::None,
     WS_GROUP},
    {Ctl::opt2, kind::OptionButton, L"Keep original file.", {240, 720, 5000, 285}, Ctl::fm2},
    {Ctl::opt3, kind::OptionButton, L"Ask user", {240, 1110, 5000, 285}, Ctl::fm2},

    {Ctl::pgAbout, kind::Frame, L"", kPage, kForm, suite::Anchor::None, 0, false},
    {Ctl::lblProduct, kind::CentredLabel, L"Sealdex", {120, 180, 6480, 660}, Ctl::pgAbout},
    {Ctl::lblTagline, kind::CentredLabel, L"Any file can be locked", {120, 900, 6480, 255}, Ctl::pgAbout},
    {Ctl::ll1, kind::Label, L"Author", {120, 1440, 2160, 255}, Ctl::pgAbout},
    {Ctl::lblAuthor, kind::Label, L"Solvane", {2400, 1440, 4200, 255}, Ctl::pgAbout},
    {Ctl::lblWebsiteCaption, kind::Label, L"Website:", {120, 1770, 2160, 255}, Ctl::pgAbout},
    {Ctl::lblWebsite, kind::Label, kHomePage, {2400, 1770, 4200, 255}, Ctl::pgAbout},
    {Ctl::ll2, kind::Label, L"Based on idea of:", {120, 2190, 6480, 255}, Ctl::pgAbout},
    {Ctl::lblIdea, kind::Label, L"Solvane Labs", {480, 2460, 6120, 255}, Ctl::pgAbout},
    {Ctl::ll3, kind::Label, L"Great Thank To:", {120, 2880, 6480, 255}, Ctl::pgAbout},
    {Ctl::lblThanks,
     kind::Label,
     L"Everyone who tried the early versions",
     {480, 3150, 6120, 255},
     Ctl::pgAbout},
    {Ctl::cmdGotoHomePages, kind::Button, L"Home page", {120, 4350, 1920, 450}, Ctl::pgAbout},
    {Ctl::Label2,
     kind::CentredLabel,
     L"?",
     {6240, 4410, 360, 330},
     Ctl::pgAbout,
     suite::Anchor::None,
     SS_NOTIFY},
};

// Names and pages share one index, the tab's position: entry 1 is "Option" here and pgOption in
// kPages. A new page needs an entry at the same place in both arrays and a higher limit in the
// loops of CreateControls and ShowPage.
const wchar_t* const kPageNames[] = {L"Lock File", L"Option", L"About"};
const Ctl kPages[] = {Ctl::pgLock, Ctl::pgOption, Ctl::pgAbout};

// The window's own fonts: Tahoma in whole points, drawn as the system does.
constexpr suite::FontStyle kPlain{false, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE};
constexpr suite::FontStyle kUnderlined{true, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE};

}  // namespace

frmMain::frmMain() : controls_(kControls) {}

bool frmMain::CreateControls() {
    // Comes first because the tabs and fonts below are sent to controls that exist only once the
    // table has been created.
    if (!controls_.Create(*this)) return false;
    // The pages cover the tab strip's display area, so it goes beneath them.
    SetWindowPos(control(Ctl::tabPages), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int i = 0; i < 3; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // pszText is not const because the same structure also serves to read a tab's text back.
        // Inserting an item only reads it, so the literal is not written to.
        item.pszText = const_cast<wchar_t*>(kPageNames[i]);
        SendMessageW(control(Ctl::tabPages), TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // The fonts live in members because WM_SETFONT gives a control the handle and not a copy, so
    // each font has to outlast its use by the control. DrawBanner also draws with productFont_.
    lockFont_ = suite::MakeFont(L"Tahoma", 1200, FW_BOLD, dpi(), kPlain);
    productFont_ = suite::MakeFont(L"Tahoma", 2400, FW_BOLD, dpi(), kPlain);
    linkFont_ = suite::MakeFont(L"Tahoma", 1000, FW_BOLD, dpi(), kUnderlined);
    SendMessageW(control(Ctl::cmdLock), WM_SETFONT, reinterpret_cast<WPARAM>(lockFont_.get()), FALSE);
    SendMessageW(control(Ctl::lblProduct), WM_SETFONT, reinterpret_cast<WPARAM>(productFont_.get()), FALSE);
    SendMessageW(control(Ctl::Label2), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_.get()), FALSE);
    return true;
}

// Hiding a page's frame hides the controls inside it, so one call for each page is enough. For
// page 1, pgOption is shown while pgLock and pgAbout are hidden.
void frmMain::ShowPage(int page) {
    for (int i = 0; i < 3; ++i) ShowWindow(control(kPages[i]), i == page ? SW_SHOW : SW_HIDE);
    // Keeps the strip in step when the page was not chosen by a click on a tab. Setting the
    // selection by message sends no TCN_SELCHANGE, so OnNotify is not entered again.
    TabCtrl_SetCurSel(control(Ctl::tabPages), page);
}

LRESULT frmMain::OnNotify(NMHDR& header) {
    // TCN_SELCHANGE arrives after the strip has changed its selection, so the index read back is
    // already the new tab's.
    if (header.hwndFrom == control(Ctl::tabPages) && header.code == TCN_SELCHANGE)
        ShowPage(TabCtrl_GetCurSel(control(Ctl::tabPages)));
    return 0;
}

void frmMain::DrawBanner(const DRAWITEMSTRUCT& item) const {
    const suite::GdiObject band(CreateSolidBrush(RGB(0, 70, 140)));
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(band.get()));
    RECT text = item.rcItem;
    text.left += Px(240);
    // Without this, DrawTextW would fill the ground behind the letters with the DC's background
    // colour, over the band.
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, RGB(255, 255, 255));
    const suite::SelectedObject font(item.hDC, productFont_.get());
    DrawTextW(item.hDC, L"Solvane Sealdex", -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void frmMain::DrawIcon(const DRAWITEMSTRUCT& item) const {
    // Painted before the test for a bitmap, so that the box is plain white while there is no icon.
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (!iconBitmap_) return;
    const suite::MemoryDC source = suite::MakeMemoryDC(item.hDC);
    const suite::SelectedObject bitmap(source.get(), iconBitmap_.get());
    // Copies pixel for pixel from the top left corner, without scaling. The size comes from icon_
    // and the pixels from iconBitmap_, so the two have to change together. The box is 600 twips,
    // 40 pixels at 96 dpi, so a 32 by 32 icon leaves 8 white pixels at the right and below.
    BitBlt(item.hDC, 0, 0, static_cast<int>(icon_.width), static_cast<int>(icon_.height), source.get(), 0, 0,
           SRCCOPY);
}

bool frmMain::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem == control(Ctl::picBanner)) {
        DrawBanner(item);
        return true;
    }
    if (item.hwndItem == control(Ctl::picIcon)) {
        DrawIcon(item);
        return true;
    }
    return false;
}

HBRUSH frmMain::OnControlColor(UINT message, HDC dc, HWND control) {
    // The base class runs first, as it may set colours of its own on the DC; the two text colours
    // below then override them. The parameter hides the member function of the same name, hence
    // this->control.
    HBRUSH brush = Window::OnControlColor(message, dc, control);
    if (control == this->control(Ctl::lblProduct)) SetTextColor(dc, RGB(0, 0, 255));
    if (control == this->control(Ctl::Label2)) SetTextColor(dc, RGB(255, 0, 0));
    return brush;
}

}  // namespace sealdex
