#include "locker/frm_main.h"

#include "common/ui.h"

namespace sealdex {

namespace {

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance) {
    // Fixed single border, no maximise box.
    return suite::CreateTopWindow(
        instance, {L"SealdexMain", kMainCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                   7200, 5400, MainProc});
}

}  // namespace sealdex
