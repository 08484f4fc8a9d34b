// The suite's one way to subclass a control: a handler sees the control's
// messages first and hands on what it does not handle. It lives as long as
// the control and is removed with it; nothing it throws reaches the
// platform's dispatcher.
#pragma once

#include <windows.h>

#include <functional>

namespace suite {

struct ControlMessage {
    HWND control;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The control's own procedure (and any subclass installed before this one)
// for the message: for a handler that adds to the default answer.
LRESULT CallOriginal(const ControlMessage& message);

// True when the handler dealt with the message and set `result`; false hands
// it on to the control's own procedure.
using ControlHandler = std::function<bool(const ControlMessage& message, LRESULT& result)>;

// Gives the control's messages to `handler` first, until the control is
// destroyed. False when the control could not be subclassed.
bool SubclassControl(HWND control, ControlHandler handler);

}  // namespace suite
