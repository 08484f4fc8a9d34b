// frmMain's lock: the checks of the Lock button in their order, then the
// lock itself with the window as its host.
#include "common/controls.h"
#include "common/file_find.h"
#include "common/scope.h"
#include "common/strong_crypto.h"
#include "locker/frm_main.h"
#include "locker/stub_image.h"
#include "uniui/msgbox.h"

namespace sealdex {

// Reached from the running lock through LockHost. Once the work is closing, the window may be
// gone, so its button is left alone.
void frmMain::SetStopEnabled(bool enabled) {
    if (!work_.Closing()) Enable(Ctl::cmdStop, enabled);
}

OriginalFile frmMain::OriginalFileChoice() {
    if (Checked(Ctl::opt1)) return OriginalFile::Delete;
    if (Checked(Ctl::opt2)) return OriginalFile::Keep;
    return OriginalFile::Ask;
}

bool frmMain::AskDeleteOriginal() {
    return Show(InLanguage(kDeleteSourceQuestion, language())) == IDYES;
}

void frmMain::LockClicked() {
    if (Text(Ctl::txtHint).empty()) SetText(Ctl::txtHint, L"No hint!");
    Enable(Ctl::cmdExit, false);
    if (ChecksPass()) RunLock();
    // RunLock can return after the window has been destroyed, so the handle is tested before the
    // button is touched.
    if (IsWindow(handle())) Enable(Ctl::cmdExit, true);
}

bool frmMain::ChecksPass() {
    const std::wstring path = Text(Ctl::txtFile);
    if (path.empty()) {
        Show(InEnglish(kPleaseSelectFile));
        return false;
    }
    std::wstring password = Text(Ctl::lblEnterPass);
    const bool typedTwice = !password.empty() && password == Text(Ctl::lblEnterPassAgain);
    const size_t length = password.size();
    // The comparison and the length are taken before the wipe, as the checks below need nothing
    // else. The copy is thus not held while a message box waits for an answer.
    suite::WipeText(password);
    if (!typedTwice) {
        Show(InEnglish(kPasswordError));
        return false;
    }
    // Lengths 1 to 3 raise the question and any answer but Yes ends the checks; 4 passes without
    // it. An empty password has already failed above.
    if (length < 4 && Show(InEnglish(kShortPassword)) != IDYES) return false;
    if (!suite::FileExists(path)) {
        Show(InEnglish(kFileNotFound));
        return false;
    }
    // Only the exact lower-case type: "A.EXE" is not looked at.
    if (Text(Ctl::lblFileType) == L"exe" && IsLockedBefore(path)) {
        Show(InEnglish(kLockedBefore));
        return false;
    }
    return true;
}

void frmMain::RunLock() {
    LockRequest request;
    request.path = Text(Ctl::txtFile);
    request.password = Text(Ctl::lblEnterPass);
    request.hint = Text(Ctl::txtHint);
    request.encipher = Checked(Ctl::optYes);
    request.strong = Checked(Ctl::optStrong);
    request.icon = icon_;
    request.stub = LoadStubImage();

    DisableKey();
    Enable(Ctl::cmdOpenLocked, false);
    work_.Begin();
    LockOutcome outcome;
    {
        // The block ends before ShowOutcome and Close, so the flag covers the lock alone and not
        // the message box that follows.
        const suite::ScopedFlag locking(locking_);
        outcome = LockSelectedFile(request, *this);
    }
    // Stands before the test for closing, so that both ways out of the method wipe the request's
    // password.
    suite::WipeText(request.password);
    if (work_.Closing()) return;  // the window is gone, or the program quits
    EnableKey();
    Enable(Ctl::cmdOpenLocked, true);
    suite::ProgressBar(control(Ctl::Bar1)).SetValue(0);
    ShowOutcome(outcome);
    // Comes after ShowOutcome, so the user sees the result before the window closes.
    if (closeAfterLock_) Close();
}

// A stopped lock ends without a message, since the user asked for it. Refused and Failed show the
// text carried by the outcome, while Locked has a fixed one.
void frmMain::ShowOutcome(const LockOutcome& outcome) {
    switch (outcome.result) {
        case LockResult::Locked:
            Show(InEnglish(kLockedSuccessfully));
            break;
        case LockResult::Stopped:
            break;
        case LockResult::Refused:
            MessageBoxW(handle(), outcome.message.c_str(), L"Error!", MB_OK | MB_ICONEXCLAMATION);
            break;
        case LockResult::Failed:
            uniui::UniMsgBox(outcome.message, MB_OK, L"", handle());
            break;
    }
}

}  // namespace sealdex
