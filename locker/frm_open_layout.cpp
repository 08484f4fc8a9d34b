// frmOpen's control table, fonts and colours, and the icon.
#include "locker/frm_open.h"

#include <commctrl.h>

#include "common/ui.h"
#include "stub/texts.h"

namespace sealdex {

namespace {

using OC = OpenCtl;
namespace kind = suite::kind;
// Count names no control, so here it means the form itself. Rows spell it out only to reach the
// later fields, the style and the starting visibility, because the fields are filled in order.
constexpr OC kForm = OC::Count;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Twips at the window's design size (6600 x 3360).
const suite::ControlDef<OC> kControls[] = {
    {OC::picFileIcon, kind::Picture, L"", {240, 180, 720, 720}},
    {OC::lblNameCaption, kind::Label, open_texts::kNameLabel, {1140, 240, 1080, 255}},
    {OC::lblFileName, kind::Label, L"", {2280, 240, 4080, 255}},
    {OC::lblHintCaption, kind::Label, open_texts::kHintLabel, {1140, 555, 1080, 255}},
    {OC::lblHint, kind::Label, L"", {2280, 555, 4080, 480}},
    {OC::lblWarning, kind::Label, L"", {240, 1080, 6120, 480}, kForm, suite::Anchor::None, 0, false},
    {OC::cmdChooseKey, kind::Button, open_texts::kChooseKey, {240, 1650, 1920, 375}},
    {OC::txtPassword, kind::TextBox, L"", {2280, 1665, 4080, 345}, kForm, suite::Anchor::None, ES_PASSWORD},
    {OC::cmdChooseFolder, kind::Button, open_texts::kChooseFolder, {240, 2130, 1920, 375}},
    {OC::txtFolder, kind::TextBox, L"", {2280, 2145, 4080, 345}},
    {OC::Bar1, kind::ProgressBar, L"", {240, 2805, 3120, 300}, kForm, suite::Anchor::None, 0, false},
    {OC::cmdSave, kind::Button, open_texts::kSave, {3600, 2745, 1320, 420}},
    {OC::cmdClose, kind::Button, open_texts::kClose, {5040, 2745, 1320, 420}},
};

}  // namespace

// Only keeps its inputs: no file is read and no window is made here, so program_ is still Unread
// afterwards.
frmOpen::frmOpen(std::wstring lockedPath, Language language, std::vector<uint8_t> ownStub)
    : lockedPath_(std::move(lockedPath)),
      language_(language),
      ownStub_(std::move(ownStub)),
      controls_(kControls) {}

// The controls come first, since the steps after them need their handles. If they can't be made,
// false is returned before work_ is given a window or a bar.
bool frmOpen::OnCreate() {
    if (!controls_.Create(*this)) return false;
    SetUpControls();
    work_.SetWindow(handle());
    work_.SetProgressBar(control(OC::Bar1));
    return true;
}

// Reads info_ and program_, so both must be filled in before the window is created.
void frmOpen::SetUpControls() {
    // WM_SETFONT does not hand the font over to the control, so the member keeps it alive as long
    // as the box uses it.
    boldFont_ = suite::MakeFont(L"Tahoma", 975, FW_BOLD, dpi());
    SendMessageW(control(OC::txtPassword), WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_.get()), FALSE);
    // TRUE keeps the prompt visible in the empty box even while it has the focus.
    SendMessageW(control(OC::txtPassword), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(latchkin::texts::kPasswordPrompt));
    SetWindowTextW(control(OC::lblFileName), latchkin::ShownText(info_, info_.fileName).c_str());
    SetWindowTextW(control(OC::lblHint), latchkin::ShownText(info_, info_.hint).c_str());
    const std::wstring folder = latchkin::FolderOf(lockedPath_);
    SetWindowTextW(control(OC::txtFolder), folder.c_str());
    // Anything but Known warns, the starting value Unread included. The label is hidden in the
    // table and is shown only here.
    if (program_ != ProgramPart::Known) {
        SetWindowTextW(control(OC::lblWarning), InLanguage(kAlteredProgram, language_).text.c_str());
        ShowWindow(control(OC::lblWarning), SW_SHOW);
    }
}

// The base class goes first, so that its own colours cannot overwrite the two set after it.
// Controls are told apart by handle, not by message, because a disabled edit box sends
// WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT. The parameter hides the member function of the
// same name, hence this->.
HBRUSH frmOpen::OnControlColor(UINT message, HDC dc, HWND control) {
    HBRUSH brush = Window::OnControlColor(message, dc, control);
    if (control == this->control(OC::lblWarning)) SetTextColor(dc, kRed);
    if (control == this->control(OC::txtPassword)) SetTextColor(dc, kBlue);
    return brush;
}

bool frmOpen::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != control(OC::picFileIcon)) return false;
    DrawIcon(item);
    return true;
}

// The icon the locker drew at lock time, centred. It lies outside every
// check, so only a bitmap whose size and bytes agree is drawn, from its own
// bytes only.
void frmOpen::DrawIcon(const DRAWITEMSTRUCT& item) const {
    // Filled before the checks, so an icon that is refused leaves a plain background and not stale
    // pixels.
    FillRect(item.hDC, &item.rcItem, BackBrush());
    const lockcore::Picture& icon = info_.icon;
    if (icon.format != lockcore::Picture::Format::Bgra32 || !icon.valid()) return;
    BITMAPINFO bits{};
    bits.bmiHeader.biSize = sizeof(bits.bmiHeader);
    bits.bmiHeader.biWidth = static_cast<LONG>(icon.width);
    bits.bmiHeader.biHeight = -static_cast<LONG>(icon.height);  // rows top to bottom
    bits.bmiHeader.biPlanes = 1;
    // Rows of 32-bit pixels are always multiples of four bytes, so the bitmap needs no padding
    // between them.
    bits.bmiHeader.biBitCount = 32;
    bits.bmiHeader.biCompression = BI_RGB;
    // The stored size counts as pixels at 96 DPI: at 144 DPI, 32 pixels become 48.
    const int width = MulDiv(static_cast<int>(icon.width), dpi(), 96);
    const int height = MulDiv(static_cast<int>(icon.height), dpi(), 96);
    // With an item from 0 to 72 and a width of 48, left is (0 + 72 - 48) / 2 = 12.
    const int left = (item.rcItem.left + item.rcItem.right - width) / 2;
    const int top = (item.rcItem.top + item.rcItem.bottom - height) / 2;
    StretchDIBits(item.hDC, left, top, width, height, 0, 0, static_cast<int>(icon.width),
                  static_cast<int>(icon.height), icon.bytes.data(), &bits, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace sealdex
