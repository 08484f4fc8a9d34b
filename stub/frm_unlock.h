// frmUnlock: the stub's only window. It loads the description of its locked
// file, shows the lock message, the file's icon and the hint, and restores
// the file for the right password or key file ("Run", Enter, "Save").
#pragma once

#include <windows.h>

#include <string>

#include "common/control_table.h"
#include "common/handles.h"
#include "common/ui.h"
#include "common/window.h"
#include "common/window_work_host.h"
#include "stub/restore.h"
#include "stub/unlock.h"

namespace latchkin {

// The window's caption; tests find the window by it.
constexpr wchar_t kUnlockCaption[] = L"Enter Password - Sealdex Final Version";

// The controls of the window, by their names, in tab order.
enum class Ctl {
    Bar1,         // progress of a restore; shown once a password is accepted
    fm,           // white frame holding the rest; kept centred
    Label1,       // the lock message (Unicode label, red, bold)
    picFileIcon,  // the original file's icon
    Command1,     // "Choose key to open": a key file's fingerprint into the password box
    txtPassword,  // the password, or a key file's fingerprint
    cmdUnlock,    // "Run": restore into the Templates folder and open
    cmdSaveFile,  // "Save": restore into a chosen folder
    lblHints,     // the hint line (Unicode label)
    Count
};

// The window is the restore's host: it shows the messages, empties the
// password box, shows Bar1 and lets its events run. What it asks outside
// itself (the key file, the folder, the Templates folder, the shell open) is
// virtual, so that tests answer it.
class frmUnlock : public suite::Window, public RestoreHost {
public:
    // `lockedPath`: the file whose description is loaded and restored: the
    // program's own file (through its module path, so a renamed locked file
    // still finds its description) unless a test gives another.
    explicit frmUnlock(std::wstring lockedPath = suite::OwnProgramPath());

    // Creates the window and loads the description. A changed description
    // shows "Nice try! ;)" and gives false: the stub ends without a window.
    bool Create(int show = SW_SHOW);

    LoadStatus status() const { return status_; }
    bool restoring() const { return restoring_; }

    // The choosers: the open-file dialog in "c:\", and the shell's folder
    // browser opening on the locked file's folder.
    virtual std::wstring ChooseKeyFile();
    std::wstring ChooseFolder() override { return BrowseForFolder(handle(), FolderOf(lockedPath_)); }

    // RestoreHost.
    suite::WorkHost& Work() override { return work_; }
    HWND Owner() override { return handle(); }
    void ShowMessage(const std::wstring& text, const wchar_t* title, UINT icon) override;
    void PasswordRefused() override;
    void PasswordAccepted() override;

protected:
    bool OnCreate() override;
    void OnClick(int id, HWND control) override;
    void OnCommand(int id, int code, HWND control) override;
    void OnSize(int width, int height) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    HBRUSH OnControlColor(UINT message, HDC dc, HWND control) override;
    bool OnClose() override;

private:
    HWND control(Ctl id) const { return controls_[id]; }

    // frm_unlock_layout.cpp: fonts, colours and captions; the resize rule; the icon.
    void SetUpControls();
    void Layout();
    void DrawIcon(const DRAWITEMSTRUCT& item) const;

    void Load();
    void ChooseKey();
    void Restore(RestoreAction action);
    void SetInputsEnabled(bool enabled);

    std::wstring lockedPath_;
    suite::ControlTable<Ctl> controls_;
    suite::GdiObject boldFont_;
    suite::WindowWorkHost work_;
    LoadStatus status_ = LoadStatus::NotLocked;
    LockInfo info_;
    bool restoring_ = false;
    bool closeAsked_ = false;  // closed while a restore ran: it stops, then the window goes
};

}  // namespace latchkin
