#include "stub/frm_unlock.h"

#include "common/ui.h"

namespace latchkin {

HWND CreateUnlockWindow(HINSTANCE instance) {
    // Fixed single border, no minimise or maximise box.
    return suite::CreateTopWindow(
        instance, {L"LatchkinUnlock", kUnlockCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 6360, 2295,
                   suite::QuitOnDestroyProc});
}

}  // namespace latchkin
