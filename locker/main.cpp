// Sealdex entry point: shows the main window and runs its message loop.
#include <windows.h>

#include <commctrl.h>

#include "common/ui.h"
#include "locker/frm_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    if (!sealdex::CreateMainWindow(instance)) return 1;
    return suite::RunMessageLoop();
}
