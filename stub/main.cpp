// Latchkin entry point: the unlock window over the program's own file, and
// its message loop.
#include <windows.h>

#include <objbase.h>

#include "common/message_loop.h"
#include "stub/frm_unlock.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    // The shell's folder browser and its open action want COM on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    latchkin::frmUnlock window;
    window.SetClosedHandler([] { PostQuitMessage(0); });
    if (!window.Create(show)) return 1;
    return suite::RunMessageLoop();
}
