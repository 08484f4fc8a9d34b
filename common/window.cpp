/*
 * Ties native windows to C++ objects and turns their messages into virtual hooks. Creation passes
 * the object through WM_NCCREATE, where a window property links the two; from then on the window
 * procedure finds the object by that property and dispatches to it. WM_NCDESTROY cuts the link,
 * and a null `window_` is what ends a modal loop. Group frames are a small window class of their
 * own, which paints a caption and border and passes its children's messages up to the top window.
 */
#include "common/window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/controls.h"
#include "common/message_loop.h"
#include "common/ui.h"

namespace suite {

namespace {

// The classes registered so far. The programs have one interface thread.
std::vector<std::wstring>& RegisteredClasses() {
    static std::vector<std::wstring> names;
    return names;
}

// The property that links a window of ours to its object.
constexpr wchar_t kObjectProperty[] = L"suite.Window";

Window* ObjectOf(HWND window) {
    // Windows without the property, such as controls or those of other code, give null.
    return static_cast<Window*>(GetPropW(window, kObjectProperty));
}

// A click can arrive by message from anywhere; a control that the user
// could not click does not act.
bool Clickable(HWND control) {
    // Reads the control's own style bit. IsWindowVisible would also demand that every parent is
    // visible, and so refuse clicks in a window that is hidden as a whole.
    return IsWindowEnabled(control) && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

HWND TopWindowOf(HWND child) {
    // GA_ROOT climbs parents but not owners: from nested frames it reaches their own top window,
    // and never the owner of a modal one.
    return GetAncestor(child, GA_ROOT);
}

HBRUSH FaceBrush() {
    return GetSysColorBrush(COLOR_BTNFACE);
}

void PaintFrame(HWND frame) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(frame, &ps);
    // Null when the top window is not one of ours; the frame then takes the system's button face.
    const Window* top = Window::FromHandle(TopWindowOf(frame));
    const HBRUSH back = top ? top->BackBrush() : FaceBrush();
    const COLORREF backColour = top ? top->BackColor() : GetSysColor(COLOR_BTNFACE);
    RECT client;
    GetClientRect(frame, &client);
    FillRect(dc, &client, back);
    SelectedFont font(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(frame, GWLP_USERDATA)));
    const std::wstring caption = WindowText(frame);
    RECT border = client;
    if (!caption.empty()) {
        SIZE size{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        // Lowers the top edge to the middle of the caption: with text 14 pixels high the line runs
        // at 7.
        border.top += size.cy / 2;
        DrawEdge(dc, &border, EDGE_ETCHED, BF_RECT);
        // Text is drawn opaque by default, so this colour covers the etched line behind the
        // caption. The padding spaces widen the gap on both sides.
        SetBkColor(dc, backColour);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        const std::wstring padded = L" " + caption + L" ";
        TextOutW(dc, 6, 0, padded.c_str(), static_cast<int>(padded.size()));
    } else {
        DrawEdge(dc, &border, EDGE_ETCHED, BF_RECT);
    }
    EndPaint(frame, &ps);
}

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Controls report to their parent, which here is the frame. Sent on to the top window,
            // they reach the same hooks as controls placed directly on it, and its answer, such as
            // a colour brush, goes back to them.
            return SendMessageW(TopWindowOf(frame), message, wParam, lParam);
        case WM_SETFONT:
            // Keeps the handle alone, without owning it: the font must outlive the frame's
            // painting.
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

}  // namespace

bool RegisterClassOnce(const WNDCLASSEXW& wc) {
    std::vector<std::wstring>& names = RegisteredClasses();
    // A name already in the list returns before any registration, so the first definition's icon,
    // background and procedure hold for later windows of that class.
    if (std::find(names.begin(), names.end(), wc.lpszClassName) != names.end()) return true;
    WNDCLASSEXW copy = wc;
    copy.cbSize = sizeof(copy);
    if (!copy.hInstance) copy.hInstance = GetModuleHandleW(nullptr);
    if (!RegisterClassExW(&copy)) {
        // Registration also fails when the class already exists in this module; it then counts as
        // registered. Any other failure returns false and leaves the name unlisted, so a later
        // call tries again.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        if (!GetClassInfoExW(copy.hInstance, copy.lpszClassName, &existing)) return false;
    }
    names.emplace_back(wc.lpszClassName);
    return true;
}

void RegisterFrameClass() {
    WNDCLASSEXW wc{};
    // The border depends on the whole size, so a resize must repaint everything and not just the
    // newly exposed strip.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFrameClass;
    RegisterClassOnce(wc);
}

Window::~Window() {
    if (!window_) return;
    // Unlink clears both `window_` and `modalOwner_`, so the handle is copied and the owner
    // enabled before it.
    HWND window = window_;
    if (modalOwner_) EnableWindow(modalOwner_, TRUE);
    // Unlinked first, because the derived part of the object is already gone: the messages of
    // DestroyWindow then get default handling. On this path neither the destroy hooks nor
    // `closed_` run.
    Unlink();
    DestroyWindow(window);
}

bool Window::Create(const WindowDef& def, int show) {
    if (window_) return false;
    InitCommonControls();
    RegisterFrameClass();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.hIcon = def.iconId ? LoadIconW(instance, MAKEINTRESOURCEW(def.iconId)) : nullptr;
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class background may be a system colour's index plus one in place of a brush; the one
    // keeps index 0 apart from no brush.
    wc.hbrBackground = def.background == Background::White ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                                                           : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = def.className;
    if (!RegisterClassOnce(wc)) return false;

    // Set before the window exists, since messages sent during its creation already reach the
    // hooks and may ask for the background.
    background_ = def.background;
    designClient_ = SIZE{def.clientWidthTwips, def.clientHeightTwips};
    // 400 by 300 is provisional; the real size needs the DPI, which is read from the finished
    // window. The last argument is the object that WM_NCCREATE picks up.
    if (!CreateWindowExW(def.exStyle, def.className, def.caption, def.style, CW_USEDEFAULT, CW_USEDEFAULT,
                         400, 300, def.owner, nullptr, instance, this))
        return false;  // WM_NCCREATE has set window_
    // DPI first, then the font made for it, then OnCreate, so that controls made there can be
    // placed with Px and given `font_`.
    dpi_ = WindowDpi(window_);
    font_ = MakeFont(L"Tahoma", def.fontHundredthsOfPoint, FW_NORMAL, dpi_);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    if (!OnCreate()) {
        Destroy();
        return false;
    }

    // Grows the wanted client area by borders, caption and menu. Styles and menu are read back
    // from the window, so changes made in OnCreate count. A width of 4800 twips at 96 DPI is 320
    // client pixels.
    RECT r{0, 0, Px(def.clientWidthTwips), Px(def.clientHeightTwips)};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)),
                       GetMenu(window_) != nullptr, static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)));
    SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Laid out once more in case the size did not change.
    RECT client;
    GetClientRect(window_, &client);
    OnSize(client.right, client.bottom);
    // Centred after the final size is set and before showing, so the window is not seen to jump.
    CenterOnScreen(window_);
    ShowWindow(window_, show);
    if (show != SW_HIDE) UpdateWindow(window_);
    // A handler may have closed the window while it was laid out or shown; that also returns
    // false.
    return window_ != nullptr;
}

int Window::Px(int twips) const {
    return TwipsToPixels(twips, dpi_);
}

int Window::Twips(int pixels) const {
    return PixelsToTwips(pixels, dpi_);
}

SIZE Window::ClientSize() const {
    RECT client{};
    // Without a window the rectangle stays zero, and so does the size.
    if (window_) GetClientRect(window_, &client);
    return SIZE{Twips(client.right), Twips(client.bottom)};
}

COLORREF Window::BackColor() const {
    return background_ == Background::White ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
}

HBRUSH Window::BackBrush() const {
    return background_ == Background::White ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : FaceBrush();
}

void Window::Close() {
    // Goes through OnClose, which can refuse. Destroy does not ask.
    if (window_) SendMessageW(window_, WM_CLOSE, 0, 0);
}

void Window::Destroy() {
    if (!window_) return;
    // The owner is enabled before the window goes, so that it, and not some
    // other program, becomes the active window.
    if (modalOwner_) EnableWindow(modalOwner_, TRUE);
    // WM_NCDESTROY arrives inside this call and clears `window_`. Its hooks may free the object,
    // so no member may be touched afterwards.
    DestroyWindow(window_);
}

bool Window::RunModal() {
    if (!window_) return true;
    HWND owner = GetWindow(window_, GW_OWNER);
    // An owner that is already disabled, for instance by another modal window, is left alone:
    // enabling it at the end would open it too early.
    if (owner && IsWindowEnabled(owner)) {
        modalOwner_ = owner;
        EnableWindow(owner, FALSE);
    } else {
        owner = nullptr;
    }
    ShowWindow(window_, SW_SHOW);
    // Ends when Unlink clears `window_`, or when the program quits. The object must survive its
    // own closing here, because the condition and the line below still use its members.
    const bool quitting = !RunMessageLoopWhile([this] { return window_ != nullptr; });
    modalOwner_ = nullptr;
    // The owner may have been destroyed during the loop. Enabling it again does no harm where
    // Destroy has already done so, and covers the ways out that bypass Destroy.
    if (owner && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        if (!quitting && IsWindowVisible(owner)) SetActiveWindow(owner);
    }
    return !quitting;
}

void Window::SetAccelerators(const ACCEL* keys, int count) {
    // The platform copies the keys and does not change them, hence the cast. A second call
    // replaces the former table.
    accelerators_.reset(CreateAcceleratorTableW(const_cast<ACCEL*>(keys), count));
}

bool Window::PreTranslateMessage(MSG& msg) {
    // True means the key was translated and its command already sent to the window, so the message
    // is used up.
    return accelerators_ && window_ && TranslateAcceleratorW(window_, accelerators_.get(), &msg) != 0;
}

Window* Window::FromHandle(HWND window) {
    return window ? ObjectOf(window) : nullptr;
}

HBRUSH Window::OnControlColor(UINT message, HDC dc, HWND) {
    // Labels, check boxes and option buttons on the window's own colour,
    // whatever the theme says; in frames too, which pass this on.
    if (message != WM_CTLCOLORSTATIC) return nullptr;
    // The returned brush fills the control, while this colour fills the cells behind its text;
    // both must match or the text stands in a box.
    SetBkColor(dc, BackColor());
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    return BackBrush();
}

void Window::Unlink() {
    // The property goes while the handle is still known. A second call finds no window and changes
    // nothing more.
    if (window_) RemovePropW(window_, kObjectProperty);
    window_ = nullptr;
    modalOwner_ = nullptr;
    lastFocus_ = nullptr;
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (self) {
            // Linked this early so that WM_CREATE and everything after it finds the object.
            if (!SetPropW(window, kObjectProperty, self)) return FALSE;  // unlinked, the window is not made
            self->window_ = window;
        }
    } else {
        self = ObjectOf(window);
    }
    // Some messages, WM_GETMINMAXINFO among them, come before WM_NCCREATE, and some after the link
    // is cut. Both get the default handling.
    if (!self) return DefWindowProcW(window, message, wParam, lParam);

    if (message == WM_NCDESTROY) {
        // This is a window's last message. Unlinking first means the hooks see an object without a
        // window, and one that could create a new one. The default handling runs before them and
        // its result is held in a local, since `self` may be gone afterwards.
        self->Unlink();
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        // Copied first: either hook may let the object go.
        const std::function<void()> closed = self->closed_;
#if defined(__cpp_exceptions)
        try {
            self->OnDestroyed();
            if (closed) closed();
        } catch (...) {
        }
#else
        self->OnDestroyed();
        if (closed) closed();
#endif
        return result;
    }
    // Nothing may unwind through the platform's dispatcher. A build without
    // exceptions (the stub) has nothing to catch.
#if defined(__cpp_exceptions)
    try {
        // An exception from a hook ends here and the message counts as answered with 0.
        return self->Dispatch(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
#else
    return self->Dispatch(message, wParam, lParam);
#endif
}

LRESULT Window::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            // BN_CLICKED and STN_CLICKED are both 0, and no other control
            // sends 0: a click, whichever kind of control.
            const auto control = reinterpret_cast<HWND>(lParam);
            // Menu items and accelerators carry no control handle, so they go to OnCommand even
            // when their notification code is 0. So do control notifications with other codes,
            // such as a changed edit text.
            if (control && HIWORD(wParam) == BN_CLICKED) {
                if (Clickable(control)) OnClick(LOWORD(wParam), control);
            } else {
                OnCommand(LOWORD(wParam), HIWORD(wParam), control);
            }
            return 0;
        }
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // The hook has the first say; owner-drawn buttons it leaves alone get the shared
            // drawing.
            if (!OnDrawItem(item) && item.CtlType == ODT_BUTTON) ColourButton::Draw(item);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
            // Without a brush from the hook the message goes on to OnMessage and then to the
            // system's own colours.
            if (HBRUSH brush =
                    OnControlColor(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
                return reinterpret_cast<LRESULT>(brush);
            break;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_SIZE:
            // A minimized window reports a client area of 0 by 0, which would collapse the layout.
            if (wParam != SIZE_MINIMIZED) OnSize(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_GETMINMAXINFO:
            OnMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_ACTIVATE:
            // Keyboard focus goes back to the control that had it, or to the
            // first one, rather than to the window itself.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                // Remembered on the way out, and just for our own children, since the focus may
                // already be elsewhere.
                if (focus && IsChild(window_, focus)) lastFocus_ = focus;
            } else if (!HIWORD(wParam)) {
                // A nonzero high word, excluded above, means the window is minimized. The
                // remembered control may have been destroyed, disabled or hidden since, so it is
                // checked before it gets the focus.
                HWND focus = lastFocus_;
                if (!focus || !IsWindow(focus) || !IsChild(window_, focus) || !IsWindowEnabled(focus) ||
                    !IsWindowVisible(focus))
                    focus = GetNextDlgTabItem(window_, nullptr, FALSE);
                if (focus) {
                    SetFocus(focus);
                    // The default handling would give the focus to the window itself and undo
                    // this.
                    return 0;
                }
            }
            break;
        case WM_CLOSE:
            // Destroy may free the object through the closing hooks, so nothing after it reads a
            // member.
            if (OnClose()) Destroy();
            return 0;
        case WM_DESTROY:
            // The child controls still exist here and `window_` is still set, so their contents
            // can be read. In OnDestroyed both are gone.
            OnDestroy();
            return 0;
        default:
            break;
    }
    LRESULT result = 0;
    // Sees just the messages that left the switch by a break; those answered above, such as
    // WM_COMMAND or WM_SIZE, do not get here.
    if (OnMessage(message, wParam, lParam, result)) return result;
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace suite
