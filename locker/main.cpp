// Sealdex entry point: one instance at a time; shows the main window and runs
// its message loop.
#include <windows.h>

#include "common/handles.h"
#include "common/message_loop.h"
#include "locker/frm_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    // Held for the program's life; a second start finds it and ends at once.
    suite::UniqueHandle running(CreateMutexW(nullptr, FALSE, L"Local\\Solvane.Sealdex.Running"));
    if (!running || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    sealdex::frmMain window;
    window.SetClosedHandler([] { PostQuitMessage(0); });
    if (!window.Create(show)) return 1;
    return suite::RunMessageLoop();
}
