#include "locker/frm_main.h"

#include "common/ui.h"

namespace sealdex {

HWND CreateMainWindow(HINSTANCE instance) {
    // Fixed single border, no maximise box.
    return suite::CreateTopWindow(
        instance, {L"SealdexMain", kMainCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                   7200, 5400, suite::QuitOnDestroyProc});
}

}  // namespace sealdex
