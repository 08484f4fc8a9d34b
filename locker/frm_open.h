// frmOpen, "Open Locked File - Sealdex": a locked file's content saved into a
// folder without running the program at its head. The file is read as data
// by the stub's own reading and restore (stub/restore.h), with the stub's
// messages and checks; the window is the restore's host. It warns, before
// the password, when that program is not a stub this version writes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/handles.h"
#include "common/window.h"
#include "common/window_work_host.h"
#include "locker/language.h"
#include "locker/program_part.h"
#include "stub/restore.h"
#include "stub/unlock.h"

namespace sealdex {

constexpr wchar_t kOpenCaption[] = L"Open Locked File - Sealdex";

// The window's own texts, English in both languages as the stub's are.
namespace open_texts {
constexpr wchar_t kNameLabel[] = L"File name:";
constexpr wchar_t kHintLabel[] = L"Hint:";
constexpr wchar_t kChooseKey[] = L"Choose key to open";
constexpr wchar_t kChooseFolder[] = L"Choose folder";
constexpr wchar_t kSave[] = L"Save";
constexpr wchar_t kClose[] = L"Close";
constexpr wchar_t kChooseTitle[] = L"Select Locked File To Open";
constexpr wchar_t kChooseFilter[] = L"Locked files (*.exe)\0*.exe\0All files (*.*)\0*.*\0";
constexpr wchar_t kNotLocked[] = L"This file is not a locked file made by Sealdex.";
constexpr wchar_t kNoFolder[] = L"Please choose a folder to save into.";
constexpr wchar_t kErrorTitle[] = L"Error!";
constexpr wchar_t kReplaceQuestion[] = L" exists already.\r\nDo you want to replace it?";
}  // namespace open_texts

// The controls, in tab order.
enum class OpenCtl {
    picFileIcon,      // the original file's icon, as the locker drew it
    lblNameCaption,   // "File name:"
    lblFileName,      // the name it is saved under
    lblHintCaption,   // "Hint:"
    lblHint,          // the hint
    lblWarning,       // shown when the program at the file's head is not the one Sealdex writes
    cmdChooseKey,     // "Choose key to open": a key file's fingerprint into the password box
    txtPassword,      // the password, or a key file's fingerprint; Enter saves
    cmdChooseFolder,  // "Choose folder"
    txtFolder,        // the folder to save into; the locked file's own at first
    Bar1,             // progress, shown once the password is accepted
    cmdSave,          // "Save"
    cmdClose,         // "Close"
    Count
};

class frmOpen : public suite::Window, public latchkin::RestoreHost {
public:
    // `language`: of the warning. `ownStub`: the stub this program carries,
    // against which the locked file's program is compared.
    frmOpen(std::wstring lockedPath, Language language, std::vector<uint8_t> ownStub);

    // Reads and checks the locked file and creates the window hidden, owned
    // by `owner`: run it with RunModal. A file that is no locked file, or a
    // changed one, is refused with its message (false, no window); an
    // altered program is warned of first.
    bool Create(HWND owner, int show = SW_HIDE);

    ProgramPart program() const { return program_; }
    bool restoring() const { return restoring_; }
    const latchkin::RestoreResult& lastResult() const { return lastResult_; }

    // The choosers, virtual so that tests answer them.
    virtual std::wstring ChooseKeyFile();
    virtual std::wstring BrowseFolder(const std::wstring& start);

    // RestoreHost.
    suite::WorkHost& Work() override { return work_; }
    HWND Owner() override { return handle(); }
    void ShowMessage(const std::wstring& text, const wchar_t* title, UINT icon) override;
    void PasswordRefused() override;
    void PasswordAccepted() override;
    std::wstring ChooseFolder() override { return folder_; }
    std::wstring Templates() override { return {}; }  // "Save" only: the Templates folder is not touched

protected:
    bool OnCreate() override;
    void OnClick(int id, HWND control) override;
    void OnCommand(int id, int code, HWND control) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    HBRUSH OnControlColor(UINT message, HDC dc, HWND control) override;
    bool OnClose() override;

    // Message boxes, owned by the window (by its owner before it exists);
    // `localised`: the box with Vietnamese buttons.
    virtual int Ask(const std::wstring& text, const std::wstring& title, UINT style, bool localised = false);

private:
    HWND control(OpenCtl id) const { return controls_[id]; }

    // frm_open_layout.cpp: fonts and colours, the icon.
    void SetUpControls();
    void DrawIcon(const DRAWITEMSTRUCT& item) const;

    void ChooseKey();
    void ChooseSaveFolder();
    void Save();
    bool MayReplaceIn(const std::wstring& folder);
    void SetInputsEnabled(bool enabled);

    std::wstring lockedPath_;
    HWND owner_ = nullptr;
    Language language_;
    std::vector<uint8_t> ownStub_;
    suite::ControlTable<OpenCtl> controls_;
    suite::GdiObject boldFont_;
    suite::WindowWorkHost work_;
    latchkin::LockInfo info_;
    ProgramPart program_ = ProgramPart::Unread;
    std::wstring folder_;  // the folder of the restore that runs
    latchkin::RestoreResult lastResult_;
    bool restoring_ = false;
    bool closeAsked_ = false;  // closed while a restore ran: it stops, then the window goes
};

}  // namespace sealdex
