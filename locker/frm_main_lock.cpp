// frmMain's lock: the checks of the Lock button in their order, then the
// lock itself with the window as its host.
#include "common/controls.h"
#include "common/file_find.h"
#include "common/scope.h"
#include "locker/frm_main.h"
#include "locker/stub_image.h"
#include "uniui/msgbox.h"

namespace sealdex {

// The window's side of a running lock: its progress bar, Stop button and
// events, the original-file choice of the "Option" page and the question.
class frmMain::LockRun : public LockHost {
public:
    explicit LockRun(frmMain& window) : w_(window) {}

    void SetProgress(int percent) override { w_.work_.SetProgress(percent); }
    void SetBusy(bool busy) override { w_.work_.SetBusy(busy); }
    bool StopRequested() const override { return w_.work_.StopRequested(); }
    bool PumpEvents() override { return w_.work_.PumpEvents(); }
    void SetStopEnabled(bool enabled) override {
        if (!w_.work_.Closing()) w_.Enable(Ctl::cmdStop, enabled);
    }
    OriginalFile OriginalFileChoice() override {
        if (w_.Checked(Ctl::opt1)) return OriginalFile::Delete;
        if (w_.Checked(Ctl::opt2)) return OriginalFile::Keep;
        return OriginalFile::Ask;
    }
    bool AskDeleteOriginal() override {
        return w_.Show(InLanguage(kDeleteSourceQuestion, w_.language())) == IDYES;
    }

private:
    frmMain& w_;
};

void frmMain::LockClicked() {
    if (Text(Ctl::txtHint).empty()) SetText(Ctl::txtHint, L"No hint!");
    Enable(Ctl::cmdExit, false);
    if (ChecksPass()) RunLock();
    if (IsWindow(handle())) Enable(Ctl::cmdExit, true);
}

bool frmMain::ChecksPass() {
    const std::wstring path = Text(Ctl::txtFile);
    if (path.empty()) {
        Show(InEnglish(kPleaseSelectFile));
        return false;
    }
    const std::wstring password = Text(Ctl::lblEnterPass);
    if (password.empty() || password != Text(Ctl::lblEnterPassAgain)) {
        Show(InEnglish(kPasswordError));
        return false;
    }
    if (password.size() < 4 && Show(InEnglish(kShortPassword)) != IDYES) return false;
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
    request.icon = icon_;
    request.stub = LoadStubImage();

    DisableKey();
    work_.Begin();
    LockOutcome outcome;
    {
        const suite::ScopedFlag locking(locking_);
        LockRun run(*this);
        outcome = LockSelectedFile(request, run);
    }
    if (work_.Closing()) return;  // the window is gone, or the program quits
    EnableKey();
    suite::ProgressBar(control(Ctl::Bar1)).SetValue(0);
    ShowOutcome(outcome);
    if (closeAfterLock_) Close();
}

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
