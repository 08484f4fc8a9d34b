// Purgex entry point: the main window and the program's message loop.
// Closing the main window ends the program. "/scan" and its options run a
// scan from the command line instead (scripted_scan.h).
//
// The cleaner's windows use the platform's own dialogs, never the common
// dialog control that a start-up step once installed into the system folder,
// so nothing is written there and no registration is started.
//
// A 32-bit Purgex on 64-bit Windows sees the files as the 64-bit one does
// (native_path.h): the real System32, where 64-bit copies sit.
#include <windows.h>

#include "cleaner/command_line.h"
#include "cleaner/frm_main.h"
#include "cleaner/scan/scan_rules.h"
#include "cleaner/scripted_scan.h"
#include "common/message_loop.h"
#include "common/native_path.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    suite::SeeNativeSystemFolder();
    const std::vector<std::wstring> args = purgex::ProgramArguments();
    const purgex::CommandLine line = purgex::ParseCommandLine(args);
    if (line.scan || line.help || !line.error.empty()) {
        // Even bad arguments keep quiet when /quiet is among them.
        bool quiet = false;
        for (const std::wstring& arg : args) quiet = quiet || purgex::SameIgnoringAsciiCase(arg, L"/quiet");
        return purgex::RunCommandLine(line, quiet, show);
    }
    purgex::frmMain window;
    window.SetEvents({[] { PostQuitMessage(0); }, nullptr, nullptr});
    if (!window.Create(show)) return 1;
    return suite::RunMessageLoop();
}
