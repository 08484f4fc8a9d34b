// Purgex entry point: the start-up check, then the main window and its
// message loop. Closing the main window ends the program.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "cleaner/frm_main.h"
#include "common/fingerprint.h"

namespace {

std::wstring CommonDialogControlPath() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"WinDir", folder, MAX_PATH);
    std::wstring path = length > 0 && length < MAX_PATH ? folder : L"";
    return path + L"\\System32\\Comdlg32.ocx";
}

bool CommonDialogControlInstalled() {
    return suite::FileExists(CommonDialogControlPath());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                              ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    if (!CommonDialogControlInstalled()) {
        // The control would serve only the report's save dialog, and our
        // windows use the platform's own dialogs: nothing is written into the
        // system folder and no registration is started.
    }

    purgex::frmMain window;
    window.SetEvents({[] { PostQuitMessage(0); }, nullptr});
    if (!window.Create(instance, show)) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between the controls.
        if (window.handle() && IsDialogMessageW(window.handle(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
