// What every program's main and every long routine share: the common
// controls, the message loop, and letting pending events run during long
// work.
#pragma once

#include <windows.h>

#include <functional>

namespace suite {

// Registers the common controls the suite uses (list views, status and
// progress bars, tabs, ...). Once per process; Window::Create calls it.
void InitCommonControls();

// Offers a message to the active window of ours first: its accelerators,
// then the dialog keys (Tab and the arrows move between controls). True when
// the message was handled and must not be dispatched.
bool PreTranslate(MSG& msg);

// The program's message loop, until WM_QUIT; gives its exit code.
int RunMessageLoop();

// The same loop while `going` holds (checked before each message). False when
// the program quit meanwhile; the quit message is then put back, so that the
// loop further out ends too.
bool RunMessageLoopWhile(const std::function<bool()>& going);

// Lets every pending window event run, as long work does at fixed points so
// that the window repaints and its Stop button works; keys get the same first
// look as in the main loop (PreTranslate). Gives false once the
// program has been asked to quit (the quit message is put back for the main
// loop).
bool PumpPendingMessages();

}  // namespace suite
