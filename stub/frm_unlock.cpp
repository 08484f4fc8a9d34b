#include "stub/frm_unlock.h"

#include "common/ui.h"

namespace latchkin {

namespace {

LRESULT CALLBACK UnlockProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateUnlockWindow(HINSTANCE instance) {
    // Fixed single border, no minimise or maximise box.
    return suite::CreateTopWindow(
        instance,
        {L"LatchkinUnlock", kUnlockCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 6360, 2295, UnlockProc});
}

}  // namespace latchkin
