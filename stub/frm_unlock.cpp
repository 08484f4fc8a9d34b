#include "stub/frm_unlock.h"

namespace latchkin {

bool frmUnlock::Create(int show) {
    // Fixed single border, no minimise or maximise box.
    return Window::Create({L"LatchkinUnlock", kUnlockCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 6360,
                           2295, nullptr, 0, suite::Background::White},
                          show);
}

}  // namespace latchkin
