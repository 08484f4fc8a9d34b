// suite::Window, the base of every window of the three programs. It links
// the platform's window to its object, registers each window class once,
// keeps exceptions out of the platform's dispatcher, cleans up when the
// window goes, and turns messages into small virtual handlers. A window of
// the suite is a class with a control table (common/control_table.h) and the
// handlers it needs; nothing else.
#pragma once

#include <windows.h>

#include <functional>

#include "common/handles.h"

namespace suite {

// Registers a window class the first time its name is asked for; later
// calls with that name do nothing. The one place where the suite registers
// classes: windows, the frame container, custom controls. False when the
// class could not be registered.
bool RegisterClassOnce(const WNDCLASSEXW& wc);

// The container control (see kind::Frame): an etched border with an
// optional caption, in its top window's back colour. It hands its children's
// commands, notifications, owner drawing, control colours and scroll bar
// messages to its top window, so that the window's handlers see every
// control wherever it sits. Window::Create and CreateControl register it.
constexpr wchar_t kFrameClass[] = L"SuiteFrame";
void RegisterFrameClass();

enum class Background { Face, White };

// What a window is: its class, caption and style, its client size in twips
// (1/1440 inch) as designed, its owner, icon and back colour, and the size
// of the Tahoma font its controls use.
struct WindowDef {
    const wchar_t* className;
    const wchar_t* caption;
    DWORD style;
    int clientWidthTwips;
    int clientHeightTwips;
    HWND owner = nullptr;  // an owned window stays above its owner and goes with it
    int iconId = 0;        // the program's icon resource; 0: the platform's
    Background background = Background::Face;
    int fontHundredthsOfPoint = 825;
    DWORD exStyle = 0;
};

class Window {
public:
    Window() = default;
    // Destroys a window that is still there, quietly: no handler of the
    // object being destroyed runs. A class that needs OnDestroy then calls
    // Destroy() in its own destructor.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window at its DPI, lets OnCreate make the controls, sizes
    // the client area to the design size, centres it on the screen and shows
    // it with `show` (SW_HIDE to keep it hidden, as for RunModal). False when
    // the window or OnCreate failed; the window is then gone. A window that
    // was closed may be created again.
    bool Create(const WindowDef& def, int show = SW_SHOW);

    HWND handle() const { return window_; }
    int dpi() const { return dpi_; }
    HFONT font() const { return static_cast<HFONT>(font_.get()); }
    int Px(int twips) const;      // twips to pixels at the window's DPI
    int Twips(int pixels) const;  // and back
    // The client size: as designed, and now; both in twips.
    SIZE DesignClientSize() const { return designClient_; }
    SIZE ClientSize() const;
    COLORREF BackColor() const;
    HBRUSH BackBrush() const;

    // As the close box does: OnClose decides whether the window goes.
    void Close();
    // Destroys the window at once, without asking OnClose.
    void Destroy();

    // Called once the window is gone (after OnDestroyed); a program's main
    // window ends the program here.
    void SetClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }

    // Shows the window modally: its owner is disabled, the loop runs until
    // the window is gone, then the owner is enabled and activated again.
    // Create the window hidden, with its owner in the definition. False when
    // the program is quitting (the quit message is put back for the main
    // loop).
    bool RunModal();

    // Keys such as Ctrl+S: while this window is active the message loop (and
    // the events run during long work) turns them into OnCommand(id, 1,
    // nullptr).
    void SetAccelerators(const ACCEL* keys, int count);
    template <size_t N>
    void SetAccelerators(const ACCEL (&keys)[N]) {
        SetAccelerators(keys, static_cast<int>(N));
    }
    // The message loop's first look at a message while this window is
    // active: the accelerators. True when the message was handled.
    virtual bool PreTranslateMessage(MSG& msg);

    // The object of a window of ours, found through a property of the
    // window, so that a subclassed window is still known; nullptr for any
    // other window.
    static Window* FromHandle(HWND window);

protected:
    // Handlers. Control ids come from the control table; a control inside a
    // frame reaches the same handlers as one on the window itself.
    virtual bool OnCreate() { return true; }  // false: creation fails
    // A click of a button (or of a label that notifies), by its id; only for
    // a control that is enabled and itself visible, however the click
    // arrived. Clicks never reach OnCommand.
    virtual void OnClick(int /*id*/, HWND /*control*/) {}
    // Every other command: menus and accelerators (with a null control), and
    // the notifications of edit boxes and lists.
    virtual void OnCommand(int /*id*/, int /*code*/, HWND /*control*/) {}
    virtual LRESULT OnNotify(NMHDR& /*header*/) { return 0; }
    virtual void OnTimer(UINT_PTR /*id*/) {}
    virtual void OnSize(int /*width*/, int /*height*/) {}  // client pixels; never while minimised
    virtual void OnMinMaxInfo(MINMAXINFO& /*info*/) {}
    // False: the default drawing, which paints buttons of kind ColourButton.
    virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
    // Colours of a control (any WM_CTLCOLOR*). The default gives labels and
    // check boxes the window's back colour; nullptr leaves the platform's.
    virtual HBRUSH OnControlColor(UINT message, HDC dc, HWND control);
    virtual bool OnClose() { return true; }  // false keeps the window (hide it instead, or refuse)
    virtual void OnDestroy() {}              // the controls still exist
    virtual void OnDestroyed() {}            // the handle is gone
    // Any other message; true when handled, with its result.
    virtual bool OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT& /*result*/) {
        return false;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Unlink();

    HWND window_ = nullptr;
    int dpi_ = 96;
    SIZE designClient_{};
    Background background_ = Background::Face;
    GdiObject font_;
    UniqueResource<traits::Accelerators> accelerators_;
    HWND modalOwner_ = nullptr;  // disabled while this window runs modally
    HWND lastFocus_ = nullptr;   // given back when the window is activated again
    std::function<void()> closed_;
};

}  // namespace suite
