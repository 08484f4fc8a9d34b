// Control tables: each window lists its controls once, as rows of id, kind,
// text, twips rectangle, parent, anchor and extra style, and the table
// creates them, finds them by id and moves them when the window is resized.
//
//   enum class Ctl { cmdGo, lblNote, Count };  // ids: one enum per window, Count last
//   const suite::ControlDef<Ctl> kControls[] = {
//       {Ctl::cmdGo, suite::kind::Button, L"Go", {120, 120, 1200, 375}, kForm, suite::Anchor::Right},
//       ...
//   };
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <vector>

#include "common/window.h"

namespace suite {

struct TwipsRect {
    int left, top, width, height;
};

// The kind of a control: its window class and the styles that make it what
// it is. Further kinds (a program's custom control) are just more values.
struct ControlKind {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

namespace kind {
inline constexpr ControlKind Label{L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
inline constexpr ControlKind CentredLabel{L"STATIC", SS_CENTER | SS_NOPREFIX, 0};
inline constexpr ControlKind Picture{L"STATIC", SS_OWNERDRAW, 0};  // drawn in OnDrawItem
inline constexpr ControlKind Button{L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE, 0};
// A push button in a back colour of its own (ColourButton, controls.h).
inline constexpr ControlKind ColourButton{L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0};
inline constexpr ControlKind CheckBox{L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0};
// The first option button of a group adds WS_GROUP.
inline constexpr ControlKind OptionButton{L"BUTTON", WS_TABSTOP | BS_AUTORADIOBUTTON, 0};
inline constexpr ControlKind TextBox{L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
inline constexpr ControlKind MultiLineTextBox{
    L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, WS_EX_CLIENTEDGE};
// Report style, full-row selection (ListView, controls.h).
inline constexpr ControlKind ListView{WC_LISTVIEWW, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                                      0};
inline constexpr ControlKind ListBox{
    L"LISTBOX", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0};
inline constexpr ControlKind Frame{kFrameClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
inline constexpr ControlKind ProgressBar{PROGRESS_CLASSW, PBS_SMOOTH, 0};  // range 0 to 100
// Sizes itself along the bottom; the table never moves it.
inline constexpr ControlKind StatusBar{STATUSCLASSNAMEW, 0, 0};
inline constexpr ControlKind HScrollBar{L"SCROLLBAR", SBS_HORZ, 0};
inline constexpr ControlKind VScrollBar{L"SCROLLBAR", SBS_VERT, 0};
inline constexpr ControlKind Tabs{WC_TABCONTROLW, WS_TABSTOP | WS_CLIPSIBLINGS, 0};
}  // namespace kind

// How a control follows its parent's size (the window's client area, or its
// frame). Left and top edges stay by default; flags combine.
enum class Anchor : unsigned {
    None = 0,
    Right = 1,     // follows the right edge: moves by the width change
    Bottom = 2,    // follows the bottom edge
    Width = 4,     // stretches with the width
    Height = 8,    // stretches with the height
    CentreH = 16,  // stays centred across: moves by half the width change
    CentreV = 32,  // stays centred down
    Fill = Width | Height,
};
constexpr Anchor operator|(Anchor a, Anchor b) {
    return static_cast<Anchor>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(Anchor set, Anchor flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// One row of a window's control table. Rows come in creation order, which is
// the tab order; a frame comes before its children. Id::Count as parent
// means the window itself.
template <typename Id>
struct ControlDef {
    Id id;
    ControlKind kind;
    const wchar_t* text;
    TwipsRect rect;  // inside the parent, at the window's design size
    Id parent = Id::Count;
    Anchor anchor = Anchor::None;
    DWORD style = 0;  // added to the kind's style
    bool visible = true;
};

// Control ids: the table's enum value plus this, so that no control takes
// the ids the platform gives meaning to (IDOK and the like).
inline constexpr int kFirstControlId = 1000;
template <typename Id>
constexpr int ControlId(Id id) {
    return kFirstControlId + static_cast<int>(id);
}

// Creates one control at the DPI with the font; for controls made at run
// time too. Progress bars get the range 0 to 100, list views full-row
// selection. nullptr on failure.
HWND CreateControl(HWND parent, const ControlKind& kind, const wchar_t* text, const TwipsRect& rect, int id,
                   DWORD style, bool visible, int dpi, HFONT font);

// The rectangle of a control whose parent is now `grownBy` larger (twips,
// negative when smaller) than designed.
TwipsRect Anchored(const TwipsRect& design, Anchor anchor, SIZE grownBy);

// Moves a control to a twips rectangle at the DPI.
void Place(HWND control, const TwipsRect& rect, int dpi);

// Status bars size themselves along the bottom; tables never move them.
bool IsStatusBar(const ControlKind& kind);

template <typename Id>
class ControlTable {
public:
    using Def = ControlDef<Id>;
    static constexpr size_t kCount = static_cast<size_t>(Id::Count);

    template <size_t N>
    explicit ControlTable(const Def (&defs)[N]) : defs_(defs), handles_(kCount, nullptr) {
        static_assert(N == kCount, "every control of the enum has one row");
    }

    // Creates every control of the table on the window, at its DPI and with
    // its font. False when any control could not be made. Once the window is
    // gone the table gives no handles.
    bool Create(const Window& window) {
        window_ = &window;
        for (size_t row = 0; row < kCount; ++row) {
            const Def& def = defs_[row];
            HWND parent = def.parent == Id::Count ? window.handle() : (*this)[def.parent];
            HWND h = CreateControl(parent, def.kind, def.text, def.rect, ControlId(def.id), def.style,
                                   def.visible, window.dpi(), window.font());
            if (!h) return false;
            handles_[Index(def.id)] = h;
        }
        return true;
    }

    HWND operator[](Id id) const {
        if (!window_ || !window_->handle() || Index(id) >= kCount) return nullptr;
        return handles_[Index(id)];
    }

    // The control of a command or notification id; Id::Count for none.
    static Id IdOf(int controlId) {
        const int index = controlId - kFirstControlId;
        return index >= 0 && static_cast<size_t>(index) < kCount ? static_cast<Id>(index) : Id::Count;
    }

    const Def& Row(Id id) const {
        for (size_t row = 0; row < kCount; ++row)
            if (defs_[row].id == id) return defs_[row];
        return defs_[0];
    }

    // One layout pass: every control's rectangle from the table, moved by its
    // anchor for the current size of its parent. A window whose rules go
    // beyond anchors changes the rectangles before Place().
    class Arrangement {
    public:
        TwipsRect& operator[](Id id) { return rects_[Index(id)]; }
        // Moves every control but the status bars to its rectangle.
        void Place() const {
            for (size_t row = 0; row < kCount; ++row) {
                const Def& def = table_.defs_[row];
                if (IsStatusBar(def.kind)) continue;
                suite::Place(table_[def.id], rects_[Index(def.id)], dpi_);
            }
        }

    private:
        friend class ControlTable;
        Arrangement(const ControlTable& table, int dpi) : table_(table), dpi_(dpi), rects_(kCount) {}
        const ControlTable& table_;
        int dpi_;
        std::vector<TwipsRect> rects_;
    };

    // Status bars are told the new size first, so that their height is known.
    Arrangement Arrange(const Window& window) const {
        Arrangement a(*this, window.dpi());
        const SIZE design = window.DesignClientSize(), now = window.ClientSize();
        for (size_t row = 0; row < kCount; ++row) {
            const Def& def = defs_[row];
            if (IsStatusBar(def.kind)) SendMessageW((*this)[def.id], WM_SIZE, 0, 0);
            SIZE grownBy{now.cx - design.cx, now.cy - design.cy};
            if (def.parent != Id::Count) {
                const TwipsRect& was = Row(def.parent).rect;
                const TwipsRect& is = a[def.parent];
                grownBy = SIZE{is.width - was.width, is.height - was.height};
            }
            a[def.id] = Anchored(def.rect, def.anchor, grownBy);
        }
        return a;
    }

    // The shared resize rule: anchors alone.
    void ApplyAnchors(const Window& window) const { Arrange(window).Place(); }

private:
    static size_t Index(Id id) { return static_cast<size_t>(id); }

    const Def* defs_;
    const Window* window_ = nullptr;
    std::vector<HWND> handles_;  // by id
};

}  // namespace suite
