// frmKill ("Kill Virus"): where the user decides what becomes of a scan's
// findings. It removes them (the removal and the ticked repairs), shows the
// virus report again, or gives up and returns the main window to idle. It
// shows no findings itself: it takes the main window's records as plain
// rows and hands back what the removal dealt with, through ScanResults.
#pragma once

#include <windows.h>

#include "cleaner/main_window_link.h"
#include "cleaner/removal/frm_report.h"
#include "cleaner/removal/removal.h"
#include "common/control_table.h"
#include "common/handles.h"
#include "common/window.h"
#include "common/window_work_host.h"

namespace purgex {

constexpr wchar_t kKillCaption[] = L"Kill Virus";
constexpr wchar_t kKillDoneMessage[] = L"Da diet xong!";

// The controls of the window, in the order they are listed on screen.
enum class KillCtl {
    Label1,     // the heading, bold
    cmdFix0,    // "delete every marked file": shown, not read
    cmdFix1,    // system repair: the registry table
    cmdFix4,    // "registry repair": shown, not read (cmdFix1 repairs the registry)
    cmdFix2,    // a fresh hosts file
    cmdFix3,    // autorun.inf of every drive but A
    cmdAbout,   // the about message; a picture button never disabled
    B1,         // the progress animation while the removal runs
    cmdReport,  // shows the virus report again
    cmdKill,    // the removal and the ticked repairs
    cmdNoKill,  // back to the main window without removing anything
    Count
};

// Timer1: the progress animation, at 1 millisecond.
constexpr UINT_PTR kTimer1 = 1;

class frmKill : public suite::Window {
public:
    frmKill(ScanResults& results, frmReport& report);
    ~frmKill() override;

    // Loads the window when needed, beside the main window `owner`, and
    // shows it; the option boxes keep what the user set while it lives.
    bool Show(HWND owner);

    // A box of the cmdFix array, by its index 0 to 4.
    HWND FixBox(int index) const;
    bool Busy() const { return busy_; }

    void DisableKillControls() { EnableKillControls(false); }
    void EnableKillControls(bool enabled = true);

protected:
    bool OnCreate() override;
    void OnClick(int id, HWND control) override;
    void OnTimer(UINT_PTR id) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    bool OnClose() override;

private:
    void Kill();
    bool RemoveFindings(std::wstring& storeProblem);
    void LeaveWithoutKilling();
    void ShowAbout();
    void EnableTimer(bool enabled);
    KillRequest ReadRequest() const;
    void PlaceBeside(HWND owner);

    ScanResults& results_;
    frmReport& report_;
    suite::ControlTable<KillCtl> controls_;
    suite::GdiObject headingFont_;
    suite::WindowWorkHost work_;  // the removal's: the window's events, its closing
    bool busy_ = false;
};

}  // namespace purgex
