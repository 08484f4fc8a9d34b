/*
 * Installs a heap-allocated handler on a control and passes it messages ahead of the control's own
 * procedure. SubclassProc gets the handler back from its reference data, and DefSubclassProc takes
 * over when the handler returns false or, with exceptions enabled, throws. The handler belongs to
 * the subclass once installed.
 */
#include "common/subclass.h"

#include <commctrl.h>

#include <memory>
#include <utility>

namespace suite {

namespace {

bool Handle(ControlHandler& handler, const ControlMessage& message, LRESULT& result) {
#if defined(__cpp_exceptions)
    try {
        return handler(message, result);
    } catch (...) {
        return false;
    }
#else
    return handler(message, result);
#endif
}

// The handler's own address is the subclass's id and its data, so that one
// control may carry several handlers.
LRESULT CALLBACK SubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data) {
    auto* handler = reinterpret_cast<ControlHandler*>(data);
    // The last message a window receives: the handler is not called for it, but removed and
    // deleted here.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, SubclassProc, id);
        delete handler;
        return DefSubclassProc(control, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (Handle(*handler, ControlMessage{control, message, wParam, lParam}, result)) return result;
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

LRESULT CallOriginal(const ControlMessage& message) {
    return DefSubclassProc(message.control, message.message, message.wParam, message.lParam);
}

bool SubclassControl(HWND control, ControlHandler handler) {
    if (!control || !handler) return false;
    std::unique_ptr<ControlHandler> owned(new ControlHandler(std::move(handler)));
    const auto data = reinterpret_cast<DWORD_PTR>(owned.get());
    if (!SetWindowSubclass(control, SubclassProc, static_cast<UINT_PTR>(data), data)) return false;
    // SubclassProc now owns the handler; on the failed return above, the unique_ptr still frees
    // it.
    owned.release();
    return true;
}

}  // namespace suite
