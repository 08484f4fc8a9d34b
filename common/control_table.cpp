/*
 * Makes and places the child controls that a window's table describes in twips. CreateControl
 * registers what the class needs, creates the window at the given DPI and applies the settings its
 * class requires. On a resize, Anchored works out the new rectangle, still in twips, and Place
 * converts it to pixels and moves the control.
 */
#include "common/control_table.h"

#include <algorithm>

#include "common/message_loop.h"
#include "common/ui.h"

namespace suite {

namespace {

// Window class names ignore case, so the text is compared that way and not by pointer.
bool IsClass(const ControlKind& kind, const wchar_t* className) {
    return lstrcmpiW(kind.className, className) == 0;
}

}  // namespace

bool IsStatusBar(const ControlKind& kind) {
    return IsClass(kind, STATUSCLASSNAMEW);
}

HWND CreateControl(HWND parent, const ControlKind& kind, const wchar_t* text, const TwipsRect& rect, int id,
                   DWORD style, bool visible, int dpi, HFONT font) {
    // The common control and frame classes must be registered before CreateWindowExW can find them
    // by name.
    InitCommonControls();
    if (IsClass(kind, kFrameClass)) RegisterFrameClass();
    const DWORD fullStyle = WS_CHILD | WS_CLIPSIBLINGS | kind.style | style | (visible ? WS_VISIBLE : 0);
    // For a child window the menu parameter carries the control id, which later comes back in its
    // command and notification messages.
    HWND control = CreateWindowExW(
        kind.exStyle, kind.className, text ? text : L"", fullStyle, TwipsToPixels(rect.left, dpi),
        TwipsToPixels(rect.top, dpi), TwipsToPixels(rect.width, dpi), TwipsToPixels(rect.height, dpi), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!control) return nullptr;
    // The control only borrows the font, so the caller must keep it alive as long as the control
    // uses it.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (IsClass(kind, PROGRESS_CLASSW)) {
        SendMessageW(control, PBM_SETRANGE32, 0, 100);
    } else if (IsClass(kind, WC_LISTVIEWW)) {
        ListView_SetExtendedListViewStyle(control, LVS_EX_FULLROWSELECT);
    }
    return control;
}

// Each axis takes the first flag that matches, so Width beats Right and Right beats CentreH.
// Growth is measured from the design size, so repeated resizes don't add up: a left of 120 with
// Right and 600 twips of growth gives 720.
TwipsRect Anchored(const TwipsRect& design, Anchor anchor, SIZE grownBy) {
    TwipsRect r = design;
    if (Has(anchor, Anchor::Width)) {
        r.width += grownBy.cx;
    } else if (Has(anchor, Anchor::Right)) {
        r.left += grownBy.cx;
    } else if (Has(anchor, Anchor::CentreH)) {
        r.left += grownBy.cx / 2;
    }
    if (Has(anchor, Anchor::Height)) {
        r.height += grownBy.cy;
    } else if (Has(anchor, Anchor::Bottom)) {
        r.top += grownBy.cy;
    } else if (Has(anchor, Anchor::CentreV)) {
        r.top += grownBy.cy / 2;
    }
    // A shrinking parent can push a size below zero: 1200 wide less 1500 would be -300, and
    // becomes 0.
    r.width = std::max(r.width, 0);
    r.height = std::max(r.height, 0);
    return r;
}

void Place(HWND control, const TwipsRect& rect, int dpi) {
    // SWP_NOZORDER keeps the stacking order, which is also the tab order, and makes the null
    // second argument ignored.
    SetWindowPos(control, nullptr, TwipsToPixels(rect.left, dpi), TwipsToPixels(rect.top, dpi),
                 TwipsToPixels(rect.width, dpi), TwipsToPixels(rect.height, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace suite
