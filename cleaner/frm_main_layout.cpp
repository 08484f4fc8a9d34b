// frmMain's controls: one table of names, kinds, texts and twips positions,
// used to create them and as the starting point of the layout rule; the
// frames that hold the result area; and the drawing of the banner and the
// two buttons that carry a back colour.
#include "cleaner/frm_main.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

#include "common/ui.h"

namespace purgex {

namespace {

constexpr Ctl kForm = Ctl::Count;  // parent: the window itself
constexpr int kFirstControlId = 1000;
constexpr wchar_t kFrameClass[] = L"PurgexFrame";

enum class Kind {
    Banner,
    Label,
    CentredLabel,
    SampleList,
    ResultList,
    Button,
    ColouredButton,
    Frame,
    Progress,
    StatusBar,
    HiddenList
};

struct ControlSpec {
    Ctl id;
    Kind kind;
    const wchar_t* text;
    int left, top, width, height;  // twips, inside the parent, before the first layout
    Ctl parent;
    bool visible;
};

// In creation order, which is also the tab order. The overlays come after
// the lists they cover and are raised above them.
const ControlSpec kControls[] = {
    {Ctl::lbl1, Kind::Banner, L"", 1200, 0, 7560, 900, kForm, true},
    {Ctl::Label1, Kind::Label, L"Hay chon mau virus cua ban.", 120, 720, 6975, 255, kForm, true},
    {Ctl::lstFile, Kind::SampleList, L"", 120, 960, 7095, 1575, kForm, true},
    {Ctl::cmdAdd, Kind::Button, L"Them vao mau virus", 7320, 960, 1695, 375, kForm, true},
    {Ctl::cmdDel, Kind::Button, L"Xoa mau virus", 7320, 1440, 1695, 375, kForm, true},
    {Ctl::cmdOption, Kind::ColouredButton, L"Diet Virus", 7320, 1920, 1695, 1215, kForm, true},
    {Ctl::cmdStart, Kind::ColouredButton, L"Bat dau quet voi cac mau virus", 3240, 2640, 3015, 495, kForm,
     true},
    {Ctl::fm, Kind::Frame, L"Ket qua quet", 120, 3240, 8895, 3495, kForm, true},
    {Ctl::lblREG, Kind::Label, L"Tim trong Registry", 120, 360, 2775, 255, Ctl::fm, true},
    {Ctl::lblPro, Kind::Label, L"Tim trong bo nho", 3000, 360, 2775, 255, Ctl::fm, true},
    {Ctl::lblFile, Kind::Label, L"Tim trong o cung", 5880, 360, 2055, 255, Ctl::fm, true},
    {Ctl::LVREG, Kind::ResultList, L"", 120, 600, 2775, 2775, Ctl::fm, true},
    {Ctl::LVPRO, Kind::ResultList, L"", 3000, 600, 2775, 2775, Ctl::fm, true},
    {Ctl::LVFILE, Kind::ResultList, L"", 5880, 600, 2055, 2775, Ctl::fm, true},
    {Ctl::fmREG, Kind::Frame, L"", 120, 600, 2775, 2775, Ctl::fm, true},
    {Ctl::pREG, Kind::Progress, L"", 120, 1260, 2535, 255, Ctl::fmREG, true},
    {Ctl::lblx1, Kind::CentredLabel, L"San sang!", 120, 945, 2535, 255, Ctl::fmREG, true},
    {Ctl::fmPRO, Kind::Frame, L"", 3000, 600, 2775, 2775, Ctl::fm, true},
    {Ctl::pPRO, Kind::Progress, L"", 120, 1260, 2535, 255, Ctl::fmPRO, true},
    {Ctl::lblx2, Kind::CentredLabel, L"San sang!", 120, 945, 2535, 255, Ctl::fmPRO, true},
    {Ctl::cmdStop, Kind::Button, L"Dung lai", 6680, 1400, 1095, 375, Ctl::fm, false},
    {Ctl::Bar1, Kind::StatusBar, L"", 0, 0, 0, 0, kForm, true},
    {Ctl::Drive1, Kind::HiddenList, L"", 0, 0, 0, 0, kForm, false},
    {Ctl::lstEXT, Kind::HiddenList, L"", 0, 0, 0, 0, kForm, false},
};
static_assert(std::size(kControls) == kControlCount, "every control has a row");

struct ColumnSpec {
    Ctl list;
    const wchar_t* title;
    int width;  // twips
};
const ColumnSpec kColumns[] = {
    {Ctl::lstFile, L"Tap tin", 4000},  {Ctl::lstFile, L"Ma nhan dang", 4000},
    {Ctl::LVREG, L"Ten khoa", 1440},   {Ctl::LVREG, L"Gia tri", 1440},
    {Ctl::LVREG, L"Duong dan", 1440},  {Ctl::LVPRO, L"Tien trinh", 1440},
    {Ctl::LVPRO, L"Duong dan", 1440},  {Ctl::LVPRO, L"Chi so", 1440},
    {Ctl::LVFILE, L"File Path", 3000},
};

constexpr int kStatusPanel1Width = 1440;
const wchar_t* const kStatusPanels[] = {L"Trang thai", L"San sang"};
constexpr int kMinWidth = 8200, kMinHeight = 7400;

size_t Index(Ctl id) {
    return static_cast<size_t>(id);
}

// A frame of the result area: an etched border with an optional caption. A
// window of its own rather than a group box, so that it can hold children;
// it hands their notifications on to the main window.
void PaintFrame(HWND frame) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(frame, &ps);
    RECT client;
    GetClientRect(frame, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(frame, GWLP_USERDATA));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const std::wstring caption = suite::WindowText(frame);
    RECT border = client;
    if (!caption.empty()) {
        SIZE size{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        border.top += size.cy / 2;
        DrawEdge(dc, &border, EDGE_ETCHED, BF_RECT);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        const std::wstring padded = L" " + caption + L" ";
        TextOutW(dc, 6, 0, padded.c_str(), static_cast<int>(padded.size()));
    } else {
        DrawEdge(dc, &border, EDGE_ETCHED, BF_RECT);
    }
    if (oldFont) SelectObject(dc, oldFont);
    EndPaint(frame, &ps);
}

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
            return SendMessageW(GetAncestor(frame, GA_ROOT), message, wParam, lParam);
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_SETFONT:
            SetWindowLongPtrW(frame, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
            if (lParam) InvalidateRect(frame, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return GetWindowLongPtrW(frame, GWLP_USERDATA);
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole frame
        case WM_PAINT:
            PaintFrame(frame);
            return 0;
        default:
            return DefWindowProcW(frame, message, wParam, lParam);
    }
}

void RegisterFrameClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFrameClass;
    RegisterClassExW(&wc);  // fails harmlessly when a second window registers it again
}

struct WindowKind {
    const wchar_t* className;
    DWORD style;
};

WindowKind KindOf(Kind kind) {
    constexpr DWORD kListStyle = WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
    switch (kind) {
        case Kind::Banner:
            return {L"STATIC", SS_OWNERDRAW};
        case Kind::Label:
            return {L"STATIC", SS_LEFT | SS_NOPREFIX};
        case Kind::CentredLabel:
            return {L"STATIC", SS_CENTER | SS_NOPREFIX};
        case Kind::SampleList:
            return {WC_LISTVIEWW, kListStyle};
        case Kind::ResultList:
            return {WC_LISTVIEWW, kListStyle};
        case Kind::Button:
            return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE};
        case Kind::ColouredButton:
            return {L"BUTTON", WS_TABSTOP | BS_OWNERDRAW};
        case Kind::Frame:
            return {kFrameClass, WS_CLIPCHILDREN};
        case Kind::Progress:
            return {PROGRESS_CLASSW, PBS_SMOOTH};
        case Kind::StatusBar:
            return {STATUSCLASSNAMEW, SBARS_SIZEGRIP};
        case Kind::HiddenList:
            return {L"LISTBOX", LBS_NOINTEGRALHEIGHT};
    }
    return {L"STATIC", 0};
}

void AddColumns(HWND list, Ctl id, int dpi) {
    int column = 0;
    for (const auto& def : kColumns) {
        if (def.list != id) continue;
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH;
        lvc.pszText = const_cast<wchar_t*>(def.title);
        lvc.cx = suite::TwipsToPixels(def.width, dpi);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column++), reinterpret_cast<LPARAM>(&lvc));
    }
}

suite::GdiObject TahomaFont(int hundredthsOfPoint, int weight, int dpi) {
    return suite::GdiObject(CreateFontW(-MulDiv(hundredthsOfPoint, dpi, 7200), 0, 0, 0, weight, FALSE, FALSE,
                                        FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                        CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
}

struct TwipsRect {
    int left, top, width, height;
};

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
    HGDIOBJ old = SelectObject(dc, titleFont);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, L"PURGEX", -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RECT line = r;
    line.top = title.bottom - 2;
    SelectObject(dc, textFont);
    SetTextColor(dc, RGB(200, 230, 255));
    DrawTextW(dc, L"Diet virus khi da co mau", -1, &line, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

// A push button in its back colour; standard buttons ignore back colours.
void DrawColouredButton(const DRAWITEMSTRUCT& item, COLORREF back) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    suite::GdiObject brush(CreateSolidBrush(back));
    FillRect(dc, &r, static_cast<HBRUSH>(brush.get()));
    DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    const auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const std::wstring text = suite::WindowText(item.hwndItem);
    RECT textRect = r;
    InflateRect(&textRect, -4, -4);
    RECT measured = textRect;
    DrawTextW(dc, text.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int textHeight = measured.bottom - measured.top;
    textRect.top += (textRect.bottom - textRect.top - textHeight) / 2;
    if (pushed) OffsetRect(&textRect, 1, 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
    if ((item.itemState & ODS_FOCUS) && !disabled) {
        RECT focus = r;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace

bool frmMain::CreateControls(HINSTANCE instance) {
    RegisterFrameClass(instance);
    font_ = TahomaFont(825, FW_NORMAL, dpi_);
    optionFont_ = TahomaFont(1425, FW_BOLD, dpi_);
    bannerFont_ = TahomaFont(1600, FW_BOLD, dpi_);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);

    for (const auto& def : kControls) {
        const WindowKind kind = KindOf(def.kind);
        HWND parent = def.parent == kForm ? window_ : control(def.parent);
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style | (def.visible ? WS_VISIBLE : 0);
        const auto id = static_cast<UINT_PTR>(kFirstControlId + static_cast<int>(Index(def.id)));
        HWND h = CreateWindowExW(0, kind.className, def.text, style, suite::TwipsToPixels(def.left, dpi_),
                                 suite::TwipsToPixels(def.top, dpi_), suite::TwipsToPixels(def.width, dpi_),
                                 suite::TwipsToPixels(def.height, dpi_), parent, reinterpret_cast<HMENU>(id),
                                 instance, nullptr);
        if (!h) return false;
        controls_[Index(def.id)] = h;
        HGDIOBJ font = def.id == Ctl::cmdOption ? optionFont_.get() : font_.get();
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

        if (def.kind == Kind::SampleList || def.kind == Kind::ResultList) {
            DWORD extended = LVS_EX_FULLROWSELECT;
            // The scans set every row of a result list checked.
            if (def.kind == Kind::ResultList) extended |= LVS_EX_CHECKBOXES;
            ListView_SetExtendedListViewStyle(h, extended);
            AddColumns(h, def.id, dpi_);
        } else if (def.kind == Kind::Progress) {
            SendMessageW(h, PBM_SETRANGE32, 0, 100);
        }
    }
    // Overlays above the lists they cover; the prompt above the banner.
    for (Ctl overlay : {Ctl::fmREG, Ctl::fmPRO})
        SetWindowPos(control(overlay), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(control(Ctl::lbl1), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    HWND bar = control(Ctl::Bar1);
    int parts[] = {suite::TwipsToPixels(kStatusPanel1Width, dpi_), -1};
    SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    for (WPARAM panel = 0; panel < 2; ++panel)
        SendMessageW(bar, SB_SETTEXTW, panel, reinterpret_cast<LPARAM>(kStatusPanels[panel]));
    return true;
}

// The layout rule, in twips of the window's outer size. Every position
// starts from the table, so the rule gives the same result for a size
// however the window got there.
void frmMain::Layout() {
    if (!window_ || !control(Ctl::Bar1) || inLayout_) return;
    inLayout_ = true;
    auto px = [this](int twips) { return suite::TwipsToPixels(twips, dpi_); };
    auto tw = [this](int pixels) { return suite::PixelsToTwips(pixels, dpi_); };

    RECT outer;
    GetWindowRect(window_, &outer);
    int W = tw(outer.right - outer.left);
    int H = tw(outer.bottom - outer.top);
    if (H < kMinHeight || W < kMinWidth) {
        // The minimum track size stops a drag; this catches any other way in.
        H = std::max(H, kMinHeight);
        W = std::max(W, kMinWidth);
        SetWindowPos(window_, nullptr, 0, 0, px(W), px(H), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(control(Ctl::Bar1), WM_SIZE, 0, 0);
    RECT barRect;
    GetWindowRect(control(Ctl::Bar1), &barRect);
    const int barHeight = tw(barRect.bottom - barRect.top);

    std::array<TwipsRect, kControlCount> r;
    for (const auto& def : kControls) r[Index(def.id)] = {def.left, def.top, def.width, def.height};
    auto at = [&r](Ctl id) -> TwipsRect& { return r[Index(id)]; };

    at(Ctl::lbl1).left = W / 2 - at(Ctl::lbl1).width / 2;
    at(Ctl::fm).width = W - 360;
    at(Ctl::lstFile).width = W - at(Ctl::cmdAdd).width - 480;
    for (Ctl button : {Ctl::cmdAdd, Ctl::cmdDel, Ctl::cmdOption})
        at(button).left = W - at(button).width - 240;
    at(Ctl::cmdStart).left = W / 2 - at(Ctl::cmdStart).width / 2;
    at(Ctl::fm).height = H - at(Ctl::fm).top - 700 - barHeight;

    const Ctl lists[] = {Ctl::LVREG, Ctl::LVPRO, Ctl::LVFILE};
    const Ctl captions[] = {Ctl::lblREG, Ctl::lblPro, Ctl::lblFile};
    const int listWidth = at(Ctl::fm).width / 3 - 240;
    for (size_t i = 0; i < 3; ++i) {
        TwipsRect& list = at(lists[i]);
        list.width = listWidth;
        if (i > 0) list.left = at(lists[i - 1]).left + at(lists[i - 1]).width + 120;
        list.height = at(Ctl::fm).height - list.top - 120;
        at(captions[i]).left = list.left;
        at(captions[i]).width = listWidth;
    }

    struct Overlay {
        Ctl frame, covers, bar, label;
    };
    for (const Overlay& o : {Overlay{Ctl::fmREG, Ctl::LVREG, Ctl::pREG, Ctl::lblx1},
                             Overlay{Ctl::fmPRO, Ctl::LVPRO, Ctl::pPRO, Ctl::lblx2}}) {
        TwipsRect& frame = at(o.frame);
        frame = at(o.covers);
        TwipsRect& bar = at(o.bar);
        bar.width = frame.width - 240;
        bar.top = frame.height / 2 - bar.height / 2;
        TwipsRect& label = at(o.label);
        label.top = bar.top - label.height - 60;
        label.width = bar.width;
    }
    at(Ctl::cmdStop).top = at(Ctl::LVFILE).top + 800;
    at(Ctl::cmdStop).left = at(Ctl::LVFILE).left + 800;

    for (const auto& def : kControls) {
        if (def.kind == Kind::StatusBar || def.kind == Kind::HiddenList) continue;
        const TwipsRect& t = r[Index(def.id)];
        SetWindowPos(control(def.id), nullptr, px(t.left), px(t.top), px(t.width), px(t.height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int parts[] = {px(kStatusPanel1Width), px(W)};
    SendMessageW(control(Ctl::Bar1), SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    inLayout_ = false;
}

void frmMain::OnMinMaxInfo(MINMAXINFO& info) const {
    info.ptMinTrackSize.x = suite::TwipsToPixels(kMinWidth, dpi_);
    info.ptMinTrackSize.y = suite::TwipsToPixels(kMinHeight, dpi_);
}

void frmMain::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem == control(Ctl::lbl1)) {
        DrawBanner(item, static_cast<HFONT>(bannerFont_.get()), static_cast<HFONT>(font_.get()));
    } else if (item.hwndItem == control(Ctl::cmdStart) || item.hwndItem == control(Ctl::cmdOption)) {
        DrawColouredButton(
            item, BackColor(item.hwndItem == control(Ctl::cmdStart) ? Ctl::cmdStart : Ctl::cmdOption));
    }
}

Ctl frmMain::ControlOfId(int id) {
    const int index = id - kFirstControlId;
    return index >= 0 && index < static_cast<int>(kControlCount) ? static_cast<Ctl>(index) : Ctl::Count;
}

}  // namespace purgex
