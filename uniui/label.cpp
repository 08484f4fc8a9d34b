/*
 * Implements a window class that paints its own caption and reports input to its parent, with a
 * thin wrapper that drives it by messages. A LabelState is allocated when the window is created,
 * hangs on the window's user data and is freed with the window; the caption, border and enabled
 * state stay in the window itself. Property setters change one of these and invalidate the window,
 * and the next paint reads them afresh. Mouse and key messages become WM_NOTIFY calls that finish
 * before the window procedure goes on.
 */
#include "uniui/label.h"

#include <new>

#include "common/controls.h"
#include "common/handles.h"
#include "common/ui.h"
#include "common/window.h"

namespace uniui {

namespace {

// Private messages: property and value.
constexpr UINT kSetProperty = WM_USER + 1;
constexpr UINT kGetProperty = WM_USER + 2;
// Travels in wParam. A number outside these matches no case: setting it merely repaints, and
// getting it gives 0.
enum class Property : WPARAM { BackColor, ForeColor, BackStyle };

// What the label holds besides its caption (the window text) and its border
// (the window's border style).
struct LabelState {
    OleColour back = kButtonFace;
    OleColour fore = kButtonText;
    BackStyle backStyle = BackStyle::Opaque;
    // Borrowed, as freeing the state does not delete it. Null until WM_SETFONT arrives.
    HFONT font = nullptr;
};

// Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has cleared it. Windows can
// send messages before WM_NCCREATE, so callers check the result before reading through it.
LabelState* StateOf(HWND label) {
    return reinterpret_cast<LabelState*>(GetWindowLongPtrW(label, GWLP_USERDATA));
}

// A negative GetKeyState means the key is down, as of the message being handled. Shift and Ctrl
// together give 3.
int ShiftState() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// Several buttons can be held during a move, so the values add up: left and middle give 5.
int ButtonsOf(WPARAM keys) {
    return (keys & MK_LBUTTON ? 1 : 0) | (keys & MK_RBUTTON ? 2 : 0) | (keys & MK_MBUTTON ? 4 : 0);
}

// Fills the header and shift state, whatever the caller put there. SendMessageW returns after the
// parent has handled the event, so passing the address of this local copy is enough; a parent that
// needs the event later must copy it.
void Notify(HWND label, LabelNotify code, LabelEvent event = {}) {
    event.header.hwndFrom = label;
    event.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(label));
    event.header.code = code;
    event.shift = ShiftState();
    SendMessageW(GetParent(label), WM_NOTIFY, event.header.idFrom, reinterpret_cast<LPARAM>(&event));
}

void NotifyMouse(HWND label, LabelNotify code, int button, LPARAM position) {
    LabelEvent event;
    event.button = button;
    // The coordinates are signed 16-bit halves: 0xFFFB must read as -5, not 65531.
    event.x = static_cast<short>(LOWORD(position));
    event.y = static_cast<short>(HIWORD(position));
    Notify(label, code, event);
}

// Which button a mouse message is about.
int ButtonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            return 1;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            return 2;
        default:
            return 4;
    }
}

// Shared by WM_PAINT and WM_PRINTCLIENT, so screen and printed output match. The background goes
// first, and an empty caption ends the work there.
void Paint(HWND label, HDC dc) {
    const LabelState* state = StateOf(label);
    if (!state) return;
    RECT area{};
    GetClientRect(label, &area);  // inside the border, when there is one

    if (state->backStyle == BackStyle::Opaque) {
        const suite::GdiObject back(CreateSolidBrush(ResolveColour(state->back)));
        FillRect(dc, &area, static_cast<HBRUSH>(back.get()));
    } else if (HWND parent = GetParent(label)) {
        // Transparent: the colour the parent gives its labels.
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
            parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
        // The brush stays the parent's and is not deleted here, unlike the solid one above.
        // Without a brush the background is left as it was.
        if (brush) FillRect(dc, &area, brush);
    }

    const std::wstring caption = suite::WindowText(label);
    if (caption.empty()) return;

    // Selected before the text is measured, since the line height below comes from the font in the
    // device context.
    const suite::SelectedObject font(dc, state->font);
    // Set after WM_CTLCOLORSTATIC, whose handler may have changed the mode and text colour of this
    // same device context.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(label) ? ResolveColour(state->fore) : GetSysColor(COLOR_GRAYTEXT));
    // Whole lines only, as a multi-line edit control shows them.
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Guards the division. A 50-pixel area with 16-pixel lines is cut to 48, three lines; an area
    // lower than one line becomes empty.
    if (metrics.tmHeight > 0)
        area.bottom = area.top + (area.bottom - area.top) / metrics.tmHeight * metrics.tmHeight;
    // DT_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &area,
              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
}

LRESULT CALLBACK LabelProcedure(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            auto* state = new (std::nothrow) LabelState;
            // FALSE makes the window's creation fail. The non-throwing new keeps an exception from
            // crossing the window procedure.
            if (!state) return FALSE;
            SetWindowLongPtrW(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            const LRESULT made = DefWindowProcW(label, message, wParam, lParam);
            // DefWindowProcW stores the name given at creation, so the default comes after it. A
            // null name gets the default, while an empty one stays empty.
            if (!reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpszName)
                SetWindowTextW(label, kDefaultCaption);
            return made;
        }
        case WM_NCDESTROY:
            delete StateOf(label);
            // Cleared so that a later StateOf finds null instead of freed memory.
            SetWindowLongPtrW(label, GWLP_USERDATA, 0);
            break;
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
            HDC dc = BeginPaint(label, &ps);
            Paint(label, dc);
            EndPaint(label, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            Paint(label, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETTEXT: {
            // The new text must be stored before the repaint is asked for, because Paint reads the
            // caption back from the window.
            const LRESULT result = DefWindowProcW(label, message, wParam, lParam);
            InvalidateRect(label, nullptr, FALSE);
            return result;
        }
        case WM_ENABLE:
            // The enabled state decides the text colour, so the caption must be drawn again.
            InvalidateRect(label, nullptr, FALSE);
            return 0;
        case WM_SETFONT:
            if (LabelState* state = StateOf(label)) state->font = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam is the sender's request to redraw.
            if (LOWORD(lParam)) InvalidateRect(label, nullptr, FALSE);
            return 0;
        case WM_GETFONT: {
            const LabelState* state = StateOf(label);
            return reinterpret_cast<LRESULT>(state ? state->font : nullptr);
        }
        case kSetProperty:
            if (LabelState* state = StateOf(label)) {
                switch (static_cast<Property>(wParam)) {
                    case Property::BackColor:
                        state->back = static_cast<OleColour>(lParam);
                        break;
                    case Property::ForeColor:
                        state->fore = static_cast<OleColour>(lParam);
                        break;
                    case Property::BackStyle:
                        state->backStyle = static_cast<BackStyle>(lParam);
                        break;
                }
                InvalidateRect(label, nullptr, FALSE);
            }
            return 0;
        case kGetProperty:
            if (const LabelState* state = StateOf(label)) {
                switch (static_cast<Property>(wParam)) {
                    case Property::BackColor:
                        // A system colour has the high bit set and turns negative in a 32-bit
                        // LRESULT; the getter's cast to OleColour restores the same bits.
                        return state->back;
                    case Property::ForeColor:
                        return state->fore;
                    case Property::BackStyle:
                        return static_cast<LRESULT>(state->backStyle);
                }
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            NotifyMouse(label, kLabelMouseDown, ButtonOf(message), lParam);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            NotifyMouse(label, kLabelMouseUp, ButtonOf(message), lParam);
            // A left release sends two notifications, mouse up and then click.
            if (message == WM_LBUTTONUP) Notify(label, kLabelClick);
            return 0;
        // Windows sends this in place of the second press, so a double click reads: down, up,
        // click, double click, up, click.
        case WM_LBUTTONDBLCLK:
            Notify(label, kLabelDblClick);
            return 0;
        case WM_MOUSEMOVE:
            NotifyMouse(label, kLabelMouseMove, ButtonsOf(wParam), lParam);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            LabelEvent event;
            event.key = static_cast<int>(wParam);
            Notify(label, message == WM_KEYDOWN ? kLabelKeyDown : kLabelKeyUp, event);
            return 0;
        }
        case WM_CHAR: {
            LabelEvent event;
            event.key = static_cast<int>(wParam);
            Notify(label, kLabelKeyPress, event);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(label, message, wParam, lParam);
}

}  // namespace

COLORREF ResolveColour(OleColour colour) {
    // The low byte is the index: 0x8000000F asks for system colour 15. Paint resolves colours
    // afresh, so a changed system colour shows at the next paint.
    if (colour & 0x80000000u) return GetSysColor(static_cast<int>(colour & 0xFF));
    return static_cast<COLORREF>(colour & 0xFFFFFF);
}

bool RegisterLabelClass() {
    // The zeroed fields leave the class without a background brush, as Paint fills the background.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;  // painted again whenever resized
    wc.lpfnWndProc = LabelProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kLabelClass;
    return suite::RegisterClassOnce(wc);
}

std::wstring Label::Caption() const {
    return suite::WindowText(label_);
}

void Label::SetCaption(const std::wstring& caption) {
    SetWindowTextW(label_, caption.c_str());
}

OleColour Label::BackColor() const {
    return static_cast<OleColour>(
        SendMessageW(label_, kGetProperty, static_cast<WPARAM>(Property::BackColor), 0));
}

void Label::SetBackColor(OleColour colour) {
    SendMessageW(label_, kSetProperty, static_cast<WPARAM>(Property::BackColor), static_cast<LPARAM>(colour));
}

OleColour Label::ForeColor() const {
    return static_cast<OleColour>(
        SendMessageW(label_, kGetProperty, static_cast<WPARAM>(Property::ForeColor), 0));
}

void Label::SetForeColor(OleColour colour) {
    SendMessageW(label_, kSetProperty, static_cast<WPARAM>(Property::ForeColor), static_cast<LPARAM>(colour));
}

bool Label::Enabled() const {
    return IsWindowEnabled(label_) != FALSE;
}

void Label::SetEnabled(bool enabled) {
    EnableWindow(label_, enabled);
}

HFONT Label::Font() const {
    return reinterpret_cast<HFONT>(SendMessageW(label_, WM_GETFONT, 0, 0));
}

void Label::SetFont(HFONT font) {
    SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

BackStyle Label::GetBackStyle() const {
    return static_cast<BackStyle>(
        SendMessageW(label_, kGetProperty, static_cast<WPARAM>(Property::BackStyle), 0));
}

void Label::SetBackStyle(BackStyle style) {
    SendMessageW(label_, kSetProperty, static_cast<WPARAM>(Property::BackStyle), static_cast<LPARAM>(style));
}

BorderStyle Label::GetBorderStyle() const {
    return (GetWindowLongPtrW(label_, GWL_STYLE) & WS_BORDER) ? BorderStyle::FixedSingle : BorderStyle::None;
}

void Label::SetBorderStyle(BorderStyle style) {
    // Clears just the border bit, so the window's other style bits survive the change.
    LONG_PTR bits = GetWindowLongPtrW(label_, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_BORDER);
    if (style == BorderStyle::FixedSingle) bits |= WS_BORDER;
    // The new style does not alter the frame until the SetWindowPos call below has it
    // recalculated.
    SetWindowLongPtrW(label_, GWL_STYLE, bits);
    // The client area, and so the drawing rectangle, shrinks inside the border.
    SetWindowPos(label_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    InvalidateRect(label_, nullptr, FALSE);
}

void Label::Refresh() const {
    // UpdateWindow paints at once, but does nothing when no area is invalid, so this must come
    // first.
    InvalidateRect(label_, nullptr, FALSE);
    UpdateWindow(label_);
}

void Label::PaintTo(HDC dc) const {
    SendMessageW(label_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
}

}  // namespace uniui
