// frmUnlock's control table, fonts and colours, the resize rule and the icon.
#include "stub/frm_unlock.h"

#include <commctrl.h>

#include "common/ui.h"
#include "stub/texts.h"
#include "uniui/label.h"

namespace latchkin {

namespace {

using suite::kind::Button;
using suite::kind::Frame;
using suite::kind::Picture;
using suite::kind::ProgressBar;
using suite::kind::TextBox;
using uniui::kLabelKind;
constexpr Ctl kForm = Ctl::Count;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Twips at the window's design size (6360 x 2295). Bar1 runs along the
// bottom; the frame is centred in the rest (Layout).
const suite::ControlDef<Ctl> kControls[] = {
    {Ctl::Bar1,
     ProgressBar,
     L"",
     {0, 2055, 6360, 240},
     kForm,
     suite::Anchor::Bottom | suite::Anchor::Width,
     0,
     false},
    {Ctl::fm, Frame, L"", {120, 30, 6120, 1995}},
    {Ctl::Label1, kLabelKind, L"", {1080, 180, 4860, 480}, Ctl::fm},
    {Ctl::picFileIcon, Picture, L"", {240, 300, 720, 720}, Ctl::fm},
    {Ctl::Command1, Button, texts::kChooseKey, {4020, 1140, 1920, 375}, Ctl::fm},
    {Ctl::txtPassword, TextBox, L"", {1080, 1155, 2820, 345}, Ctl::fm, suite::Anchor::None, ES_PASSWORD},
    {Ctl::cmdUnlock, Button, texts::kRun, {1080, 1560, 1215, 360}, Ctl::fm},
    {Ctl::cmdSaveFile, Button, texts::kSave, {2400, 1560, 1215, 360}, Ctl::fm},
    {Ctl::lblHints, kLabelKind, L"", {1080, 690, 4860, 420}, Ctl::fm},
};

}  // namespace

frmUnlock::frmUnlock(std::wstring lockedPath) : lockedPath_(std::move(lockedPath)), controls_(kControls) {}

bool frmUnlock::OnCreate() {
    if (!uniui::RegisterLabelClass() || !controls_.Create(*this)) return false;
    SetUpControls();
    work_.SetWindow(handle());
    work_.SetProgressBar(control(Ctl::Bar1));
    Load();
    return status_ != LoadStatus::Tampered;
}

void frmUnlock::SetUpControls() {
    boldFont_ = suite::MakeFont(L"Tahoma", 975, FW_BOLD, dpi());
    const auto bold = reinterpret_cast<WPARAM>(boldFont_.get());
    SendMessageW(control(Ctl::txtPassword), WM_SETFONT, bold, FALSE);
    // The prompt shows while the box is empty, so it is never taken for a password.
    SendMessageW(control(Ctl::txtPassword), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(texts::kPasswordPrompt));

    uniui::Label message(control(Ctl::Label1));
    message.SetFont(static_cast<HFONT>(boldFont_.get()));
    message.SetForeColor(kRed);
    message.SetBackColor(kWhite);
    message.SetCaption(texts::kLockMessage);
    uniui::Label hints(control(Ctl::lblHints));
    hints.SetBackColor(kWhite);
}

void frmUnlock::OnSize(int, int) {
    Layout();
}

// The frame stays centred in the part of the window above Bar1.
void frmUnlock::Layout() {
    auto arrangement = controls_.Arrange(*this);
    const SIZE client = ClientSize();
    const suite::TwipsRect& bar = arrangement[Ctl::Bar1];
    suite::TwipsRect& frame = arrangement[Ctl::fm];
    frame.left = (client.cx - frame.width) / 2;
    frame.top = (client.cy - bar.height - frame.height) / 2;
    arrangement.Place();
}

HBRUSH frmUnlock::OnControlColor(UINT message, HDC dc, HWND control) {
    if (control == this->control(Ctl::txtPassword)) {
        SetTextColor(dc, kBlue);
        SetBkColor(dc, kWhite);
        return BackBrush();
    }
    return Window::OnControlColor(message, dc, control);
}

bool frmUnlock::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != control(Ctl::picFileIcon)) return false;
    DrawIcon(item);
    return true;
}

// The icon the locker drew at lock time, centred. The icon lies outside the
// description check, so only a bitmap whose size and bytes agree (valid(),
// at most 256 x 256) is drawn, and from its own bytes only.
void frmUnlock::DrawIcon(const DRAWITEMSTRUCT& item) const {
    FillRect(item.hDC, &item.rcItem, BackBrush());
    const lockcore::Picture& icon = info_.icon;
    if (icon.format != lockcore::Picture::Format::Bgra32 || !icon.valid()) return;
    BITMAPINFO bits{};
    bits.bmiHeader.biSize = sizeof(bits.bmiHeader);
    bits.bmiHeader.biWidth = static_cast<LONG>(icon.width);
    bits.bmiHeader.biHeight = -static_cast<LONG>(icon.height);  // rows top to bottom
    bits.bmiHeader.biPlanes = 1;
    bits.bmiHeader.biBitCount = 32;
    bits.bmiHeader.biCompression = BI_RGB;
    const int width = MulDiv(static_cast<int>(icon.width), dpi(), 96);
    const int height = MulDiv(static_cast<int>(icon.height), dpi(), 96);
    const int left = (item.rcItem.left + item.rcItem.right - width) / 2;
    const int top = (item.rcItem.top + item.rcItem.bottom - height) / 2;
    StretchDIBits(item.hDC, left, top, width, height, 0, 0, static_cast<int>(icon.width),
                  static_cast<int>(icon.height), icon.bytes.data(), &bits, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace latchkin
