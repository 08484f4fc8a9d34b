// frmUnlock's state and messages: the description loaded and checked, the
// key file chosen, and the restore run from "Run", Enter or "Save", one at a
// time, with the window as its host. The table, drawing and resize rule are
// in frm_unlock_layout.cpp.
#include "stub/frm_unlock.h"

#include "common/scope.h"
#include "common/strong_crypto.h"
#include "common/text.h"
#include "common/ui.h"
#include "stub/texts.h"
#include "uniui/label.h"
#include "uniui/open_dialog.h"
#include "uniui/single_byte.h"

namespace latchkin {

namespace {

constexpr suite::WindowDef kUnlockWindow = {
    L"LatchkinUnlock",
    kUnlockCaption,
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,  // fixed single border, no minimise or maximise box
    6360,
    2295,
    nullptr,
    0,
    suite::Background::White,
};

}  // namespace

bool frmUnlock::Create(int show) {
    if (!Window::Create(kUnlockWindow, show)) return false;
    SetFocus(control(Ctl::txtPassword));
    return true;
}

// The description of the locked file, checked; a file that is no locked file
// leaves the lock message alone, without icon or hint.
void frmUnlock::Load() {
    OpenedLock lock = OpenLockedFile(lockedPath_);
    status_ = lock.status;
    if (status_ == LoadStatus::Tampered) {
        MessageBoxW(nullptr, texts::kTamperedText, texts::kTamperedTitle, MB_OK | MB_ICONERROR);
        return;
    }
    if (status_ != LoadStatus::Loaded) return;
    // The window keeps the small values; a restore reads the content again.
    info_ = std::move(lock.info);
    InvalidateRect(control(Ctl::picFileIcon), nullptr, TRUE);
    uniui::Label hints(control(Ctl::lblHints));
    hints.SetCaption(texts::kHintPrefix + ShownText(info_, info_.hint));
    hints.Refresh();
}

void frmUnlock::OnCommand(int id, int, HWND) {
    // Enter, which the message loop turns into IDOK, runs the file as "Run" does.
    if (!restoring_ && id == IDOK && GetFocus() == control(Ctl::txtPassword)) Restore(RestoreAction::Run);
}

void frmUnlock::OnClick(int id, HWND) {
    if (restoring_) return;
    switch (controls_.IdOf(id)) {
        case Ctl::Command1:
            ChooseKey();
            break;
        case Ctl::cmdUnlock:
            Restore(RestoreAction::Run);
            break;
        case Ctl::cmdSaveFile:
            Restore(RestoreAction::Save);
            break;
        default:
            break;
    }
}

std::wstring frmUnlock::ChooseKeyFile() {
    uniui::OpenDialogRequest request;
    request.title = texts::kKeyFileTitle;
    return uniui::ShowOpenDialog(request, {texts::kKeyFileFolder, texts::kProgramTitle});
}

// A cancelled choice leaves the box as it was; a key file that cannot serve
// as a key is refused with the reason.
void frmUnlock::ChooseKey() {
    const std::wstring path = ChooseKeyFile();
    if (path.empty()) return;
    const KeyFilePassword key = PasswordFromKeyFile(path);
    if (!key.ok) {
        MessageBoxW(handle(), key.error.c_str(), texts::kErrorTitle, MB_OK | MB_ICONERROR);
        return;
    }
    SetWindowTextW(control(Ctl::txtPassword), key.password.c_str());
}

// One restore at a time: the cipher's work lets the window's events run, so
// its inputs are disabled until the restore is over.
void frmUnlock::Restore(RestoreAction action) {
    if (restoring_) return;
    RestoreResult result;
    {
        // Undone on every way out, so that a failure can never leave the
        // window refusing to close or without its inputs.
        const suite::ScopedFlag restoring(restoring_);
        SetInputsEnabled(false);
        const suite::ScopeExit enableInputs([this] { SetInputsEnabled(true); });
        work_.Begin();
        std::wstring password = suite::WindowText(control(Ctl::txtPassword));
        result = RestoreFile(lockedPath_, password, action, *this);
        suite::WipeText(password);
    }
    // A restored file, or a "Save" without a folder, ends the stub; so does a
    // close that waited for the restore.
    if (closeAsked_ || result.outcome == RestoreOutcome::Restored ||
        result.outcome == RestoreOutcome::Cancelled || result.outcome == RestoreOutcome::Tampered) {
        Destroy();
        return;
    }
    SetFocus(control(Ctl::txtPassword));
}

void frmUnlock::SetInputsEnabled(bool enabled) {
    for (Ctl id : {Ctl::Command1, Ctl::txtPassword, Ctl::cmdUnlock, Ctl::cmdSaveFile})
        EnableWindow(control(id), enabled);
}

bool frmUnlock::OnClose() {
    if (!restoring_) return true;
    // The cipher stops at its next point; Restore then closes the window.
    closeAsked_ = true;
    work_.RequestStop();
    return false;
}

void frmUnlock::ShowMessage(const std::wstring& text, const wchar_t* title, UINT icon) {
    if (closeAsked_) return;  // the user has left
    MessageBoxW(handle(), text.c_str(), title, MB_OK | icon);
}

void frmUnlock::PasswordRefused() {
    SetWindowTextW(control(Ctl::txtPassword), L"");
}

void frmUnlock::PasswordAccepted() {
    ShowWindow(control(Ctl::Bar1), SW_SHOW);
}

}  // namespace latchkin
