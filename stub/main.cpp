// Latchkin entry point: shows the unlock window and runs its message loop.
#include <windows.h>

#include "common/message_loop.h"
#include "stub/frm_unlock.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    latchkin::frmUnlock window;
    window.SetClosedHandler([] { PostQuitMessage(0); });
    if (!window.Create(show)) return 1;
    return suite::RunMessageLoop();
}
