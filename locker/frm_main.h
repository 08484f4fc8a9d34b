// frmMain: the locker's window. Three pages on a tab strip: "Lock File"
// (the file, the key file or password, the hint, and the lock), "Option"
// (enciphering and what becomes of the original) and "About". Its captions
// switch between English and Vietnamese.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/handles.h"
#include "common/window.h"
#include "common/window_work_host.h"
#include "lockcore/bag.h"
#include "locker/language.h"
#include "locker/lock_operation.h"

namespace sealdex {

constexpr wchar_t kMainCaption[] = L"Solvane Sealdex - Pro Version";
constexpr wchar_t kHomePage[] = L"https://www.example.com/sealdex";
constexpr wchar_t kAuthorAddress[] = L"author@example.com";

// The controls of the window, by their names.
enum class Ctl {
    picBanner,          // the product banner along the top
    chkVN,              // switches the captions to Vietnamese
    lblPro,             // "Pro Version"
    tabPages,           // the tab strip: Lock File, Option, About
    pgLock,             // page "Lock File"
    cmdSelectFile,      // opens the file chooser
    txtFile,            // full path of the file to lock; files can be dropped on it
    picIcon,            // the file's icon on white
    Label1,             // "File name:"
    lblFileName,        // the file's name
    Label22,            // "Size:"
    lblFileSize,        // its size in bytes
    Label33,            // "File type"
    lblFileType,        // its type
    optKeyfile,         // lock by key file
    optPass,            // lock by password
    cmdFileKey,         // opens the key-file chooser
    txtFileKey,         // path of the key file
    label55,            // "Password"
    lblEnterPass,       // the password, or the key file's fingerprint
    label66,            // "Retype password "
    lblEnterPassAgain,  // the password again
    lblViewPass,        // shows the passwords in clear
    label99,            // "Password Quality"
    txtSafe,            // the password's rating, "0 %"
    label77,            // "Hints"
    txtHint,            // the hint stored with the locked file
    lblBar1,            // the progress bar's text, "Encrypt"
    Bar1,               // progress of compressing and enciphering
    cmdStop,            // stops the enciphering
    cmdLock,            // starts the lock
    cmdExit,            // closes the window
    cmdOpenLocked,      // opens a locked file's content without running it (frmOpen)
    pgOption,           // page "Option"
    fm1,                // frame "Encrypt option"
    optNo,              // store the file as it is
    optYes,             // compress and encipher it
    optStrong,          // compress and seal it with AES-256-GCM under a PBKDF2 key
    fm2,                // frame "With Locked File"
    opt1,               // delete the original after the lock
    opt2,               // keep it as a backup
    opt3,               // ask the user
    pgAbout,            // page "About"
    lblProduct,         // "Sealdex", large and blue
    lblTagline,         // "Any file can be locked"
    ll1,                // "Author"
    lblAuthor,          // the maker
    lblWebsiteCaption,  // "Website:"
    lblWebsite,         // the home page's address
    ll2,                // "Based on idea of:"
    lblIdea,            // whose idea
    ll3,                // "Great Thank To:"
    lblThanks,          // who is thanked
    cmdGotoHomePages,   // opens the home page in the browser
    Label2,             // "?": the author's addresses
    Count
};

// The window is the lock's host: its progress bar, Stop button and events,
// the original-file choice of the "Option" page and the question.
class frmMain : public suite::Window, public LockHost {
public:
    frmMain();
    ~frmMain() override;

    // Creates the window, centred on the screen, and shows it.
    bool Create(int show = SW_SHOW);

    // Around a lock: the inputs and the buttons that start work, in order.
    void DisableKey();
    void EnableKey();

    Language language() const;
    bool locking() const { return locking_; }

    // LockHost.
    suite::WorkHost& Work() override { return work_; }
    void SetStopEnabled(bool enabled) override;
    OriginalFile OriginalFileChoice() override;
    bool AskDeleteOriginal() override;

protected:
    bool OnCreate() override;
    void OnClick(int id, HWND control) override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT OnNotify(NMHDR& header) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    HBRUSH OnControlColor(UINT message, HDC dc, HWND control) override;
    bool OnClose() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    HWND control(Ctl id) const { return controls_[id]; }
    std::wstring Text(Ctl id) const;
    void SetText(Ctl id, const std::wstring& text);
    bool Checked(Ctl id) const;
    void Enable(Ctl id, bool enabled);

    // Layout and drawing (frm_main_layout.cpp).
    bool CreateControls();
    void ShowPage(int page);
    void DrawBanner(const DRAWITEMSTRUCT& item) const;
    void DrawIcon(const DRAWITEMSTRUCT& item) const;

    // Choosing (frm_main.cpp).
    void SwitchLanguage();
    void ChooseFile();
    void FileDropped(HDROP drop);
    void ShowFileInformation();
    void ChooseKeyFile();
    void ShowPasswordQuality();
    void OpenLockedFile();
    int Show(const MessageText& message);

    // The checks and the lock (frm_main_lock.cpp).
    void LockClicked();
    bool ChecksPass();
    void RunLock();
    void ShowOutcome(const LockOutcome& outcome);

    suite::ControlTable<Ctl> controls_;
    suite::GdiObject lockFont_, productFont_, linkFont_;
    lockcore::Picture icon_;  // what picIcon shows, stored with the locked file
    suite::GdiObject iconBitmap_;
    suite::WindowWorkHost work_;
    bool locking_ = false;
    bool closeAfterLock_ = false;
};

}  // namespace sealdex
