// frmKill's controls: the table of names, kinds, texts and twips positions,
// and the drawing of the about button.
#include <windows.h>

#include "cleaner/removal/frm_kill.h"
#include "common/controls.h"
#include "common/handles.h"
#include "common/ui.h"

namespace purgex {

namespace {

namespace kind = suite::kind;

// A button that draws a picture above its caption.
constexpr suite::ControlKind kPictureButton{L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0};

// In screen order, which is also the tab order: the option boxes from top
// to bottom are 0, 1, 4, 2, 3.
const suite::ControlDef<KillCtl> kControls[] = {
    {KillCtl::Label1, kind::CentredLabel, L"Diet Virus", {0, 120, 5415, 615}},
    {KillCtl::cmdFix0, kind::CheckBox, L"Xoa tat ca cac file da danh dau", {360, 1080, 2775, 255}},
    {KillCtl::cmdFix1, kind::CheckBox, L"Sua chua loi he thong sau khi diet.", {360, 1440, 3015, 255}},
    {KillCtl::cmdFix4, kind::CheckBox, L"Sua chua loi Registry sau khi diet.", {360, 1800, 2775, 255}},
    {KillCtl::cmdFix2, kind::CheckBox, L"Phuc hoi file Hosts sau khi diet.", {360, 2160, 2655, 255}},
    {KillCtl::cmdFix3, kind::CheckBox, L"Xoa tat ca Autorun sau khi diet.", {360, 2520, 2775, 255}},
    {KillCtl::cmdAbout, kPictureButton, L"Tac gia", {4560, 1920, 735, 855}},
    {KillCtl::B1, kind::ProgressBar, L"", {120, 2880, 5175, 255}},
    {KillCtl::cmdReport, kind::Button, L"Xem bao cao", {120, 3360, 1215, 495}},
    {KillCtl::cmdKill, kind::Button, L"Diet Virus", {1440, 3360, 2415, 495}},
    {KillCtl::cmdNoKill, kind::Button, L"Quet file khac", {3960, 3360, 1335, 495}},
};

// The picture button: a raised face, the information picture, the caption
// below it.
void DrawPictureButton(const DRAWITEMSTRUCT& item, HFONT font) {
    // Everything is placed from rcItem, so the picture and caption follow the button's size at any
    // dpi.
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    // While pressed, the picture and the caption both move one pixel right and down, so that they
    // seem to sink with the face.
    const int shift = pushed ? 1 : 0;
    const int icon = GetSystemMetrics(SM_CXICON);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The picture is centred across the button and within its upper two thirds. On a button of 49
    // by 57 pixels with a 32 pixel icon it starts 8 pixels from the left and 3 from the top, as
    // (49 - 32) / 2 and (38 - 32) / 2. The system icon is shared, so it is not destroyed after
    // use.
    DrawIconEx(dc, r.left + (width - icon) / 2 + shift, r.top + (height * 2 / 3 - icon) / 2 + shift,
               LoadIconW(nullptr, IDI_INFORMATION), icon, icon, 0, nullptr, DI_NORMAL);
    RECT caption{r.left + shift, r.top + height * 2 / 3 + shift, r.right + shift, r.bottom - 2 + shift};
    suite::SelectedObject selected(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const std::wstring text = suite::WindowText(item.hwndItem);
    DrawTextW(dc, text.c_str(), -1, &caption, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = r;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace

// Both arguments are kept as references, so the results and the report window must outlive this
// window.
frmKill::frmKill(ScanResults& results, frmReport& report)
    : results_(results), report_(report), controls_(kControls) {}

// Runs once for each loaded window, so the ticks set at its end are starting values. A failure to
// create the controls ends the loading before anything below uses them.
bool frmKill::OnCreate() {
    if (!controls_.Create(*this)) return false;
    work_.SetWindow(handle());
    // WM_SETFONT does not hand the font over to the label. It is held in a member so that it lasts
    // as long as the label draws with it.
    headingFont_ = suite::MakeFont(L"Tahoma", 1800, FW_BOLD, dpi());
    SendMessageW(controls_[KillCtl::Label1], WM_SETFONT, reinterpret_cast<WPARAM>(headingFont_.get()), FALSE);
    for (int index = 0; index < 5; ++index) suite::CheckBox(FixBox(index)).SetChecked(true);
    return true;
}

// Only the about button is drawn here; false reports any other item as not drawn.
bool frmKill::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != controls_[KillCtl::cmdAbout]) return false;
    DrawPictureButton(item, font());
    return true;
}

// The index is the number in the control's name, not its place in KillCtl: 2 gives cmdFix2,
// although cmdFix4 comes before it on screen. An index outside 0 to 4 gives null.
HWND frmKill::FixBox(int index) const {
    static constexpr KillCtl kBoxes[] = {KillCtl::cmdFix0, KillCtl::cmdFix1, KillCtl::cmdFix2,
                                         KillCtl::cmdFix3, KillCtl::cmdFix4};
    return index >= 0 && index < 5 ? controls_[kBoxes[index]] : nullptr;
}

}  // namespace purgex
