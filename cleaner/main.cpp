// Purgex entry point: the main window and the program's message loop.
// Closing the main window ends the program.
//
// The cleaner's windows use the platform's own dialogs, never the common
// dialog control that a start-up step once installed into the system folder,
// so nothing is written there and no registration is started.
#include <windows.h>

#include "cleaner/frm_main.h"
#include "common/message_loop.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    purgex::frmMain window;
    window.SetEvents({[] { PostQuitMessage(0); }, nullptr});
    if (!window.Create(show)) return 1;
    return suite::RunMessageLoop();
}
