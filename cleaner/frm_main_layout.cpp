// frmMain's controls: the table of names, kinds, texts and twips positions,
// used to create them and as the starting point of the layout rule; the
// columns and panels; and the drawing of the banner.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "cleaner/frm_main.h"
#include "common/controls.h"
#include "common/handles.h"
#include "common/scope.h"
#include "common/ui.h"

namespace purgex {

namespace {

namespace kind = suite::kind;
constexpr Ctl kForm = Ctl::Count;  // parent: the window itself

// In creation order, which is also the tab order. The overlays come after
// the lists they cover and are raised above them. The layout rule places
// every control, so none has an anchor.
const suite::ControlDef<Ctl> kControls[] = {
    {Ctl::lbl1, kind::Picture, L"", {1200, 0, 7560, 900}},
    {Ctl::Label1, kind::Label, L"Hay chon mau virus cua ban.", {120, 720, 6975, 255}},
    // Virtual: the rows are the window's sample records (SampleRows).
    {Ctl::lstFile, kind::ListView, L"", {120, 960, 7095, 1575}, kForm, suite::Anchor::None, LVS_OWNERDATA},
    {Ctl::cmdAdd, kind::Button, L"Them vao mau virus", {7320, 960, 1695, 375}},
    {Ctl::cmdDel, kind::Button, L"Xoa mau virus", {7320, 1440, 1695, 375}},
    {Ctl::cmdOption, kind::ColourButton, L"Diet Virus", {7320, 1920, 1695, 1215}},
    {Ctl::cmdStart, kind::ColourButton, L"Bat dau quet voi cac mau virus", {3240, 2640, 3015, 495}},
    {Ctl::cmdLoadList, kind::Button, L"Nap danh sach", {120, 2640, 1440, 375}},
    {Ctl::cmdSaveList, kind::Button, L"Luu danh sach", {1620, 2640, 1440, 375}},
    {Ctl::cmdQuarantine, kind::Button, L"Cach ly", {6360, 2640, 855, 375}},
    {Ctl::fm, kind::Frame, L"Ket qua quet", {120, 3240, 8895, 3495}},
    {Ctl::chkAnyName, kind::CheckBox, L"Tim ca ban sao doi ten", {6480, 120, 2295, 225}, Ctl::fm},
    {Ctl::lblREG, kind::Label, L"Tim trong Registry", {120, 360, 2775, 255}, Ctl::fm},
    {Ctl::lblPro, kind::Label, L"Tim trong bo nho", {3000, 360, 2775, 255}, Ctl::fm},
    {Ctl::lblFile, kind::Label, L"Tim trong o cung", {5880, 360, 2055, 255}, Ctl::fm},
    {Ctl::LVREG, kind::ListView, L"", {120, 600, 2775, 2775}, Ctl::fm},
    {Ctl::LVPRO, kind::ListView, L"", {3000, 600, 2775, 2775}, Ctl::fm},
    {Ctl::LVFILE, kind::ListView, L"", {5880, 600, 2055, 2775}, Ctl::fm},
    {Ctl::fmREG, kind::Frame, L"", {120, 600, 2775, 2775}, Ctl::fm},
    {Ctl::pREG, kind::ProgressBar, L"", {120, 1260, 2535, 255}, Ctl::fmREG},
    {Ctl::lblx1, kind::CentredLabel, L"San sang!", {120, 945, 2535, 255}, Ctl::fmREG},
    {Ctl::fmPRO, kind::Frame, L"", {3000, 600, 2775, 2775}, Ctl::fm},
    {Ctl::pPRO, kind::ProgressBar, L"", {120, 1260, 2535, 255}, Ctl::fmPRO},
    {Ctl::lblx2, kind::CentredLabel, L"San sang!", {120, 945, 2535, 255}, Ctl::fmPRO},
    {Ctl::cmdStop,
     kind::Button,
     L"Dung lai",
     {6680, 1400, 1095, 375},
     Ctl::fm,
     suite::Anchor::None,
     0,
     false},
    {Ctl::Bar1, kind::StatusBar, L"", {0, 0, 0, 0}, kForm, suite::Anchor::None, SBARS_SIZEGRIP},
    {Ctl::Drive1, kind::ListBox, L"", {0, 0, 0, 0}, kForm, suite::Anchor::None, 0, false},
    {Ctl::lstEXT, kind::ListBox, L"", {0, 0, 0, 0}, kForm, suite::Anchor::None, 0, false},
};

const suite::ListView::Column kSampleColumns[] = {{L"Tap tin", 4000}, {L"Ma nhan dang", 4000}};
const suite::ListView::Column kRegistryColumns[] = {
    {L"Ten khoa", 1440}, {L"Gia tri", 1440}, {L"Duong dan", 1440}};
const suite::ListView::Column kProcessColumns[] = {
    {L"Tien trinh", 1440}, {L"Duong dan", 1440}, {L"Chi so", 1440}};
const suite::ListView::Column kFileColumns[] = {{L"File Path", 3000}};

constexpr int kStatusPanel1Width = 1440;
const wchar_t* const kStatusPanels[] = {L"Trang thai", L"San sang"};
constexpr int kMinWidth = 8200, kMinHeight = 7400;  // outer, twips

// The banner's picture fills its upper part; the prompt below overlaps the
// rest, which keeps the window's face colour.
void DrawBanner(const DRAWITEMSTRUCT& item, HFONT titleFont, HFONT textFont) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    r.bottom = r.top + (r.bottom - r.top) * 4 / 5;
    // A horizontal blend from deep blue to teal, in bands.
    const int width = r.right - r.left;
    constexpr int kBands = 64;
    for (int band = 0; band < kBands; ++band) {
        RECT part{r.left + width * band / kBands, r.top, r.left + width * (band + 1) / kBands, r.bottom};
        const int t = band * 255 / (kBands - 1);
        suite::GdiObject brush(CreateSolidBrush(RGB(10, 40 + t / 3, 110 + t / 3)));
        FillRect(dc, &part, static_cast<HBRUSH>(brush.get()));
    }
    SetBkMode(dc, TRANSPARENT);
    RECT title = r;
    title.bottom = r.top + (r.bottom - r.top) * 2 / 3;
    {
        suite::SelectedObject font(dc, titleFont);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, L"PURGEX", -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT line = r;
    line.top = title.bottom - 2;
    suite::SelectedObject font(dc, textFont);
    SetTextColor(dc, RGB(200, 230, 255));
    DrawTextW(dc, L"Diet virus khi da co mau", -1, &line, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// The buttons added beside the row of cmdStart keep to the gaps its rule
// leaves: the list buttons left of it, the quarantine button between it and
// cmdOption. Where the window is narrow they narrow rather than cover a
// control whose place the layout rule fixes.
void PlaceBesideStart(suite::ControlTable<Ctl>::Arrangement& r) {
    constexpr int kGap = 60;
    const suite::TwipsRect& start = r[Ctl::cmdStart];
    suite::TwipsRect& load = r[Ctl::cmdLoadList];
    suite::TwipsRect& save = r[Ctl::cmdSaveList];
    const int listWidth = std::min(1440, (start.left - kGap - load.left - kGap) / 2);
    load.width = save.width = std::max(0, listWidth);
    save.left = load.left + load.width + kGap;

    suite::TwipsRect& quarantine = r[Ctl::cmdQuarantine];
    quarantine.left = start.left + start.width + kGap;
    quarantine.width = std::max(0, std::min(855, r[Ctl::cmdOption].left - kGap - quarantine.left));
}

}  // namespace

frmMain::frmMain() : controls_(kControls) {}

void frmMain::SetUpControls() {
    optionFont_ = suite::MakeFont(L"Tahoma", 1425, FW_BOLD, dpi());
    bannerFont_ = suite::MakeFont(L"Tahoma", 1600, FW_BOLD, dpi());
    SendMessageW(control(Ctl::cmdOption), WM_SETFONT, reinterpret_cast<WPARAM>(optionFont_.get()), FALSE);
    suite::ColourButton(control(Ctl::cmdStart)).SetBackColor(GetSysColor(COLOR_INFOBK));

    lstFile().AddColumns(kSampleColumns, dpi());
    LVREG().AddColumns(kRegistryColumns, dpi());
    LVPRO().AddColumns(kProcessColumns, dpi());
    LVFILE().AddColumns(kFileColumns, dpi());
    // The scans set every row of a result list checked.
    for (suite::ListView results : {LVREG(), LVPRO(), LVFILE()}) results.ShowCheckBoxes(true);

    // Overlays above the lists they cover; the prompt above the banner.
    for (Ctl overlay : {Ctl::fmREG, Ctl::fmPRO})
        SetWindowPos(control(overlay), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(control(Ctl::lbl1), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    suite::StatusBar bar(control(Ctl::Bar1));
    bar.SetParts({Px(kStatusPanel1Width), -1});
    for (int panel = 0; panel < 2; ++panel) bar.SetText(panel, kStatusPanels[panel]);
}

void frmMain::OnSize(int, int) {
    Layout();
}

// The layout rule, in twips of the window's outer size. Every position
// starts from the table, so the rule gives the same result for a size
// however the window got there.
void frmMain::Layout() {
    if (!control(Ctl::Bar1) || inLayout_) return;
    // Held on every way out: a layout cut short must not stop all later ones.
    const suite::ScopedFlag inLayout(inLayout_);
    RECT outer;
    GetWindowRect(handle(), &outer);
    int W = Twips(outer.right - outer.left);
    int H = Twips(outer.bottom - outer.top);
    if (H < kMinHeight || W < kMinWidth) {
        // The minimum track size stops a drag; this catches any other way in.
        H = std::max(H, kMinHeight);
        W = std::max(W, kMinWidth);
        SetWindowPos(handle(), nullptr, 0, 0, Px(W), Px(H), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    auto r = controls_.Arrange(*this);
    RECT barRect;
    GetWindowRect(control(Ctl::Bar1), &barRect);
    const int barHeight = Twips(barRect.bottom - barRect.top);

    r[Ctl::lbl1].left = W / 2 - r[Ctl::lbl1].width / 2;
    r[Ctl::fm].width = W - 360;
    r[Ctl::lstFile].width = W - r[Ctl::cmdAdd].width - 480;
    for (Ctl button : {Ctl::cmdAdd, Ctl::cmdDel, Ctl::cmdOption}) r[button].left = W - r[button].width - 240;
    r[Ctl::cmdStart].left = W / 2 - r[Ctl::cmdStart].width / 2;
    PlaceBesideStart(r);
    r[Ctl::fm].height = H - r[Ctl::fm].top - 700 - barHeight;

    const Ctl lists[] = {Ctl::LVREG, Ctl::LVPRO, Ctl::LVFILE};
    const Ctl captions[] = {Ctl::lblREG, Ctl::lblPro, Ctl::lblFile};
    const int listWidth = r[Ctl::fm].width / 3 - 240;
    for (size_t i = 0; i < 3; ++i) {
        suite::TwipsRect& list = r[lists[i]];
        list.width = listWidth;
        if (i > 0) list.left = r[lists[i - 1]].left + r[lists[i - 1]].width + 120;
        list.height = r[Ctl::fm].height - list.top - 120;
        r[captions[i]].left = list.left;
        r[captions[i]].width = listWidth;
    }

    struct Overlay {
        Ctl frame, covers, bar, label;
    };
    for (const Overlay& o : {Overlay{Ctl::fmREG, Ctl::LVREG, Ctl::pREG, Ctl::lblx1},
                             Overlay{Ctl::fmPRO, Ctl::LVPRO, Ctl::pPRO, Ctl::lblx2}}) {
        suite::TwipsRect& frame = r[o.frame];
        frame = r[o.covers];
        suite::TwipsRect& bar = r[o.bar];
        bar.width = frame.width - 240;
        bar.top = frame.height / 2 - bar.height / 2;
        suite::TwipsRect& label = r[o.label];
        label.top = bar.top - label.height - 60;
        label.width = bar.width;
    }
    // Right of fm's caption, above the column captions, which start lower.
    r[Ctl::chkAnyName].left = r[Ctl::fm].width - r[Ctl::chkAnyName].width - 120;
    r[Ctl::cmdStop].top = r[Ctl::LVFILE].top + 800;
    r[Ctl::cmdStop].left = r[Ctl::LVFILE].left + 800;
    r.Place();
    suite::StatusBar(control(Ctl::Bar1)).SetParts({Px(kStatusPanel1Width), Px(W)});
}

void frmMain::OnMinMaxInfo(MINMAXINFO& info) {
    info.ptMinTrackSize.x = Px(kMinWidth);
    info.ptMinTrackSize.y = Px(kMinHeight);
}

bool frmMain::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != control(Ctl::lbl1)) return false;
    DrawBanner(item, static_cast<HFONT>(bannerFont_.get()), font());
    return true;
}

}  // namespace purgex
