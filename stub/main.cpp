// Latchkin entry point: shows the unlock window and runs its message loop.
#include <windows.h>

#include <commctrl.h>

#include "common/ui.h"
#include "stub/frm_unlock.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    if (!latchkin::CreateUnlockWindow(instance)) return 1;
    return suite::RunMessageLoop();
}
