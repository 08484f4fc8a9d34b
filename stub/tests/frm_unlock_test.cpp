/*
 * Drives the real unlock window, kept hidden, through its controls and checks what the user would
 * be left with. The fixture writes a locked file into a scratch folder and creates a TestUnlock on
 * it; a WindowDriver then sets the password and clicks, and the outcome is read from the caught
 * message boxes, the recorded opens, the closed flag and the files on disk. A restore runs to its
 * end inside the click, so the answers a test gives (folders, key file, hook) must be set before
 * it, and the results can be checked right after it.
 */
#include "stub/frm_unlock.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/handles.h"
#include "common/message_loop.h"
#include "common/text.h"
#include "common/ui.h"
#include "lockcore/locked_file.h"
#include "stub/tests/locked_file_fixture.h"
#include "stub/texts.h"
#include "ui_test_support.h"
#include "uniui/label.h"
#include "window_driver.h"

namespace latchkin {
namespace {

using testing::Bytes;
using testing::LockRecipe;
using testsupport::MessageBoxCatcher;
using testsupport::ScratchFolder;
using testsupport::WindowDriver;

// The three attributes "Run" puts on its copy. Tests mask with them before comparing, so other
// attributes such as the archive mark do not matter.
constexpr DWORD kRunAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The window with its choosers and the shell answered by the test.
class TestUnlock : public frmUnlock {
public:
    using frmUnlock::frmUnlock;

    std::wstring keyFile;  // "" : the chooser is cancelled
    std::wstring folder;   // "" : the folder browser is cancelled
    std::wstring templates;
    std::vector<std::wstring> opened;
    // Counts the calls of the folder chooser. Zero after "Save" means the restore stopped before
    // asking; more than one means a second restore got through.
    int foldersAsked = 0;
    // Runs inside the folder chooser, after the password was accepted and before a folder is
    // returned. It is the tests' way into the middle of a restore: they look at the controls, send
    // further commands, throw or ask the window to close from here.
    std::function<void()> whileChoosingFolder;
    bool closed = false;

    std::wstring ChooseKeyFile() override { return keyFile; }
    std::wstring ChooseFolder() override {
        // Counted before the hook runs, so a call whose hook throws or starts another restore is
        // still counted.
        ++foldersAsked;
        if (whileChoosingFolder) whileChoosingFolder();
        return folder;
    }
    std::wstring Templates() override { return templates; }
    // Records the path and reports success, so no associated program is started and the error text
    // is left alone.
    bool Open(const std::wstring& path, std::wstring&) override {
        opened.push_back(path);
        return true;
    }
};

// Each test gets a fresh fixture, so the list of caught boxes starts empty. Within one test the
// list keeps growing across windows, which is why some tests look only at the last box.
class UnlockWindow : public ::testing::Test {
protected:
    // Declared before the two paths, which are built from it: members are initialised in the order
    // of their declaration.
    ScratchFolder scratch{L"latchkin-window"};
    std::wstring templates = scratch / L"Templates";
    std::wstring chosen = scratch / L"chosen";
    MessageBoxCatcher boxes;

    void SetUp() override {
        CreateDirectoryW(templates.c_str(), nullptr);
        CreateDirectoryW(chosen.c_str(), nullptr);
    }

    // Writes the file, answers the choosers with the fixture's folders and creates the window
    // hidden. It expects Create to succeed, so a file that is refused on loading needs a
    // TestUnlock of its own. A test may still change the answers on the returned window before it
    // clicks.
    std::unique_ptr<TestUnlock> Open(const Bytes& file, const std::wstring& name = L"report.doc.exe") {
        auto window = std::make_unique<TestUnlock>(scratch.Write(name, file));
        window->templates = templates;
        window->folder = chosen;
        // The handler belongs to the window, so it holds a plain pointer. That pointer stays good
        // when the unique_ptr is returned, since only the owner moves and not the window.
        window->SetClosedHandler([w = window.get()] { w->closed = true; });
        EXPECT_TRUE(window->Create(SW_HIDE));
        return window;
    }

    static std::wstring Text(const TestUnlock& window, Ctl id) {
        return WindowDriver(window.handle()).Text(id);
    }
    // The titles in the order the boxes appeared, so one comparison checks both which messages
    // came and that no other did.
    std::vector<std::wstring> Titles() const {
        std::vector<std::wstring> titles;
        for (const auto& shown : boxes.shown()) titles.push_back(shown.title);
        return titles;
    }
};

TEST_F(UnlockWindow, ShowsTheLockMessageTheHintAndTheIcon) {
    LockRecipe recipe;
    // Two bytes above 0x7F, so the expected text holds only if the label converts the hint through
    // the code page as FromAnsi does.
    recipe.hint = "Gi\xE1 tr\xEF cat";  // single-byte text, shown through the code page
    auto window = Open(testing::Lock(recipe));
    ASSERT_EQ(window->status(), LoadStatus::Loaded);
    EXPECT_EQ(uniui::Label(WindowDriver(window->handle()).Control(Ctl::Label1)).Caption(),
              texts::kLockMessage);
    EXPECT_EQ(Text(*window, Ctl::lblHints), L"G\u1EE3i \u00DD: " + suite::FromAnsi(recipe.hint));
    EXPECT_FALSE(WindowDriver(window->handle()).Shown(Ctl::Bar1));
    EXPECT_EQ(Text(*window, Ctl::txtPassword), L"");  // the prompt is a cue, not a password

    // The icon's top left pixel (blue in the fixture's bitmap) in the middle of the picture box.
    HWND picture = WindowDriver(window->handle()).Control(Ctl::picFileIcon);
    RECT box{};
    GetClientRect(picture, &box);
    const suite::WindowDC screen;
    const suite::MemoryDC dc = suite::MakeMemoryDC(screen.get());
    const suite::GdiObject bitmap(CreateCompatibleBitmap(screen.get(), box.right, box.bottom));
    // A bitmap must not be deleted while it is selected into a device context. The selection is
    // declared last and is therefore undone first when the scope ends.
    const suite::SelectedObject drawnInto(dc.get(), bitmap.get());
    PrintWindow(picture, dc.get(), PW_CLIENTONLY);
    const int scale = suite::WindowDpi(window->handle());
    // The icon is 2 pixels wide at 96 DPI and is drawn scaled: at 144 DPI MulDiv(2, 144, 96) gives
    // 3. Half the room left over in the box is then the offset of its top left pixel.
    const int iconSide = MulDiv(2, scale, 96);
    const COLORREF corner = GetPixel(dc.get(), (box.right - iconSide) / 2, (box.bottom - iconSide) / 2);
    EXPECT_EQ(corner, RGB(255, 0, 0)) << std::hex << corner;  // BGRA 0,0,255 is red
}

// An empty hint is shown as a fixed text after the label, not as a blank line the user might take
// for a failure.
TEST_F(UnlockWindow, ANoHintLockShowsNoHint) {
    LockRecipe recipe;
    recipe.hint.clear();
    auto window = Open(testing::Lock(recipe));
    EXPECT_EQ(Text(*window, Ctl::lblHints), L"G\u1EE3i \u00DD: No hint!");
}

// The window judges the file by its content, so a changed extension does not matter.
TEST_F(UnlockWindow, ARenamedLockedFileStillOpens) {
    auto window = Open(testing::Lock(LockRecipe{}), L"report.doc.locked");
    EXPECT_EQ(window->status(), LoadStatus::Loaded);
}

// A file without a lock still gets a window, unlike a changed lock, for which Create fails. A
// click with a password typed in must then do nothing at all: no box, and the window stays.
TEST_F(UnlockWindow, SomethingThatIsNoLockedFileShowsOnlyTheMessageAndRestoresNothing) {
    auto window = Open(testing::FakeStub());
    EXPECT_EQ(window->status(), LoadStatus::NotLocked);
    EXPECT_EQ(Text(*window, Ctl::lblHints), L"");
    EXPECT_TRUE(boxes.shown().empty());
    WindowDriver ui(window->handle());
    ui.SetText(Ctl::txtPassword, L"open sesame");
    ui.Click(Ctl::cmdUnlock);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(window->closed);
}

// Each row changes one stored text and composes the file again, scrambled as usual, so only the
// comparison with the rest of the description can tell. The size row claims 6000 bytes for a
// content of 6. The refusal comes while loading, before a password can be typed.
TEST_F(UnlockWindow, AChangedDescriptionIsRefusedBeforeAnyPassword) {
    const lockcore::LockedFileDescription description = testing::Describe(LockRecipe{});
    const struct {
        const char* entry;
        std::string value;
    } edits[] = {
        {lockcore::kHintEntry, "another hint"},
        {lockcore::kFileNameEntry, "report.exe"},
        {lockcore::kFileSizeEntry, "6000"},
        {lockcore::kPasswordEntry, "0123456789ABCDEF0123456789ABCDEF"},
    };
    for (const auto& edit : edits) {
        // Built directly because Open expects Create to succeed, and here it must fail and leave
        // no window handle.
        TestUnlock window(scratch.Write(
            L"edited.exe", testing::Compose(testing::WithText(description, edit.entry, edit.value))));
        EXPECT_FALSE(window.Create(SW_HIDE)) << edit.entry;
        EXPECT_EQ(window.handle(), nullptr);
        EXPECT_EQ(window.status(), LoadStatus::Tampered);
    }
    // One box for each edit. The count also guards the index used below.
    ASSERT_EQ(boxes.shown().size(), std::size(edits));
    EXPECT_EQ(boxes.shown()[0].title, texts::kTamperedTitle);
    EXPECT_EQ(boxes.shown()[0].text, texts::kTamperedText);
    EXPECT_EQ(boxes.shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
}

// The second round meets the hidden, read-only copy the first one left under the same name, so it
// also shows that such a copy can be replaced.
TEST_F(UnlockWindow, RunRestoresIntoTemplatesOpensItAndEnds) {
    for (const bool enciphered : {false, true}) {
        LockRecipe recipe;
        recipe.enciphered = enciphered;
        auto window = Open(testing::Lock(recipe));
        WindowDriver ui(window->handle());
        ui.SetText(Ctl::txtPassword, L"open sesame");
        ui.Click(Ctl::cmdUnlock);
        const std::wstring target = templates + L"\\report.doc";
        EXPECT_EQ(testsupport::ReadAll(target), recipe.content);
        EXPECT_EQ(GetFileAttributesW(target.c_str()) & kRunAttributes, kRunAttributes);
        EXPECT_EQ(window->opened, std::vector<std::wstring>{target});
        EXPECT_TRUE(window->closed);
        // Only the last box is looked at, as both rounds add to the same list. It being "Password
        // OK!" also means that no error followed it.
        EXPECT_EQ(boxes.shown().back().text, texts::kPasswordOk);
        EXPECT_EQ(boxes.shown().back().title, texts::kProgramTitle);
    }
}

TEST_F(UnlockWindow, EnterInThePasswordBoxIsRun) {
    auto window = Open(testing::Lock(LockRecipe{}));
    WindowDriver ui(window->handle());
    HWND box = ui.Control(Ctl::txtPassword);
    ui.SetText(Ctl::txtPassword, L"open sesame");
    SetForegroundWindow(window->handle());
    SetFocus(box);
    // As the program's message loop sees the key.
    MSG enter{box, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // The key is offered to PreTranslate first and is dispatched only if that declines it. Sending
    // it straight to the edit box would bypass the step that may turn Enter into a command of the
    // window.
    if (!suite::PreTranslate(enter)) {
        TranslateMessage(&enter);
        DispatchMessageW(&enter);
    }
    EXPECT_EQ(window->opened.size(), 1u);
    EXPECT_TRUE(window->closed);
}

// Both ways out of the folder browser end the window. Only a chosen folder gets a file, and "Save"
// never calls Open.
TEST_F(UnlockWindow, SaveWritesIntoTheChosenFolderOrEndsWhenCancelled) {
    LockRecipe recipe;
    recipe.enciphered = true;
    auto window = Open(testing::Lock(recipe));
    WindowDriver(window->handle()).SetText(Ctl::txtPassword, L"open sesame");
    WindowDriver(window->handle()).Click(Ctl::cmdSaveFile);
    EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), recipe.content);
    EXPECT_TRUE(window->opened.empty());
    EXPECT_TRUE(window->closed);

    auto cancelled = Open(testing::Lock(recipe), L"other.exe");
    // An empty answer is how the chooser reports that it was cancelled.
    cancelled->folder.clear();
    WindowDriver(cancelled->handle()).SetText(Ctl::txtPassword, L"open sesame");
    WindowDriver(cancelled->handle()).Click(Ctl::cmdSaveFile);
    EXPECT_EQ(cancelled->foldersAsked, 1);
    EXPECT_TRUE(cancelled->closed);
    EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), recipe.content);  // only the first save
}

// The wrong password differs only in case. The refusal comes before the folder is asked for, and
// the same window must then accept the right password.
TEST_F(UnlockWindow, AWrongPasswordEmptiesTheBoxAndTheWindowStays) {
    auto window = Open(testing::Lock(LockRecipe{}));
    WindowDriver ui(window->handle());
    ui.SetText(Ctl::txtPassword, L"Open Sesame");
    ui.Click(Ctl::cmdSaveFile);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, texts::kPasswordFailed);
    EXPECT_EQ(boxes.shown()[0].title, texts::kPasswordFailedTitle);
    EXPECT_EQ(ui.Text(Ctl::txtPassword), L"");
    EXPECT_FALSE(window->closed);
    EXPECT_TRUE(ui.Enabled(Ctl::cmdSaveFile));
    EXPECT_EQ(window->foldersAsked, 0);

    ui.SetText(Ctl::txtPassword, L"open sesame");
    ui.Click(Ctl::cmdSaveFile);
    EXPECT_TRUE(window->closed);
    // One refusal, then one "Password OK!": the second attempt brought no further message.
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"!", texts::kProgramTitle}));
}

TEST_F(UnlockWindow, TheKeyChooserFillsTheBoxWithTheKeysFingerprint) {
    const std::string keyText = "the key: any file at all";
    const std::wstring key = scratch.Write(L"key.png", keyText);
    LockRecipe recipe;
    // The lock is made with the key file's fingerprint as its password. The fingerprint is 32
    // hexadecimal digits, so turning it into single bytes loses nothing.
    recipe.password = suite::ToAnsi(PasswordFromKeyFile(key).password);
    auto window = Open(testing::Lock(recipe));
    WindowDriver ui(window->handle());

    ui.SetText(Ctl::txtPassword, L"typed");
    ui.Click(Ctl::Command1);  // cancelled: the box keeps what it had
    EXPECT_EQ(ui.Text(Ctl::txtPassword), L"typed");
    // An empty key file is refused with a message, and the typed text stays in the box, just as
    // after a cancelled chooser.
    window->keyFile = scratch.Write(L"empty.key", std::string());
    ui.Click(Ctl::Command1);
    EXPECT_EQ(ui.Text(Ctl::txtPassword), L"typed");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, texts::kKeyFileEmpty);

    window->keyFile = key;
    ui.Click(Ctl::Command1);
    // Only the length is checked here. That the digits are the right ones is shown by the save
    // that follows.
    EXPECT_EQ(ui.Text(Ctl::txtPassword).size(), 32u);
    ui.Click(Ctl::cmdSaveFile);
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), recipe.content);
}

TEST_F(UnlockWindow, OneRestoreAtATime) {
    auto window = Open(testing::Lock(LockRecipe{}));
    WindowDriver ui(window->handle());
    bool inputsDisabled = false, barShown = false;
    // Runs inside the click below, so the captured locals are still alive. The values are stored
    // and checked afterwards, since the restore enables the inputs again when it ends in failure.
    window->whileChoosingFolder = [&] {
        inputsDisabled = !ui.Enabled(Ctl::cmdUnlock) && !ui.Enabled(Ctl::cmdSaveFile) &&
                         !ui.Enabled(Ctl::Command1) && !ui.Enabled(Ctl::txtPassword);
        barShown = ui.Shown(Ctl::Bar1);
        // Clicks and Enter while the restore runs start nothing.
        SendMessageW(window->handle(), WM_COMMAND, MAKEWPARAM(suite::ControlId(Ctl::cmdSaveFile), BN_CLICKED),
                     0);
        // IDOK is the command Enter gives in a dialog. Both commands go straight to the window and
        // so get past the disabled buttons; the window itself has to refuse them. If it did not,
        // the chooser would be asked again and the count below would exceed one.
        SendMessageW(window->handle(), WM_COMMAND, IDOK, 0);
    };
    ui.SetText(Ctl::txtPassword, L"open sesame");
    ui.Click(Ctl::cmdSaveFile);
    EXPECT_TRUE(inputsDisabled);
    EXPECT_TRUE(barShown);
    EXPECT_EQ(window->foldersAsked, 1);
    EXPECT_TRUE(window->closed);
}

// After a failure the password stays in the box, unlike after a refusal, so the user can try
// another folder without typing it again. The progress bar stays visible while the buttons work
// again.
TEST_F(UnlockWindow, AFailureKeepsTheWindowWithItsInputs) {
    // A folder of the file's name where the file should go: the rename fails.
    CreateDirectoryW((chosen + L"\\report.doc").c_str(), nullptr);
    auto window = Open(testing::Lock(LockRecipe{}));
    WindowDriver ui(window->handle());
    ui.SetText(Ctl::txtPassword, L"open sesame");
    ui.Click(Ctl::cmdSaveFile);
    EXPECT_FALSE(window->closed);
    EXPECT_TRUE(ui.Enabled(Ctl::cmdSaveFile));
    EXPECT_TRUE(ui.Shown(Ctl::Bar1));
    // "Password OK!" comes first, then the error: the rename is tried only after the password has
    // been accepted.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].title, texts::kErrorTitle);
    EXPECT_EQ(ui.Text(Ctl::txtPassword), L"open sesame");
}

// A failure thrown in the middle of a restore (here by the folder chooser)
// leaves the window as after any failure: inputs back, and closable.
TEST_F(UnlockWindow, AThrownFailureLeavesTheWindowUsableAndClosable) {
    // The click must return normally, so the exception has to be caught inside the window and not
    // travel out through the window procedure.
    auto window = Open(testing::Lock(LockRecipe{}));
    WindowDriver ui(window->handle());
    window->whileChoosingFolder = [] { throw std::runtime_error("the chooser failed"); };
    ui.SetText(Ctl::txtPassword, L"open sesame");
    ui.Click(Ctl::cmdSaveFile);
    EXPECT_FALSE(window->restoring());
    EXPECT_TRUE(ui.Enabled(Ctl::cmdSaveFile));
    EXPECT_TRUE(ui.Enabled(Ctl::txtPassword));
    EXPECT_FALSE(window->closed);
    // Sent, not posted, so the close has been handled when the next line checks it.
    SendMessageW(window->handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window->closed);
    EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
}

TEST_F(UnlockWindow, ClosingDuringARestoreStopsItAndWritesNothing) {
    LockRecipe recipe;
    recipe.enciphered = true;
    // Three million bytes keep the deciphering going long enough for the waiting close message to
    // be seen before it ends. Every seventh byte is overwritten, so the content is not one single
    // repeated value.
    recipe.content = Bytes(3000000, 'z');
    for (size_t i = 0; i < recipe.content.size(); i += 7) recipe.content[i] = static_cast<uint8_t>(i >> 5);
    auto window = Open(testing::Lock(recipe));
    // Posted, so the close waits in the queue while the chooser returns its folder, and is met
    // only once the restore handles pending messages. Sent, it would arrive inside the chooser
    // instead.
    window->whileChoosingFolder = [&] { PostMessageW(window->handle(), WM_CLOSE, 0, 0); };
    WindowDriver(window->handle()).SetText(Ctl::txtPassword, L"open sesame");
    WindowDriver(window->handle()).Click(Ctl::cmdSaveFile);
    EXPECT_TRUE(window->closed);
    EXPECT_TRUE(testsupport::ReadAll(chosen + L"\\report.doc").empty());
    EXPECT_EQ(Titles(), std::vector<std::wstring>{texts::kProgramTitle});  // no failure message after leaving
}

}  // namespace
}  // namespace latchkin
