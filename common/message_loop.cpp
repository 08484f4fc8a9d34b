#include "common/message_loop.h"

#include <commctrl.h>

#include "common/window.h"

namespace suite {

void InitCommonControls() {
    static bool done = false;
    if (done) return;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                              ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    done = InitCommonControlsEx(&icc) != FALSE;
}

bool PreTranslate(MSG& msg) {
    // Only keys need a first look.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    HWND active = GetActiveWindow();
    Window* window = Window::FromHandle(active);
    if (!window) return false;
    if (window->PreTranslateMessage(msg)) return true;
    return IsDialogMessageW(active, &msg) != FALSE;
}

namespace {

// One path for every message taken from the queue, by the main loop, a modal
// loop or long work: keys first to the active window (accelerators, Tab,
// Enter, Esc), then the usual translation and dispatch.
void Deliver(MSG& msg) {
    if (PreTranslate(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

// Gives false at WM_QUIT (or a failed wait), with the exit code.
bool RunMessages(const std::function<bool()>& going, int& exitCode) {
    MSG msg;
    while (going()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            exitCode = got == 0 ? static_cast<int>(msg.wParam) : 1;
            return false;
        }
        Deliver(msg);
    }
    return true;
}

}  // namespace

int RunMessageLoop() {
    int exitCode = 0;
    RunMessages([] { return true; }, exitCode);
    return exitCode;
}

bool RunMessageLoopWhile(const std::function<bool()>& going) {
    int exitCode = 0;
    if (RunMessages(going, exitCode)) return true;
    PostQuitMessage(exitCode);
    return false;
}

bool PumpPendingMessages() {
    // Asking whether anything is queued costs far less than an empty
    // PeekMessage (which also flushes surfaces and yields), and long work
    // asks at every file.
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) return true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        Deliver(msg);
    }
    return true;
}

}  // namespace suite
