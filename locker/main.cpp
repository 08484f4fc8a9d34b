// Sealdex entry point: shows the main window and runs its message loop.
#include <windows.h>

#include "common/message_loop.h"
#include "locker/frm_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    sealdex::frmMain window;
    window.SetClosedHandler([] { PostQuitMessage(0); });
    if (!window.Create(show)) return 1;
    return suite::RunMessageLoop();
}
