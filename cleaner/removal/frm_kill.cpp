// frmKill: showing the window, the removal, leaving, the about message and
// the progress animation.
#include "cleaner/removal/frm_kill.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/controls.h"
#include "common/scope.h"

namespace purgex {

namespace {

constexpr wchar_t kWindowClass[] = L"PurgexKill";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kClientWidth = 5415, kClientHeight = 3945;  // twips
constexpr int kIconId = 1;

// The controls the window's busy state switches off; cmdAbout never is.
constexpr KillCtl kKillControls[] = {KillCtl::cmdFix0, KillCtl::cmdFix1,  KillCtl::cmdFix2,
                                     KillCtl::cmdFix3, KillCtl::cmdFix4,  KillCtl::cmdReport,
                                     KillCtl::cmdKill, KillCtl::cmdNoKill};

constexpr wchar_t kAboutText[] =
    L" -- -- -- -- Thong Tin Tac Gia -- -- -- -- \n"
    L"\n"
    L"\n"
    L"Name: Solvane\n"
    L"\n"
    L"Email: support@example.com\n"
    L"\n"
    L"Websites: http://www.example.com\n"
    L"\n"
    L"-----------------\n"
    L"Special Thank To:\n"
    L"File browser: the Solvane shell team\n"
    L"MD5: the Solvane crypto team";

}  // namespace

frmKill::~frmKill() {
    Destroy();
}

bool frmKill::Show(HWND owner) {
    if (!handle()) {
        if (!Create({kWindowClass, kKillCaption, kWindowStyle, kClientWidth, kClientHeight, owner, kIconId},
                    SW_HIDE))
            return false;
        PlaceBeside(owner);
    }
    ShowWindow(handle(), IsIconic(handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(handle());
    return true;
}

// To the right of the main window where the screen has room, else at the
// right edge of the screen; level with its top.
void frmKill::PlaceBeside(HWND owner) {
    RECT main{}, own{}, area{};
    if (!owner || !GetWindowRect(owner, &main) || !GetWindowRect(handle(), &own)) return;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int width = own.right - own.left, height = own.bottom - own.top;
    int left = main.right;
    if (left + width > area.right) left = area.right - width;
    int top = main.top;
    if (top + height > area.bottom) top = area.bottom - height;
    SetWindowPos(handle(), nullptr, std::max(left, static_cast<int>(area.left)),
                 std::max(top, static_cast<int>(area.top)), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void frmKill::EnableKillControls(bool enabled) {
    for (KillCtl id : kKillControls) EnableWindow(controls_[id], enabled);
}

void frmKill::OnClick(int id, HWND) {
    switch (controls_.IdOf(id)) {
        case KillCtl::cmdKill:
            Kill();
            break;
        case KillCtl::cmdReport:
            report_.ShowAgain();
            break;
        case KillCtl::cmdNoKill:
            LeaveWithoutKilling();
            break;
        case KillCtl::cmdAbout:
            ShowAbout();
            break;
        default:
            break;
    }
}

void frmKill::OnTimer(UINT_PTR id) {
    if (id != kTimer1) return;
    suite::ProgressBar bar(controls_[KillCtl::B1]);
    const int value = bar.Value() + 1;
    bar.SetValue(value > 99 ? 0 : value);
}

bool frmKill::OnClose() {
    // Not while the removal runs: it works on through the window's events.
    return !busy_;
}

void frmKill::EnableTimer(bool enabled) {
    if (enabled)
        SetTimer(handle(), kTimer1, 1, nullptr);
    else
        KillTimer(handle(), kTimer1);
}

KillRequest frmKill::ReadRequest() const {
    KillRequest request = results_.KillRows();
    request.repairs.system = suite::CheckBox(FixBox(1)).IsChecked();
    request.repairs.hosts = suite::CheckBox(FixBox(2)).IsChecked();
    request.repairs.autorun = suite::CheckBox(FixBox(3)).IsChecked();
    return request;
}

void frmKill::Kill() {
    if (busy_) return;
    std::wstring storeProblem;
    if (!RemoveFindings(storeProblem)) return;
    if (storeProblem.empty())
        MessageBoxW(handle(), kKillDoneMessage, L"OK!", MB_OK | MB_ICONINFORMATION);
    else
        MessageBoxW(handle(), storeProblem.c_str(), L"Error!", MB_OK | MB_ICONEXCLAMATION);
}

// The busy state holds while the removal runs and ends on every way out, a
// thrown failure included: the window must never stay unclosable. False
// when the program is closing: its windows and lists are going.
bool frmKill::RemoveFindings(std::wstring& storeProblem) {
    const suite::ScopedFlag busy(busy_);
    EnableTimer(true);
    DisableKillControls();
    const suite::ScopeExit idle([this] {
        if (!handle()) return;
        EnableKillControls();
        EnableTimer(false);
        suite::ProgressBar(controls_[KillCtl::B1]).SetValue(0);
    });
    const KillRequest request = ReadRequest();
    work_.Begin();
    const RemovalResult result = RunKill(request, work_);
    if (result.abandoned || !handle()) return false;
    results_.RemoveDealt(result);
    storeProblem = result.storeProblem;
    return true;
}

void frmKill::LeaveWithoutKilling() {
    results_.ReturnToIdle();
    report_.Unload();
    Destroy();
}

void frmKill::ShowAbout() {
    MessageBoxW(handle(), kAboutText, L"About Me", MB_OK | MB_ICONINFORMATION);
}

}  // namespace purgex
