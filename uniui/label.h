// Label: the stub's Unicode label control. It paints its caption with the
// platform's Unicode text drawing, whatever the ANSI code page: left-aligned
// from the top, lines broken between words, and a last line that would show
// only in part left out. It tells its parent of clicks, keys and the mouse
// through WM_NOTIFY (LabelEvent).
//
// Colours are OLE colours as the form designer keeps them: an RGB value, or
// a system colour index with the high bit set (SystemColour).
#pragma once

#include <windows.h>

#include <string>

#include "common/control_table.h"

namespace uniui {

constexpr wchar_t kLabelClass[] = L"UniLabel";
constexpr wchar_t kDefaultCaption[] = L"UniLabel";

using OleColour = uint32_t;
constexpr OleColour SystemColour(int index) {
    return 0x80000000u | static_cast<OleColour>(index);
}
constexpr OleColour kButtonFace = SystemColour(COLOR_BTNFACE);  // &H8000000F
constexpr OleColour kButtonText = SystemColour(COLOR_BTNTEXT);  // &H80000012
// An OLE colour as the platform draws it.
COLORREF ResolveColour(OleColour colour);

enum class BackStyle : int16_t { Transparent = 0, Opaque = 1 };
enum class BorderStyle : int16_t { None = 0, FixedSingle = 1 };

// Registers the window class; before the first label is made.
bool RegisterLabelClass();

// A label as a row of a control table.
inline constexpr suite::ControlKind kLabelKind{kLabelClass, 0, 0};

// WM_NOTIFY codes a label sends to its parent.
enum LabelNotify : UINT {
    kLabelClick = 1,
    kLabelDblClick,
    kLabelKeyDown,   // key: virtual key code
    kLabelKeyPress,  // key: the character
    kLabelKeyUp,     // key: virtual key code
    kLabelMouseDown,
    kLabelMouseMove,
    kLabelMouseUp,
};

struct LabelEvent {
    NMHDR header;    // header.code: a LabelNotify
    int key = 0;     // key events
    int shift = 0;   // Shift 1, Ctrl 2, Alt 4
    int button = 0;  // mouse events: left 1, right 2, middle 4
    int x = 0;       // mouse events: pixels from the label's top left corner
    int y = 0;
};

// A thin view of a label control: properties through messages, so it holds
// only the handle. A new label has the caption "UniLabel", the button-face
// back colour, the button-text colour, is opaque, borderless and enabled, and
// draws in the font its parent gives it (WM_SETFONT).
class Label {
public:
    explicit Label(HWND label = nullptr) : label_(label) {}
    HWND handle() const { return label_; }

    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);  // repaints
    OleColour BackColor() const;
    void SetBackColor(OleColour colour);
    OleColour ForeColor() const;
    void SetForeColor(OleColour colour);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    HFONT Font() const;
    void SetFont(HFONT font);  // not owned: the caller keeps it alive
    BackStyle GetBackStyle() const;
    void SetBackStyle(BackStyle style);
    BorderStyle GetBorderStyle() const;
    void SetBorderStyle(BorderStyle style);

    // Paints again now.
    void Refresh() const;

    // Paints into `dc` as on screen (also what WM_PRINTCLIENT does).
    void PaintTo(HDC dc) const;

private:
    HWND label_;
};

}  // namespace uniui
