// frmMain's state and its small handlers: the language switch, choosing the
// file and the key file, the password boxes.
#include "locker/frm_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include "common/controls.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/subclass.h"
#include "common/text.h"
#include "common/ui.h"
#include "locker/file_icon.h"
#include "locker/frm_open.h"
#include "locker/key_file.h"
#include "locker/password_quality.h"
#include "locker/path_parts.h"
#include "locker/stub_image.h"
#include "uniui/msgbox.h"
#include "uniui/open_dialog.h"

namespace sealdex {

namespace {

// The controls whose captions the language switch sets, in its table's order.
constexpr Ctl kSwitched[kSwitchedCaptionCount] = {
    Ctl::cmdSelectFile, Ctl::Label1,  Ctl::Label22,    Ctl::Label33,
    Ctl::optKeyfile,    Ctl::optPass, Ctl::cmdFileKey, Ctl::label55,
    Ctl::label66,       Ctl::label77, Ctl::label99,    Ctl::lblViewPass,
    Ctl::lblBar1,       Ctl::cmdLock, Ctl::cmdExit,    Ctl::cmdStop,
    Ctl::fm1,           Ctl::optNo,   Ctl::optYes,     Ctl::optStrong,
    Ctl::fm2,           Ctl::opt1,    Ctl::opt2,       Ctl::opt3,
    Ctl::ll1,           Ctl::ll2,     Ctl::ll3,        Ctl::cmdGotoHomePages,
    Ctl::cmdOpenLocked,
};

// DisableKey and EnableKey touch these, in this order.
constexpr Ctl kKeyControls[] = {
    Ctl::cmdSelectFile, Ctl::txtFile, Ctl::lblEnterPass, Ctl::lblEnterPassAgain, Ctl::txtHint, Ctl::optNo,
    Ctl::cmdLock,       Ctl::optYes,  Ctl::optStrong,    Ctl::lblViewPass,       Ctl::cmdExit};

// A file dropped on the path box, handed to the window.
constexpr UINT kFileDropped = WM_APP + 1;

// The path box hands a file dropped on it to the window.
bool PathBoxMessage(const suite::ControlMessage& m, LRESULT& result) {
    // False leaves any other message to the box's usual handling.
    if (m.message != WM_DROPFILES) return false;
    // The drop handle travels in wParam, and FileDropped releases it. The message goes to the root
    // window because the box's direct parent need not be the main window.
    result = SendMessageW(GetAncestor(m.control, GA_ROOT), kFileDropped, m.wParam, 0);
    return true;
}

// Fixed single border, no maximise box, on white.
constexpr suite::WindowDef kWindow{L"SealdexMain",
                                   kMainCaption,
                                   WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                   7200,
                                   6900,
                                   nullptr,
                                   0,
                                   suite::Background::White};

uniui::OpenDialogDefaults DialogDefaults() {
    return {suite::OwnProgramFolder(), suite::WidenAscii(kProgramTitle)};
}

}  // namespace

// The window is destroyed while this object is still whole. Once the base destructor runs, virtual
// calls no longer reach frmMain's handlers.
frmMain::~frmMain() {
    Destroy();
}

bool frmMain::Create(int show) {
    return Window::Create(kWindow, show);
}

// The controls come first because everything after them addresses a control. The checks and
// disabled boxes set here form the starting state that OnClick later changes.
bool frmMain::OnCreate() {
    if (!CreateControls()) return false;
    SetText(Ctl::chkVN, LanguageBoxCaption());
    ShowPage(0);
    suite::CheckBox(control(Ctl::optKeyfile)).SetChecked(true);
    suite::CheckBox(control(Ctl::optYes)).SetChecked(true);
    suite::CheckBox(control(Ctl::opt3)).SetChecked(true);
    // Goes with the key file option chosen above: in that mode the password boxes take no typing,
    // just as OnClick leaves them when the option is clicked.
    Enable(Ctl::lblEnterPass, false);
    Enable(Ctl::lblEnterPassAgain, false);
    Enable(Ctl::cmdStop, false);
    SendMessageW(control(Ctl::lblEnterPass), EM_SETPASSWORDCHAR, L'*', 0);
    SendMessageW(control(Ctl::lblEnterPassAgain), EM_SETPASSWORDCHAR, L'*', 0);
    work_.SetWindow(handle());
    work_.SetProgressBar(control(Ctl::Bar1));
    // Makes the system send WM_DROPFILES to the path box itself, and the subclass below passes it
    // on to the window. One without the other would leave drops unhandled.
    DragAcceptFiles(control(Ctl::txtFile), TRUE);
    suite::SubclassControl(control(Ctl::txtFile), PathBoxMessage);
    return true;
}

std::wstring frmMain::Text(Ctl id) const {
    return suite::WindowText(control(id));
}

void frmMain::SetText(Ctl id, const std::wstring& text) {
    SetWindowTextW(control(id), text.c_str());
}

bool frmMain::Checked(Ctl id) const {
    return suite::CheckBox(control(id)).IsChecked();
}

void frmMain::Enable(Ctl id, bool enabled) {
    EnableWindow(control(id), enabled);
}

// The check box is the sole record of the language. It is read afresh at each call, so there is no
// second copy to keep in step.
Language frmMain::language() const {
    return Checked(Ctl::chkVN) ? Language::Vietnamese : Language::English;
}

// Stop is not in the list, so its state has to be set separately. The path box is, and FileDropped
// relies on that to refuse files while it is disabled.
void frmMain::DisableKey() {
    for (const Ctl id : kKeyControls) Enable(id, false);
}

void frmMain::EnableKey() {
    for (const Ctl id : kKeyControls) Enable(id, true);
}

// Gives back the id of the button pressed, whichever box was shown; ChooseKeyFile compares it with
// IDYES.
int frmMain::Show(const MessageText& message) {
    if (message.localisedBox) return uniui::UniMsgBox(message.text, message.style, message.title, handle());
    return MessageBoxW(handle(), message.text.c_str(), message.title.c_str(), message.style);
}

void frmMain::OnCommand(int id, int code, HWND) {
    const Ctl ctl = suite::ControlTable<Ctl>::IdOf(id);
    if (code == EN_SETFOCUS &&
        (ctl == Ctl::lblEnterPass || ctl == Ctl::lblEnterPassAgain || ctl == Ctl::txtHint)) {
        // After the click that gave the focus has placed the caret.
        PostMessageW(control(ctl), EM_SETSEL, 0, -1);
        return;
    }
    // A single-line edit box reports a change for text set by the program too, so the digest that
    // ChooseKeyFile writes is rated like a typed password.
    if (code == EN_CHANGE && ctl == Ctl::lblEnterPass) ShowPasswordQuality();
}

void frmMain::OnClick(int id, HWND) {
    switch (suite::ControlTable<Ctl>::IdOf(id)) {
        case Ctl::chkVN:
            SwitchLanguage();
            break;
        case Ctl::cmdSelectFile:
            ChooseFile();
            break;
        case Ctl::cmdFileKey:
            ChooseKeyFile();
            break;
        // The two options are opposites: a key file enables its button and closes the password
        // boxes, a typed password does the reverse. A change to one case needs its mirror in the
        // other.
        case Ctl::optKeyfile:
            Enable(Ctl::cmdFileKey, true);
            Enable(Ctl::lblEnterPass, false);
            Enable(Ctl::lblEnterPassAgain, false);
            break;
        case Ctl::optPass:
            Enable(Ctl::cmdFileKey, false);
            Enable(Ctl::lblEnterPass, true);
            Enable(Ctl::lblEnterPassAgain, true);
            break;
        case Ctl::lblViewPass: {
            // As the password character, 0 shows the text itself and an asterisk hides it. Both
            // boxes get the same value and are repainted.
            const WPARAM shown = Checked(Ctl::lblViewPass) ? 0 : L'*';
            for (const Ctl box : {Ctl::lblEnterPass, Ctl::lblEnterPassAgain}) {
                SendMessageW(control(box), EM_SETPASSWORDCHAR, shown, 0);
                InvalidateRect(control(box), nullptr, TRUE);
            }
            break;
        }
        case Ctl::cmdLock:
            LockClicked();
            break;
        case Ctl::cmdStop:
            work_.RequestStop();
            break;
        case Ctl::cmdExit:
            Close();
            break;
        case Ctl::cmdOpenLocked:
            OpenLockedFile();
            break;
        case Ctl::cmdGotoHomePages:
            // A fixed address through the shell: the user's browser, no command line.
            ShellExecuteW(handle(), L"open", kHomePage, nullptr, nullptr, SW_SHOWNORMAL);
            break;
        case Ctl::Label2: {
            const std::wstring text =
                std::wstring(L"Author: ") + kAuthorAddress + L"\r\nWebsite: " + kHomePage;
            MessageBoxW(handle(), text.c_str(), L"About Me", MB_OK);
            break;
        }
        default:
            break;
    }
}

// True means the message was dealt with and result is its answer; false leaves it to the default
// handling.
bool frmMain::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message == kFileDropped) {
        FileDropped(reinterpret_cast<HDROP>(wParam));
        result = 0;
        return true;
    }
    // The parent is asked about the cursor before the control sets its own. Answering TRUE ends
    // the matter there, so the hand is not replaced by the arrow.
    if (message == WM_SETCURSOR && reinterpret_cast<HWND>(wParam) == control(Ctl::Label2)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        result = TRUE;
        return true;
    }
    return false;
}

// True lets the window close. During a lock the close is refused and remembered in
// closeAfterLock_, so that the window and its controls are not destroyed under the running job.
bool frmMain::OnClose() {
    if (!locking_) return true;
    // The lock ends first: stopped if it still enciphers, then the window goes.
    work_.RequestStop();
    closeAfterLock_ = true;
    return false;
}

void frmMain::SwitchLanguage() {
    const Language now = language();
    // Control and caption are paired by index alone. An entry moved or inserted in one table but
    // not in the other would put captions on the wrong controls.
    for (int i = 0; i < kSwitchedCaptionCount; ++i) {
        SetText(kSwitched[i], CaptionText(kSwitchedCaptions[i], now));
        InvalidateRect(control(kSwitched[i]), nullptr, TRUE);  // frames draw their own captions
    }
}

void frmMain::ChooseFile() {
    // A cancelled dialog gives an empty path, which still replaces what the box held.
    SetText(Ctl::txtFile, uniui::ShowOpenDialog({{}, 0, {}, L"Select File To Lock"}, DialogDefaults()));
    if (Text(Ctl::txtFile).empty()) return;  // cancelled: the information stays as it was
    ShowFileInformation();
}

// Takes the first dropped file, index 0, and ignores the others.
void frmMain::FileDropped(HDROP drop) {
    // This length leaves out the terminator, while the second call wants room for it. A path of 8
    // characters gives a string of 8 and a buffer size of 9; the ninth place is the string's own
    // closing zero.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length, L'\0');
    if (length > 0) DragQueryFileW(drop, 0, path.data(), length + 1);
    // Released before the early returns below, so a refused or empty drop does not leak its
    // memory.
    DragFinish(drop);
    if (!IsWindowEnabled(control(Ctl::txtFile))) return;  // not while a lock runs
    SetText(Ctl::txtFile, path);
    if (path.empty()) return;
    ShowFileInformation();
}

void frmMain::ShowFileInformation() {
    // The path is read back from the box, so the dialog and the drop share this code and differ
    // just in how they fill the box.
    const std::wstring path = Text(Ctl::txtFile);
    icon_ = FileIconPicture(path);
    // Null when the shell gave no icon. The picture box then keeps its former size but is still
    // repainted.
    iconBitmap_.reset(PictureBitmap(icon_));
    if (iconBitmap_)  // the box takes the picture's size
        SetWindowPos(control(Ctl::picIcon), nullptr, 0, 0, static_cast<int>(icon_.width),
                     static_cast<int>(icon_.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(control(Ctl::picIcon), nullptr, TRUE);
    SetText(Ctl::lblFileName, GetFileName(path));
    // A size that cannot be read is shown as zero bytes.
    SetText(Ctl::lblFileSize, FileSizeCaption(suite::FileSize(path).value_or(0)));
    SetText(Ctl::lblFileType, GetFileType(path));
}

void frmMain::ChooseKeyFile() {
    // The file to lock must be known first, because the key file's fingerprint is compared with it
    // below.
    if (Text(Ctl::txtFile).empty()) {
        Show(InLanguage(kChooseFileFirst, language()));
        return;
    }
    SetText(Ctl::txtFileKey, uniui::ShowOpenDialog({{}, 0, {}, L"Select Key File"}, DialogDefaults()));
    const std::wstring keyPath = Text(Ctl::txtFileKey);
    if (keyPath.empty()) return;
    const KeyFileFingerprint key = FingerprintKeyFile(keyPath);
    // The refusal is tested before the digest is used, and the key path is cleared so that a
    // refused file does not stay on show.
    if (!key.refusal.empty()) {
        MessageBoxW(handle(), key.refusal.c_str(), L"Error!", MB_OK | MB_ICONEXCLAMATION);
        SetText(Ctl::txtFileKey, L"");
        return;
    }
    // Equal fingerprints mean that the key file has the same content as the file to be locked, so
    // locking could take away the only copy of the key. The question is asked in that case alone,
    // and any answer but Yes clears the path and both password boxes.
    if (key.digest == suite::FileFingerprint(Text(Ctl::txtFile)) &&
        Show(InLanguage(kKeyFileWarning, language())) != IDYES) {
        SetText(Ctl::lblEnterPass, L"");
        SetText(Ctl::lblEnterPassAgain, L"");
        SetText(Ctl::txtFileKey, L"");
        return;
    }
    const std::wstring digest = suite::WidenAscii(key.digest);
    // The digest becomes the password, entered in both boxes so that they agree. Setting text
    // works on disabled boxes too. A key file with even one byte changed would give another digest
    // and so another password.
    SetText(Ctl::lblEnterPass, digest);
    SetText(Ctl::lblEnterPassAgain, digest);
}

void frmMain::ShowPasswordQuality() {
    SetText(Ctl::txtSafe, std::to_wstring(PasswordQuality(suite::ToAnsi(Text(Ctl::lblEnterPass)))) + L" %");
}

}  // namespace sealdex

namespace sealdex {

// The locked file is read as data, never started: the content goes into a
// folder through the stub's own restore.
void frmMain::OpenLockedFile() {
    // The filter's length is passed explicitly, leaving off just the array's closing zero. Built
    // from the pointer alone, the string would end at the first zero inside the filter.
    const std::wstring path = uniui::ShowOpenDialog(
        {std::wstring(open_texts::kChooseFilter, std::size(open_texts::kChooseFilter) - 1),
         0,
         {},
         open_texts::kChooseTitle},
        DialogDefaults());
    if (path.empty()) return;
    // The language is read once, as the window is made. The window is a local object and lives
    // until RunModal returns, which is called only if creation succeeded.
    frmOpen window(path, language(), LoadStubImage());
    if (window.Create(handle())) window.RunModal();
}

}  // namespace sealdex
