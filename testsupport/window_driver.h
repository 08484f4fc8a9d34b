// Driving windows in a test the way a user does: find a control by its id or
// its caption, click it, read and set its text, answer the message boxes it
// shows, and let real events run until something holds.
//
//   testsupport::WindowDriver ui(window.handle());
//   ui.Click(Ctl::cmdStart);
//   EXPECT_EQ(ui.Text(Ctl::lblx1), L"...");
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/control_table.h"

namespace testsupport {

class WindowDriver {
public:
    explicit WindowDriver(HWND window) : window_(window) {}
    HWND window() const { return window_; }

    // Any control of the window, inside frames too: by control id, by a
    // table's id, or by its caption (optionally of one window class).
    HWND Control(int id) const;
    template <typename Id>
    HWND Control(Id id) const {
        return Control(suite::ControlId(id));
    }
    HWND ControlByCaption(const std::wstring& caption, const wchar_t* className = nullptr) const;

    // A click as the button sees it (BM_CLICK): it acts only when enabled.
    template <typename Id>
    void Click(Id id) const {
        Click(Control(id));
    }
    static void Click(HWND control);

    template <typename Id>
    std::wstring Text(Id id) const {
        return Text(Control(id));
    }
    static std::wstring Text(HWND control);
    template <typename Id>
    void SetText(Id id, const std::wstring& text) const {
        SetText(Control(id), text);
    }
    static void SetText(HWND control, const std::wstring& text);

    template <typename Id>
    bool Enabled(Id id) const {
        return IsWindowEnabled(Control(id)) != FALSE;
    }
    // Its own visibility flag, whether or not a parent hides it.
    template <typename Id>
    bool Shown(Id id) const {
        return (GetWindowLongW(Control(id), GWL_STYLE) & WS_VISIBLE) != 0;
    }

private:
    HWND window_;
};

// Lets real events run until `done` holds; false after the time-out.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 120000);

// Waits, letting messages run, until the runner's drives C: and D: are
// there (Wine maps them a moment after the prefix starts).
bool WaitForTestDrives();

// Lets this thread's pending messages run for about `ms` milliseconds.
void PumpFor(DWORD ms);

// Long enough that a window's next offer of events during long work looks at
// its queue: what was posted before then is handled there.
void PastTheLookPace();

// The control's rectangle inside its parent, in pixels.
RECT RectInParent(HWND control);

// The first visible dialog (a message box, a file or folder chooser) of the
// process, once it shows one; null after the time-out.
HWND WaitForDialogOf(DWORD process, DWORD timeoutMs = 20000);

// The same without waiting: the first visible dialog of the process now, or
// null.
HWND VisibleDialogOf(DWORD process = GetCurrentProcessId());

// Runs `action` once, on this thread, at the first timer tick after `ms`:
// whenever events run, a modal dialog's own loop included. For acting on a
// window while the code under test waits in such a loop.
void RunLater(UINT ms, std::function<void()> action);

// Runs `action` with the first dialog of this process that shows while
// events run, `settleMs` after it was first seen (a dialog still filling its
// controls when it shows). Looks every 50 ms.
void WhenDialogShows(std::function<void(HWND dialog)> action, UINT settleMs = 0);

// A message box that was shown: its title, text and icon (MB_ICONERROR,
// MB_ICONEXCLAMATION, MB_ICONINFORMATION, MB_ICONQUESTION, or 0).
struct ShownMessage {
    std::wstring title;
    std::wstring text;
    UINT icon = 0;
};

// While alive, answers every message box that this thread shows and records
// what it said: with the next queued answer (IDYES, IDNO, ...), or with the
// box's default button when none is queued.
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    void Answer(int button);
    const std::vector<ShownMessage>& shown() const;
};

}  // namespace testsupport
