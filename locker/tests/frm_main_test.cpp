// frmMain in-process: its controls and their states, the language switch,
// choosing and dropping the file, the key file, the checks of the Lock button
// and the lock, with the choosers answered through the dialog seam and the
// message boxes through the catcher. Every locked file is read back and
// restored with the core.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/text.h"
#include "locked_file_check.h"
#include "locker/frm_main.h"
#include "locker/language.h"
#include "locker/lock_operation.h"
#include "locker/stub_image.h"
#include "ui_test_support.h"
#include "uniui/open_dialog.h"
#include "window_driver.h"

namespace {

using sealdex::Ctl;
using testsupport::MessageBoxCatcher;

// The choosers' answers, in order; a cancel when none is left.
std::deque<std::wstring> g_choices;
// The requests made to the chooser since SetUp, so that a test can check their titles and folders,
// or that no chooser was opened.
std::vector<uniui::OpenDialogRequest> g_requests;
// Answers in the open dialog's place. The request is recorded before an answer is looked for, so a
// cancelled chooser is counted too.
std::wstring AnswerChooser(const uniui::OpenDialogRequest& request) {
    g_requests.push_back(request);
    if (g_choices.empty()) return {};
    std::wstring next = g_choices.front();
    g_choices.pop_front();
    return next;
}

// Makes repeatable content that differs by seed; seed 1 starts with 1, 32, 63. The product alone
// would repeat every 256 bytes, and the shifted index, which changes every 128 bytes, breaks up
// that cycle.
std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 7));
    return bytes;
}

// Gives each test a real window of its own, driven by messages to its controls, with the chooser
// answered from g_choices. The two lists are globals that outlive a test, so SetUp empties them
// before anything can use them.
class LockerWindow : public testing::Test {
protected:
    void SetUp() override {
        g_choices.clear();
        g_requests.clear();
        before_ = uniui::SetOpenDialogAnswer(AnswerChooser);
        ASSERT_TRUE(window_.Create(SW_SHOW));
    }
    // Puts the earlier answer back whatever the test's result, so that the replacement does not
    // reach later tests.
    void TearDown() override { uniui::SetOpenDialogAnswer(before_); }

    testsupport::WindowDriver ui() const { return testsupport::WindowDriver(window_.handle()); }
    std::wstring Text(Ctl id) const { return ui().Text(id); }
    bool Enabled(Ctl id) const { return ui().Enabled(id); }
    bool Checked(Ctl id) const { return SendMessageW(ui().Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void Click(Ctl id) const { ui().Click(id); }
    // The answer is queued before the click because the chooser is opened, and answered, during
    // it. An empty path acts as a cancel.
    void Choose(const std::wstring& path) {
        g_choices.push_back(path);
        Click(Ctl::cmdSelectFile);
    }
    void ChooseKey(const std::wstring& path) {
        g_choices.push_back(path);
        Click(Ctl::cmdFileKey);
    }
    // Password mode is chosen first, which enables the two boxes that are then filled.
    void UsePassword(const std::wstring& password, const std::wstring& again) {
        Click(Ctl::optPass);
        ui().SetText(Ctl::lblEnterPass, password);
        ui().SetText(Ctl::lblEnterPassAgain, again);
    }
    void Select(Ctl option) const { SendMessageW(ui().Control(option), BM_CLICK, 0, 0); }
    // The lock's result: the file restored with the core.
    locktest::Restored Restore(const std::wstring& locked, const std::wstring& password) const {
        return locktest::Restore(locked, password, sealdex::LoadStubImage());
    }

    // Declared before window_ and therefore destroyed after it, so the window is gone by the time
    // the scratch folder's object ends.
    testsupport::ScratchFolder scratch_{L"locker_window"};
    sealdex::frmMain window_;
    uniui::OpenDialogAnswer before_ = nullptr;
};

// Reads the starting state control by control, then goes to password mode and back, checking after
// each click which boxes are enabled.
TEST_F(LockerWindow, StartsInKeyFileModeAndSwitchesModes) {
    struct State {
        Ctl id;
        bool enabled;
    };
    const State keyFileMode[] = {
        {Ctl::cmdFileKey, true}, {Ctl::lblEnterPass, false}, {Ctl::lblEnterPassAgain, false},
        {Ctl::cmdStop, false},   {Ctl::cmdLock, true},       {Ctl::cmdExit, true}};
    for (const State& s : keyFileMode) EXPECT_EQ(Enabled(s.id), s.enabled) << static_cast<int>(s.id);
    for (const Ctl on : {Ctl::optKeyfile, Ctl::optYes, Ctl::opt3}) EXPECT_TRUE(Checked(on));
    for (const Ctl off :
         {Ctl::optPass, Ctl::optNo, Ctl::optStrong, Ctl::opt1, Ctl::opt2, Ctl::lblViewPass, Ctl::chkVN})
        EXPECT_FALSE(Checked(off));
    EXPECT_EQ(Text(Ctl::txtHint), L"No hint!");
    EXPECT_EQ(Text(Ctl::txtSafe), L"0 %");
    EXPECT_EQ(Text(Ctl::chkVN), L"Ti\u1EBFng Vi\u1EC7t");
    // The space at the end belongs to the starting caption only: once the language has been
    // switched and switched back, the caption comes from the table, without it.
    EXPECT_EQ(Text(Ctl::label66), L"Retype password ");

    Click(Ctl::optPass);
    EXPECT_FALSE(Enabled(Ctl::cmdFileKey));
    EXPECT_TRUE(Enabled(Ctl::lblEnterPass));
    EXPECT_TRUE(Enabled(Ctl::lblEnterPassAgain));

    // Typing rates the password; "View password" reveals both boxes.
    ui().SetText(Ctl::lblEnterPass, L"abcdeF1");
    // Seven characters give 21, both cases raise that to 25, and a digit among letters to 35.
    EXPECT_EQ(Text(Ctl::txtSafe), L"35 %");
    Click(Ctl::lblViewPass);
    // A password character of 0 means that the edit control shows its text plainly.
    for (const Ctl box : {Ctl::lblEnterPass, Ctl::lblEnterPassAgain})
        EXPECT_EQ(SendMessageW(ui().Control(box), EM_GETPASSWORDCHAR, 0, 0), 0);
    Click(Ctl::lblViewPass);
    for (const Ctl box : {Ctl::lblEnterPass, Ctl::lblEnterPassAgain})
        EXPECT_EQ(SendMessageW(ui().Control(box), EM_GETPASSWORDCHAR, 0, 0), L'*');

    // Going back must undo both halves of the change, the key button as well as the password
    // boxes.
    Click(Ctl::optKeyfile);
    EXPECT_TRUE(Enabled(Ctl::cmdFileKey));
    EXPECT_FALSE(Enabled(Ctl::lblEnterPass));
}

TEST_F(LockerWindow, LanguageSwitchesEveryCaptionAndBack) {
    // Listed in the order of kSwitchedCaptions, because the loops below pair the two by index; an
    // entry out of place would compare a control with another one's caption.
    const Ctl switched[] = {Ctl::cmdSelectFile, Ctl::Label1,  Ctl::Label22,    Ctl::Label33,
                            Ctl::optKeyfile,    Ctl::optPass, Ctl::cmdFileKey, Ctl::label55,
                            Ctl::label66,       Ctl::label77, Ctl::label99,    Ctl::lblViewPass,
                            Ctl::lblBar1,       Ctl::cmdLock, Ctl::cmdExit,    Ctl::cmdStop,
                            Ctl::fm1,           Ctl::optNo,   Ctl::optYes,     Ctl::optStrong,
                            Ctl::fm2,           Ctl::opt1,    Ctl::opt2,       Ctl::opt3,
                            Ctl::ll1,           Ctl::ll2,     Ctl::ll3,        Ctl::cmdGotoHomePages,
                            Ctl::cmdOpenLocked};
    // A caption added to the table without its control here stops the build instead of going
    // unchecked.
    static_assert(std::size(switched) == sealdex::kSwitchedCaptionCount);
    Click(Ctl::chkVN);
    for (int i = 0; i < sealdex::kSwitchedCaptionCount; ++i)
        EXPECT_EQ(Text(switched[i]),
                  sealdex::CaptionText(sealdex::kSwitchedCaptions[i], sealdex::Language::Vietnamese));
    EXPECT_EQ(Text(Ctl::cmdLock), L"Kh\u00F3a");

    // The second click must bring back the English column, not the captions the window started
    // with.
    Click(Ctl::chkVN);
    for (int i = 0; i < sealdex::kSwitchedCaptionCount; ++i)
        EXPECT_EQ(Text(switched[i]), suite::WidenAscii(sealdex::kSwitchedCaptions[i].english));
    // The four captions whose design differs from the English column.
    EXPECT_EQ(Text(Ctl::Label33), L"File type:");
    EXPECT_EQ(Text(Ctl::ll1), L"Author:");
    EXPECT_EQ(Text(Ctl::cmdGotoHomePages), L"Home Page");
    EXPECT_EQ(Text(Ctl::label66), L"Retype password");
}

// A drop of one file on the path box, as the shell sends it.
void DropOn(HWND box, const std::wstring& path) {
    // The memory holds the DROPFILES header, the path with its closing null, and one more null
    // that ends the list of files; hence two characters beyond the path.
    const size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    // GHND zeroes the block, so the two closing nulls and the unset header fields need no writing.
    // It also makes the block movable, so it must be locked to get a pointer.
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the distance from the start of the header to the names, which follow it directly;
    // fWide below marks them as UTF-16.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<uint8_t*>(drop) + sizeof(DROPFILES), path.c_str(),
                path.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // By the shell's convention the receiver of the message releases the memory with DragFinish,
    // so it is not freed here.
    SendMessageW(box, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// Fills the file information once through the chooser and once through a drop. The two files
// differ in name, size and type, so values left over from the first cannot pass for the second.
TEST_F(LockerWindow, ChosenOrDroppedFileShowsItsInformation) {
    const std::wstring report = scratch_.Write(L"report.doc", Bytes(1234, 1));
    const std::wstring tool = scratch_.Write(L"b\u1EA3n \u0111\u1ED3\\Tool.EXE", Bytes(77, 2));

    Choose(report);
    // Asserted rather than expected, because the lines below index the first request.
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].title, L"Select File To Lock");
    EXPECT_EQ(g_requests[0].initialFolder, testsupport::OwnFolder());
    EXPECT_EQ(Text(Ctl::txtFile), report);
    EXPECT_EQ(Text(Ctl::lblFileName), L"report.doc");
    EXPECT_EQ(Text(Ctl::lblFileSize), L"1234 Bytes");
    EXPECT_EQ(Text(Ctl::lblFileType), L"doc");
    RECT icon{};
    GetClientRect(ui().Control(Ctl::picIcon), &icon);
    // A client rectangle starts at 0, so its right edge is the width of the icon box.
    EXPECT_EQ(icon.right, GetSystemMetrics(SM_CXICON));

    // Cancelled: the path goes, the information stays.
    Choose(L"");
    EXPECT_EQ(Text(Ctl::txtFile), L"");
    EXPECT_EQ(Text(Ctl::lblFileName), L"report.doc");

    DropOn(ui().Control(Ctl::txtFile), tool);
    // Also shows that a path with letters outside ASCII arrives whole.
    EXPECT_EQ(Text(Ctl::txtFile), tool);
    EXPECT_EQ(Text(Ctl::lblFileName), L"Tool.EXE");
    EXPECT_EQ(Text(Ctl::lblFileSize), L"77 Bytes");
    EXPECT_EQ(Text(Ctl::lblFileType), L"EXE");
}

// Takes one window from the first refused click to a finished lock. Each part builds on the state
// left by the one before: no file chosen, then a.txt chosen but no key accepted, then a key in
// use.
TEST_F(LockerWindow, KeyFileGivesItsFingerprintAfterItsChecks) {
    const std::vector<uint8_t> content = Bytes(5000, 3);
    const std::wstring file = scratch_.Write(L"a.txt", content);
    const std::wstring copy = scratch_.Write(L"copy.txt", content);
    const std::wstring key = scratch_.Write(L"key.bin", Bytes(300, 4));
    const std::wstring empty = scratch_.Write(L"empty.bin", std::string());

    {
        // This catcher ends with its block, so the counts in the next block start again from zero.
        MessageBoxCatcher boxes;
        Click(Ctl::cmdFileKey);  // before the file: told to choose the file first, in each language
        Click(Ctl::chkVN);
        Click(Ctl::cmdFileKey);
        // Back to English, which the messages and titles checked in the rest of the test rely on.
        Click(Ctl::chkVN);
        EXPECT_TRUE(g_requests.empty()) << "no chooser";
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[0].text, L"Choose file to be locked, then choose key file");
        EXPECT_EQ(boxes.shown()[0].title, L"Sealdex");
        EXPECT_EQ(boxes.shown()[1].text,
                  L"Ch\u1ECDn file \u0111\u1EC3 kh\u00F3a tr\u01B0\u1EDBc, sau \u0111\u00F3 m\u1EDBi "
                  L"ch\u1ECDn key file!");
    }
    Choose(file);

    {
        MessageBoxCatcher boxes;
        // Queued before the click, since the warning appears and is answered while the click is
        // being handled.
        boxes.Answer(IDNO);
        ChooseKey(copy);  // the same content as the file: warned; "No" empties the boxes
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, L"Warning ! ");
        EXPECT_EQ(boxes.shown()[0].text,
                  L"Do not use the file going to be locked as key or it will never be opened\r\nDo you want "
                  L"to continue?");
        EXPECT_EQ(Text(Ctl::txtFileKey), L"");
        EXPECT_EQ(Text(Ctl::lblEnterPass), L"");

        // The catcher is still the one of this block, so the refusal is its second box.
        ChooseKey(empty);  // refused: its fingerprint would be everyone's
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_NE(boxes.shown()[1].text.find(L"empty"), std::wstring::npos);
        EXPECT_EQ(Text(Ctl::txtFileKey), L"");
    }

    ChooseKey(key);
    EXPECT_EQ(g_requests.back().title, L"Select Key File");
    // The fingerprint's text itself serves as the password: it is what both boxes show here and
    // what opens the locked file at the end.
    const std::wstring digest = suite::WidenAscii(suite::FileFingerprint(key));
    EXPECT_EQ(Text(Ctl::txtFileKey), key);
    EXPECT_EQ(Text(Ctl::lblEnterPass), digest);
    EXPECT_EQ(Text(Ctl::lblEnterPassAgain), digest);
    // 32 characters give 96 points, and digits among letters take that past the cap of 100.
    EXPECT_EQ(Text(Ctl::txtSafe), L"100 %");

    // Cancelling the chooser later keeps the fingerprint in use.
    ChooseKey(L"");
    EXPECT_EQ(Text(Ctl::lblEnterPass), digest);

    // A lock by key file; afterwards both password boxes are enabled, even in key-file mode.
    MessageBoxCatcher boxes;
    // Answers the question about the original; the success message after it is only shown.
    boxes.Answer(IDYES);  // delete the original
    Click(Ctl::cmdLock);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, L"Do you want to delete original file?");
    EXPECT_EQ(boxes.shown()[1].text, L"File locked successfully!");
    EXPECT_TRUE(Enabled(Ctl::lblEnterPass));
    EXPECT_TRUE(Enabled(Ctl::lblEnterPassAgain));
    // With "Yes" the original is gone, so the locked file is the only place the content can come
    // back from. Its name is the full old name with .exe added: a.txt.exe.
    EXPECT_FALSE(suite::FileExists(file));
    EXPECT_TRUE(Restore(file + L".exe", digest).content == content);
}

// The checks of the Lock button, each ending with its message and every file as it was.
TEST_F(LockerWindow, ChecksRefuseWithTheirMessages) {
    // The same content serves as the measure for the whole test, though only the last case removes
    // the file.
    const std::vector<uint8_t> content = Bytes(3000, 5);
    const std::wstring file = scratch_.Write(L"a.txt", content);
    // One catcher serves the whole test, so the boxes add up and back() is the one from the latest
    // click.
    MessageBoxCatcher boxes;

    Click(Ctl::cmdLock);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().back().text, L"Please select file!");
    EXPECT_EQ(boxes.shown().back().title, L"Error!");

    Choose(file);
    // Two different texts, so the lock ends before the length of the password is asked about.
    UsePassword(L"one", L"two");
    Click(Ctl::cmdLock);
    EXPECT_EQ(boxes.shown().back().text, L"Password error!");

    UsePassword(L"abc", L"abc");  // short: asked, and "No" ends it
    boxes.Answer(IDNO);
    Click(Ctl::cmdLock);
    EXPECT_EQ(boxes.shown().back().text, L"Password is short! Do you want continue to lock file?");
    EXPECT_EQ(boxes.shown().back().title, L"!");
    EXPECT_EQ(boxes.shown().back().icon, static_cast<UINT>(MB_ICONERROR));
    // A refusal must leave the window usable, so Exit is looked at after the early end.
    EXPECT_TRUE(Enabled(Ctl::cmdExit));

    // Emptied so that the check further down can show the default hint being put back, even by a
    // lock that fails.
    ui().SetText(Ctl::txtHint, L"");
    // Removed after it was chosen: the path box still names it, and the loss comes to light only
    // when Lock is pressed.
    DeleteFileW(file.c_str());
    UsePassword(L"abcd", L"abcd");  // four characters: no question
    // Comparing with the count before the click proves that one box appeared, so no question about
    // a short password came first.
    const size_t before = boxes.shown().size();
    Click(Ctl::cmdLock);
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().back().text, L"File not found!");
    EXPECT_EQ(Text(Ctl::txtHint), L"No hint!");
    EXPECT_TRUE(Enabled(Ctl::cmdExit));
}

// Locks a file with the window in Vietnamese and the original kept, then feeds the result back in
// twice, under its own name and under one with a capital type.
TEST_F(LockerWindow, LocksInVietnameseAndRefusesALockedFile) {
    const std::vector<uint8_t> content = Bytes(40000, 6);
    const std::wstring file = scratch_.Write(L"notes.txt", content);
    Click(Ctl::chkVN);
    Choose(file);
    UsePassword(L"secret", L"secret");
    // An empty hint, to see below that the default one is stored in the locked file.
    ui().SetText(Ctl::txtHint, L"");

    MessageBoxCatcher boxes;
    boxes.Answer(IDNO);  // keep the original
    Click(Ctl::cmdLock);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, L"B\u1EA1n c\u00F3 mu\u1ED1n x\u00F3a file g\u1ED1c hay kh\u00F4ng?");
    EXPECT_EQ(boxes.shown()[0].title, L"OK?");
    // The question follows the chosen language, while this message is the same English text in
    // both.
    EXPECT_EQ(boxes.shown()[1].text, L"File locked successfully!");
    // The kept original is found under its old name with .bak added: notes.txt.bak.
    EXPECT_EQ(testsupport::ReadAll(file + L".bak"), content);
    const auto restored = Restore(file + L".exe", L"secret");
    EXPECT_EQ(restored.hint, "No hint!");
    EXPECT_TRUE(restored.content == content);
    EXPECT_FALSE(restored.icon.empty());

    // The locked executable cannot be locked again; under a capital type it is not looked at.
    Choose(file + L".exe");
    // The refusal comes as the latest box; it does not depend on the password, which is still the
    // one that made the file.
    Click(Ctl::cmdLock);
    EXPECT_EQ(boxes.shown().back().text, L"File has been locked before! Can't lock it again!");
    EXPECT_EQ(boxes.shown().back().title, L"Sealdex");
    const std::wstring capital = scratch_ / L"AGAIN.EXE";
    // Moved, not copied, so the bytes are those just refused and only the name can make the
    // difference.
    MoveFileW((file + L".exe").c_str(), capital.c_str());
    Choose(capital);
    Select(Ctl::opt1);
    Click(Ctl::cmdLock);
    EXPECT_EQ(boxes.shown().back().text, L"File locked successfully!");
    // The type is added to the whole name, giving AGAIN.EXE.exe.
    EXPECT_TRUE(suite::FileExists(capital + L".exe"));
}

// Ends a lock early in two ways, first by Stop and then by a write error, and checks after each
// that the file has its content and that no locked file is left. The second way uses the same
// file, so it relies on the first having left it whole.
TEST_F(LockerWindow, StopAndFailuresLeaveTheFile) {
    const std::vector<uint8_t> content = Bytes(300000, 7);
    const std::wstring file = scratch_.Write(L"big.bin", content);
    Choose(file);
    UsePassword(L"secret", L"secret");
    MessageBoxCatcher boxes;

    // Stop, pressed while the enciphering lets the window's events run.
    PostMessageW(ui().Control(Ctl::cmdStop), BM_CLICK, 0, 0);
    // The posted click waits in the queue until the lock lets events run. Sent directly, it would
    // arrive before the lock began, while Stop is still disabled.
    Click(Ctl::cmdLock);
    // A stop is silent: neither an error nor the question about the original appears.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(testsupport::ReadAll(file), content);
    EXPECT_FALSE(suite::FileExists(file + L".exe"));
    // The buttons must be back as they were before the lock, which the second attempt below needs.
    EXPECT_FALSE(Enabled(Ctl::cmdStop));
    EXPECT_TRUE(Enabled(Ctl::cmdLock));

    // A full disk: the error through the localised box, nothing left behind.
    const auto probe =
        sealdex::SetWriteProbe([](uint8_t*, size_t) -> unsigned long { return ERROR_DISK_FULL; });
    // Switched after the probe is set and before the lock, so that the error is reported with
    // Vietnamese in use.
    Click(Ctl::chkVN);
    Select(Ctl::opt1);
    Click(Ctl::cmdLock);
    // The probe is global to the program. It is put back before the checks, because a failing
    // ASSERT leaves the test at once and would otherwise carry the full disk into later tests.
    sealdex::SetWriteProbe(probe);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // 112 is the value of ERROR_DISK_FULL, which the probe returned; a position of 0 means that
    // the message begins with it.
    EXPECT_EQ(boxes.shown()[0].text.find(L"Error: 112 - "), 0u);
    EXPECT_EQ(testsupport::ReadAll(file), content);
    EXPECT_FALSE(suite::FileExists(file + L".exe"));
}

}  // namespace
