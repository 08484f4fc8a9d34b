/*
 * Finds windows and controls, acts on them with messages, and deals with dialogs that appear while
 * the code under test is blocked in a modal loop. Searches pass a small struct through the
 * enumeration callbacks. Waits dispatch this thread's messages, and those same messages carry the
 * timers behind RunLater and WhenDialogShows, so delayed actions run only while some loop
 * dispatches. Message boxes are caught by a hook on the thread, whose state lives as long as its
 * MessageBoxCatcher.
 */
#include "window_driver.h"

#include <deque>
#include <map>
#include <memory>

#include "common/ui.h"
#include "common/window_work_host.h"

namespace testsupport {

namespace {

// A caption, when set, decides the match, with the class name as an optional further condition;
// otherwise the id does. The pointers are borrowed for the length of one enumeration.
struct ControlSearch {
    int id = 0;
    const std::wstring* caption = nullptr;
    const wchar_t* className = nullptr;
    HWND found = nullptr;
};

bool IsClass(HWND window, const wchar_t* className) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // Window class names ignore case, so the comparison does too.
    return lstrcmpiW(name, className) == 0;
}

BOOL CALLBACK MatchControl(HWND child, LPARAM param) {
    auto& search = *reinterpret_cast<ControlSearch*>(param);
    const bool match = search.caption ? suite::WindowText(child) == *search.caption &&
                                            (!search.className || IsClass(child, search.className))
                                      : GetDlgCtrlID(child) == search.id;
    if (!match) return TRUE;
    search.found = child;
    // FALSE ends the enumeration, so the first match wins.
    return FALSE;
}

}  // namespace

HWND WindowDriver::Control(int id) const {
    ControlSearch search;
    search.id = id;
    EnumChildWindows(window_, MatchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WindowDriver::ControlByCaption(const std::wstring& caption, const wchar_t* className) const {
    ControlSearch search;
    search.caption = &caption;
    search.className = className;
    EnumChildWindows(window_, MatchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void WindowDriver::Click(HWND control) {
    // Returns only when the click has been handled: if the handler shows a modal box, the caller
    // is held here, so its answer must be arranged beforehand.
    SendMessageW(control, BM_CLICK, 0, 0);
}

std::wstring WindowDriver::Text(HWND control) {
    return suite::WindowText(control);
}

void WindowDriver::SetText(HWND control, const std::wstring& text) {
    SetWindowTextW(control, text.c_str());
}

namespace {

void RunPendingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    // The condition is tested before the time, so one that already holds succeeds even with a
    // time-out of 0.
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        // Wakes for a new message, or after 20 ms to test a condition that changes without one,
        // such as another process's state.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        RunPendingMessages();
    }
    return true;
}

bool WaitForTestDrives() {
    // Bits 2 and 3 are C: and D:, a mask of 12; both must be set.
    const DWORD drivesCD = (1u << 2) | (1u << 3);
    return PumpUntil([&] { return (GetLogicalDrives() & drivesCD) == drivesCD; }, 30000);
}

void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        RunPendingMessages();
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

void PastTheLookPace() {
    // Sleeps rather than pumps, so that posted messages stay queued for the window's own look.
    Sleep(2 * suite::WindowWorkHost::kEventLookMs);
}

RECT RectInParent(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // Maps from the screen (null) to the parent, taking the RECT as its two corner points.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

namespace {

struct DialogSearch {
    DWORD process;
    HWND found = nullptr;
};

BOOL CALLBACK FindDialogOf(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // #32770 is the system's window class for dialogs, message boxes included.
    if (owner != search.process || lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    search.found = window;
    return FALSE;
}

}  // namespace

HWND VisibleDialogOf(DWORD process) {
    DialogSearch search{process};
    EnumWindows(FindDialogOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForDialogOf(DWORD process, DWORD timeoutMs) {
    HWND found = nullptr;
    PumpUntil([&] { return (found = VisibleDialogOf(process)) != nullptr; }, timeoutMs);
    return found;
}

namespace {

// The actions waiting for their timers, by timer id (one thread).
std::map<UINT_PTR, std::function<void()>>& LaterActions() {
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}

VOID CALLBACK RunLaterTick(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer repeats until killed. Killing it first keeps it from ticking again while the action
    // runs a modal loop.
    KillTimer(nullptr, timer);
    auto& actions = LaterActions();
    const auto found = actions.find(timer);
    if (found == actions.end()) return;
    // Taken out of the map before it runs: the action may call RunLater, and a new timer could get
    // the id just freed, whose entry must not be erased.
    std::function<void()> action = std::move(found->second);
    actions.erase(found);
    if (action) action();
}

// Each look is a one-shot timer that sets the next until a dialog is seen, with no time limit. The
// shared pointer lets every round hold the same action without copying it.
void WatchForDialog(std::shared_ptr<std::function<void(HWND)>> action, UINT settleMs) {
    RunLater(50, [action, settleMs] {
        HWND dialog = VisibleDialogOf();
        if (!dialog) return WatchForDialog(action, settleMs);
        if (settleMs == 0) return (*action)(dialog);
        RunLater(settleMs, [action, dialog] { (*action)(dialog); });
    });
}

}  // namespace

void RunLater(UINT ms, std::function<void()> action) {
    // Without a window, SetTimer ignores the id passed and returns a new one, the key here. The
    // tick comes only through this thread's message loop, so the action is stored before it can
    // run.
    const UINT_PTR timer = SetTimer(nullptr, 0, ms, RunLaterTick);
    if (timer) LaterActions()[timer] = std::move(action);
}

void WhenDialogShows(std::function<void(HWND dialog)> action, UINT settleMs) {
    WatchForDialog(std::make_shared<std::function<void(HWND)>>(std::move(action)), settleMs);
}

// ---- MessageBoxCatcher ----

namespace {

struct CatcherState {
    HHOOK hook = nullptr;
    std::deque<int> answers;
    std::vector<ShownMessage> shown;
};
// A hook procedure gets no context argument, so it finds its state here. One catcher at a time per
// thread.
thread_local CatcherState* g_catcher = nullptr;

struct BoxParts {
    std::wstring text;
    HICON icon = nullptr;
};

BOOL CALLBACK ReadBoxPart(HWND child, LPARAM out) {
    auto& parts = *reinterpret_cast<BoxParts*>(out);
    if (!IsClass(child, L"Static")) return TRUE;
    // The static control's type is a number in the low style bits, not a flag, so it is masked out
    // before comparing.
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        parts.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    } else if (GetDlgCtrlID(child) == 0xFFFF) {
        // The message text is the static control with an id of 0xFFFF.
        parts.text = suite::WindowText(child);
    }
    return TRUE;
}

// The box's icon by the shared icon it shows.
UINT IconKind(HICON icon) {
    if (!icon) return 0;
    const struct {
        const wchar_t* resource;
        UINT kind;
    } kIcons[] = {{IDI_HAND, MB_ICONERROR},
                  {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                  {IDI_ASTERISK, MB_ICONINFORMATION},
                  {IDI_QUESTION, MB_ICONQUESTION}};
    // Loading a system icon gives the same shared handle each time, so equal handles mean the same
    // icon.
    for (const auto& candidate : kIcons)
        if (LoadIconW(nullptr, candidate.resource) == icon) return candidate.kind;
    return 0;
}

LRESULT CALLBACK CatcherHook(int code, WPARAM wParam, LPARAM lParam) {
    // By activation the box's controls exist and can be read. Any window of the dialog class
    // counts, not only message boxes.
    if (code == HCBT_ACTIVATE && g_catcher) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (IsClass(box, L"#32770")) {
            BoxParts parts;
            EnumChildWindows(box, ReadBoxPart, reinterpret_cast<LPARAM>(&parts));
            g_catcher->shown.push_back({suite::WindowText(box), parts.text, IconKind(parts.icon)});
            // Answered once the box runs its own loop.
            if (!g_catcher->answers.empty()) {
                // Answers are used in the order queued: IDYES then IDNO answers the first box Yes
                // and the second No.
                const int button = g_catcher->answers.front();
                g_catcher->answers.pop_front();
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
            } else {
                // Enter lets the box's own loop press its default button; the IDOK command follows
                // for a box still open after that.
                PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
        }
    }
    return CallNextHookEx(g_catcher ? g_catcher->hook : nullptr, code, wParam, lParam);
}

}  // namespace

MessageBoxCatcher::MessageBoxCatcher() {
    g_catcher = new CatcherState;
    // The thread id limits the hook to this thread's windows, so boxes of other threads or of a
    // started program are not caught.
    g_catcher->hook = SetWindowsHookExW(WH_CBT, CatcherHook, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
    // Unhooked before the state is deleted, since the hook procedure reads it.
    UnhookWindowsHookEx(g_catcher->hook);
    delete g_catcher;
    g_catcher = nullptr;
}

void MessageBoxCatcher::Answer(int button) {
    g_catcher->answers.push_back(button);
}

const std::vector<ShownMessage>& MessageBoxCatcher::shown() const {
    // The reference is into the catcher's state: it grows with later boxes and ends with the
    // catcher.
    return g_catcher->shown;
}

}  // namespace testsupport
