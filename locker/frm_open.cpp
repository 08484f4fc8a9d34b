// frmOpen's state and messages: the locked file read and checked, its
// program compared with the stubs Sealdex writes, the key file and the
// folder chosen, and the stub's restore run by "Save" or Enter, one at a
// time, with the window as its host.
#include "locker/frm_open.h"

#include <objbase.h>

#include "common/file_find.h"
#include "common/scope.h"
#include "common/text.h"
#include "common/ui.h"
#include "locker/program_check.h"
#include "stub/file_name.h"
#include "stub/texts.h"
#include "uniui/msgbox.h"
#include "uniui/open_dialog.h"

namespace sealdex {

namespace {

constexpr suite::WindowDef kOpenWindow = {
    L"SealdexOpen",
    kOpenCaption,
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,  // fixed single border, like the stub's
    6600,
    3360,
    nullptr,
    0,
    suite::Background::White,
};

}  // namespace

bool frmOpen::Create(HWND owner, int show) {
    owner_ = owner;
    const latchkin::OpenedLock lock = latchkin::OpenLockedFile(lockedPath_);
    if (lock.status == latchkin::LoadStatus::Tampered) {
        Ask(latchkin::texts::kTamperedText, latchkin::texts::kTamperedTitle, MB_OK | MB_ICONERROR);
        return false;
    }
    if (lock.status != latchkin::LoadStatus::Loaded) {
        Ask(open_texts::kNotLocked, open_texts::kErrorTitle, MB_OK | MB_ICONERROR);
        return false;
    }
    // The window keeps the small values; the restore reads the content again.
    info_ = lock.info;
    program_ = CheckLockedProgram(lockedPath_, ownStub_);
    if (program_ != ProgramPart::Known) {
        const MessageText warning = InLanguage(kAlteredProgram, language_);
        Ask(warning.text, warning.title, warning.style, warning.localisedBox);
    }
    suite::WindowDef def = kOpenWindow;
    def.owner = owner;
    if (!Window::Create(def, show)) return false;
    SetFocus(control(OpenCtl::txtPassword));
    return true;
}

int frmOpen::Ask(const std::wstring& text, const std::wstring& title, UINT style, bool localised) {
    HWND owner = handle() ? handle() : owner_;
    if (localised) return uniui::UniMsgBox(text, style, title, owner);
    return MessageBoxW(owner, text.c_str(), title.c_str(), style);
}

void frmOpen::OnCommand(int id, int, HWND) {
    // Enter in the password box saves, as it runs the file in the stub.
    if (!restoring_ && id == IDOK && GetFocus() == control(OpenCtl::txtPassword)) Save();
    if (id == IDCANCEL) Close();  // Escape
}

void frmOpen::OnClick(int id, HWND) {
    const OpenCtl clicked = controls_.IdOf(id);
    if (clicked == OpenCtl::cmdClose) {
        Close();
        return;
    }
    if (restoring_) return;
    switch (clicked) {
        case OpenCtl::cmdChooseKey:
            ChooseKey();
            break;
        case OpenCtl::cmdChooseFolder:
            ChooseSaveFolder();
            break;
        case OpenCtl::cmdSave:
            Save();
            break;
        default:
            break;
    }
}

std::wstring frmOpen::ChooseKeyFile() {
    uniui::OpenDialogRequest request;
    request.title = latchkin::texts::kKeyFileTitle;
    return uniui::ShowOpenDialog(request,
                                 {latchkin::FolderOf(lockedPath_), suite::WidenAscii(kProgramTitle)});
}

std::wstring frmOpen::BrowseFolder(const std::wstring& start) {
    // The shell's folder browser wants COM on this thread; Sealdex starts none.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring folder = latchkin::BrowseForFolder(handle(), start);
    if (SUCCEEDED(com)) CoUninitialize();
    return folder;
}

// As the stub's: a cancelled choice leaves the box as it was; a key file
// that cannot serve as a key is refused with the reason.
void frmOpen::ChooseKey() {
    const std::wstring path = ChooseKeyFile();
    if (path.empty()) return;
    const latchkin::KeyFilePassword key = latchkin::PasswordFromKeyFile(path);
    if (!key.ok) {
        Ask(key.error, latchkin::texts::kErrorTitle, MB_OK | MB_ICONERROR);
        return;
    }
    SetWindowTextW(control(OpenCtl::txtPassword), key.password.c_str());
}

void frmOpen::ChooseSaveFolder() {
    const std::wstring folder = BrowseFolder(suite::WindowText(control(OpenCtl::txtFolder)));
    if (!folder.empty()) SetWindowTextW(control(OpenCtl::txtFolder), folder.c_str());
}

// One restore at a time: its work lets the window's events run, so the
// inputs are disabled until it is over. A restored file, or a changed one,
// closes the window as it ends the stub.
void frmOpen::Save() {
    if (restoring_) return;
    folder_ = suite::WindowText(control(OpenCtl::txtFolder));
    const DWORD attributes = GetFileAttributesW(folder_.c_str());
    if (folder_.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Ask(open_texts::kNoFolder, open_texts::kErrorTitle, MB_OK | MB_ICONEXCLAMATION);
        SetFocus(control(OpenCtl::txtFolder));
        return;
    }
    if (!MayReplaceIn(folder_)) return;
    {
        const suite::ScopedFlag restoring(restoring_);
        SetInputsEnabled(false);
        const suite::ScopeExit enableInputs([this] { SetInputsEnabled(true); });
        work_.Begin();
        lastResult_ = latchkin::RestoreFile(lockedPath_, suite::WindowText(control(OpenCtl::txtPassword)),
                                            latchkin::RestoreAction::Save, *this);
    }
    if (closeAsked_ || lastResult_.outcome == latchkin::RestoreOutcome::Restored ||
        lastResult_.outcome == latchkin::RestoreOutcome::Tampered) {
        Destroy();
        return;
    }
    SetFocus(control(OpenCtl::txtPassword));
}

void frmOpen::SetInputsEnabled(bool enabled) {
    for (const OpenCtl id : {OpenCtl::cmdChooseKey, OpenCtl::txtPassword, OpenCtl::cmdChooseFolder,
                             OpenCtl::txtFolder, OpenCtl::cmdSave})
        EnableWindow(control(id), enabled);
}

bool frmOpen::OnClose() {
    if (!restoring_) return true;
    // The restore stops at its next point; Save then closes the window.
    closeAsked_ = true;
    work_.RequestStop();
    return false;
}

void frmOpen::ShowMessage(const std::wstring& text, const wchar_t* title, UINT icon) {
    if (closeAsked_) return;  // the user has left
    Ask(text, title, MB_OK | icon);
}

void frmOpen::PasswordRefused() {
    SetWindowTextW(control(OpenCtl::txtPassword), L"");
}

void frmOpen::PasswordAccepted() {
    ShowWindow(control(OpenCtl::Bar1), SW_SHOW);
}

// A file of the restored file's name in the folder is replaced only after a
// question; "No" writes nothing.
bool frmOpen::MayReplaceIn(const std::wstring& folder) {
    const latchkin::RestoreName name = latchkin::SafeRestoreName(latchkin::ShownText(info_, info_.fileName));
    if (name.verdict != latchkin::NameVerdict::Usable) return true;  // the restore says why not
    const std::wstring target =
        folder.back() == L'\\' || folder.back() == L'/' ? folder + name.name : folder + L'\\' + name.name;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    return Ask(target + open_texts::kReplaceQuestion, suite::WidenAscii(kProgramTitle),
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace sealdex
