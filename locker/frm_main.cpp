#include "locker/frm_main.h"

namespace sealdex {

bool frmMain::Create(int show) {
    // Fixed single border, no maximise box.
    return Window::Create(
        {L"SealdexMain", kMainCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 7200, 5400,
         nullptr, 0, suite::Background::White},
        show);
}

}  // namespace sealdex
