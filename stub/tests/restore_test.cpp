/*
 * Tests the restore without a window: locked files are written into a scratch folder, RestoreFile
 * runs on them with a TestHost that answers for the user, and the outcome is compared with the
 * files on disk and with what the host recorded. The main rules checked are that nothing is asked
 * or written before the password is accepted, that a failure leaves neither a partial nor a
 * temporary file, and that a user's own file in Templates is not touched. The last tests call the
 * platform itself for the shell's error texts, the folder browser and the Templates folder.
 */
#include "stub/restore.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <thread>

#include "common/fingerprint.h"
#include "common/text.h"
#include "common/ui.h"
#include "stub/tests/locked_file_fixture.h"
#include "stub/texts.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace latchkin {
namespace {

using testing::Bytes;
using testing::LockRecipe;
using testsupport::ScratchFolder;

// What "Run" sets on its copy, and also the mark by which a later restore knows that copy again.
constexpr DWORD kRunAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Answers for the window: a chosen folder (empty: cancelled), a Templates
// folder of the test's own, and an "open" that only records.
class TestHost : public RestoreHost {
public:
    // Holds copies of the texts, so they can be checked after the restore's own strings are gone.
    struct Message {
        std::wstring text;
        std::wstring title;
    };

    std::wstring folder;
    std::wstring templates;
    // Set to false, this makes Open fail with a reason. The path is recorded either way.
    bool openSucceeds = true;
    std::vector<Message> messages;
    std::vector<std::wstring> opened;
    // Keeps every percentage it is given, in order, so a test can check both how far the progress
    // went and where it ended.
    struct Progress : suite::WorkHost {
        std::vector<int> seen;
        void SetProgress(int percent) override { seen.push_back(percent); }
    } work;
    // Calls of PasswordRefused, PasswordAccepted and ChooseFolder. They add up over all the
    // restores of one test.
    int refused = 0, accepted = 0, asked = 0;

    void ShowMessage(const std::wstring& text, const wchar_t* title, UINT) override {
        messages.push_back({text, title});
    }
    void PasswordRefused() override { ++refused; }
    void PasswordAccepted() override { ++accepted; }
    std::wstring ChooseFolder() override {
        ++asked;
        return folder;
    }
    std::wstring Templates() override { return templates; }
    bool Open(const std::wstring& path, std::wstring& error) override {
        opened.push_back(path);
        if (!openSucceeds) error = L"No program is associated.";
        return openSucceeds;
    }
    suite::WorkHost& Work() override { return work; }

    // All titles in order, each followed by a bar. Three refusals give "!|!|!|", so one comparison
    // checks number, order and kind.
    std::wstring Titles() const {
        std::wstring all;
        for (const Message& m : messages) all += m.title + L"|";
        return all;
    }
};

// The product alone repeats every 256 bytes. The shifted part changes every 128 bytes and breaks
// that up: byte 0 is 0, while byte 128 is 129 and byte 256 is 2. A block put in the wrong place
// therefore shows in the comparison.
Bytes Content(size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 31) ^ (i >> 7));
    return bytes;
}

class Restore : public ::testing::Test {
protected:
    // Comes first because the two paths below are initialised from it.
    ScratchFolder scratch{L"latchkin-restore"};
    std::wstring templates = scratch / L"Templates";
    std::wstring chosen = scratch / L"chosen";
    TestHost host;

    void SetUp() override {
        CreateDirectoryW(templates.c_str(), nullptr);
        CreateDirectoryW(chosen.c_str(), nullptr);
        // Both folders exist and are answered by default. A test that wants a cancelled chooser
        // empties host.folder itself.
        host.templates = templates;
        host.folder = chosen;
    }

    // A second call in one test writes over the first file unless it is given another name. Loops
    // rely on this to leave just one locked file in the scratch folder.
    std::wstring Locked(const LockRecipe& recipe, const std::wstring& name = L"report.doc.exe") {
        return scratch.Write(name, testing::Lock(recipe));
    }
    RestoreResult Run(const std::wstring& locked, const std::wstring& password) {
        return RestoreFile(locked, password, RestoreAction::Run, host);
    }
    RestoreResult Save(const std::wstring& locked, const std::wstring& password) {
        return RestoreFile(locked, password, RestoreAction::Save, host);
    }
};

TEST_F(Restore, RunPutsTheFileInTemplatesHiddenAndOpensIt) {
    // The second round replaces the hidden, read-only copy of the first.
    for (const bool enciphered : {false, true}) {
        LockRecipe recipe;
        recipe.content = Content(120000);
        recipe.enciphered = enciphered;
        // The host lives for both rounds, so the list is emptied to compare just this round's
        // open.
        host.opened.clear();
        const RestoreResult result = Run(Locked(recipe), L"open sesame");
        ASSERT_EQ(result.outcome, RestoreOutcome::Restored) << result.error;
        const std::wstring target = templates + L"\\report.doc";
        EXPECT_EQ(result.path, target);
        EXPECT_EQ(testsupport::ReadAll(target), recipe.content);
        EXPECT_EQ(GetFileAttributesW(target.c_str()) & kRunAttributes, kRunAttributes);
        EXPECT_EQ(host.opened, std::vector<std::wstring>{target});
        EXPECT_EQ(testsupport::NamesIn(templates),
                  std::vector<std::wstring>{L"report.doc"});  // no temporary left
        // "Run" has its target already and must not ask for a folder.
        EXPECT_EQ(host.asked, 0);
    }
    // back() on an empty vector is undefined, so the test has to stop here if no message came.
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().text, texts::kPasswordOk);
    EXPECT_EQ(host.messages.back().title, texts::kProgramTitle);
}

TEST_F(Restore, SaveWritesIntoTheChosenFolderAndReplacesAFileOfThatName) {
    LockRecipe recipe;
    recipe.enciphered = true;
    recipe.content = Content(5000);
    // An ordinary file in the chosen folder is replaced, since the user picked that folder. In
    // Templates the same kind of file is left alone.
    scratch.Write(L"chosen\\report.doc", std::string("an older report"));
    const RestoreResult result = Save(Locked(recipe), L"open sesame");
    ASSERT_EQ(result.outcome, RestoreOutcome::Restored) << result.error;
    EXPECT_EQ(result.path, chosen + L"\\report.doc");
    EXPECT_EQ(testsupport::ReadAll(result.path), recipe.content);
    // The attributes of "Run" must not end up on a file the user saved.
    EXPECT_EQ(GetFileAttributesW(result.path.c_str()) & kRunAttributes, 0u);
    EXPECT_EQ(testsupport::NamesIn(chosen), std::vector<std::wstring>{L"report.doc"});
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(host.asked, 1);
}

// The marked copy in Templates goes even though this restore writes to another folder.
TEST_F(Restore, AnEarlierRunCopyIsRemovedWhateverTheAction) {
    const std::wstring earlier = scratch.Write(L"Templates\\report.doc", std::string("earlier copy"));
    // With all three attributes set, the file looks just like one that "Run" left behind.
    SetFileAttributesW(earlier.c_str(), kRunAttributes);
    ASSERT_EQ(Save(Locked(LockRecipe{}), L"open sesame").outcome, RestoreOutcome::Restored);
    EXPECT_TRUE(testsupport::NamesIn(templates).empty());
}

// Only exactly the attributes "Run" leaves mark its copy: a hidden and system
// file of another kind (a folder's desktop.ini, under a forged stored name)
// stays, also when the user then cancels "Save".
TEST_F(Restore, OnlyAFileWithExactlyTheRunAttributesIsTakenForAnEarlierCopy) {
    // Three rows each lack one of the attributes and must survive. Only the full set is removed.
    const struct {
        DWORD attributes;
        bool removed;
    } cases[] = {
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM, false},
        {kRunAttributes, true},
    };
    LockRecipe recipe;
    recipe.fileName = "desktop.ini";
    const std::wstring locked = Locked(recipe);
    // With "Save" cancelled no file is written, so whatever happens to the one in Templates comes
    // from the clean-up alone.
    host.folder.clear();
    for (const auto& c : cases) {
        const std::wstring path = scratch.Write(L"Templates\\desktop.ini", std::string("[.ShellClassInfo]"));
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
        // The system may add its archive mark, which says nothing of who made the file.
        ASSERT_EQ(GetFileAttributesW(path.c_str()) & ~FILE_ATTRIBUTE_ARCHIVE, c.attributes);
        EXPECT_EQ(Save(locked, L"open sesame").outcome, RestoreOutcome::Cancelled);
        // GetFileAttributesW gives INVALID_FILE_ATTRIBUTES for a file that is gone, so the
        // comparison reads as "was removed".
        EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, c.removed) << c.attributes;
        // DeleteFileW refuses a read-only file, so the attributes are reset first. Without this
        // the next row could not write its own file under the name. For the row already removed
        // both calls simply fail.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
}

// The user's file carries none of the marks. "Save" passes it by and succeeds elsewhere, while
// "Run", which would need the very same name, fails and does not replace it.
TEST_F(Restore, AFileOfTheUsersInTemplatesIsNeverRemovedNorReplaced) {
    const std::string own = "the user's own template";
    const std::wstring path = scratch.Write(L"Templates\\report.doc", own);
    EXPECT_EQ(Save(Locked(LockRecipe{}), L"open sesame").outcome, RestoreOutcome::Restored);
    EXPECT_EQ(Run(Locked(LockRecipe{}), L"open sesame").outcome, RestoreOutcome::Failed);
    EXPECT_EQ(testsupport::ReadAll(path), Bytes(own.begin(), own.end()));
    // Just the user's file: the failed "Run" also took its temporary file away.
    EXPECT_EQ(testsupport::NamesIn(templates), std::vector<std::wstring>{L"report.doc"});
    EXPECT_TRUE(host.opened.empty());
}

TEST_F(Restore, SaveCancelledWritesNothing) {
    // An empty folder is the chooser's way of saying that it was cancelled.
    host.folder.clear();
    const RestoreResult result = Save(Locked(LockRecipe{}), L"open sesame");
    EXPECT_EQ(result.outcome, RestoreOutcome::Cancelled);
    EXPECT_TRUE(testsupport::NamesIn(chosen).empty());
    EXPECT_TRUE(testsupport::NamesIn(templates).empty());
}

// A refusal must leave nothing behind that hinders a later attempt on the same locked file.
TEST_F(Restore, AWrongPasswordIsRefusedAndTheRightOneThenWorks) {
    LockRecipe recipe;
    recipe.enciphered = true;
    const std::wstring locked = Locked(recipe);
    // A different case, nothing at all, and a trailing space: the password is compared exactly as
    // typed, neither trimmed nor folded.
    for (const wchar_t* wrong : {L"Open sesame", L"", L"open sesame "}) {
        EXPECT_EQ(Save(locked, wrong).outcome, RestoreOutcome::PasswordRefused) << wrong;
    }
    EXPECT_EQ(host.refused, 3);
    EXPECT_EQ(host.accepted, 0);
    // The folder is asked for only after the password was accepted.
    EXPECT_EQ(host.asked, 0);
    EXPECT_EQ(host.Titles(), L"!|!|!|");
    EXPECT_EQ(host.messages.front().text, texts::kPasswordFailed);
    EXPECT_TRUE(testsupport::NamesIn(chosen).empty());

    EXPECT_EQ(Save(locked, L"open sesame").outcome, RestoreOutcome::Restored);
    EXPECT_EQ(host.accepted, 1);
    EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), recipe.content);
}

// Only the bytes of the key file count. A copy under another name, extension and folder gives the
// same password.
TEST_F(Restore, AKeyFileStandsForItsFingerprint) {
    const std::string keyText = "any bytes at all will do as a key\r\n";
    const std::wstring key = scratch.Write(L"keys\\key.jpg", keyText);
    const std::wstring copy = scratch.Write(L"elsewhere\\renamed.bin", keyText);
    LockRecipe recipe;
    // Computed from the bytes in memory and not through PasswordFromKeyFile, so the lock does not
    // depend on the function under test.
    recipe.password = suite::DigestText(Bytes(keyText.begin(), keyText.end()));
    recipe.enciphered = true;
    const std::wstring locked = Locked(recipe);

    const KeyFilePassword fromCopy = PasswordFromKeyFile(copy);
    ASSERT_TRUE(fromCopy.ok);
    EXPECT_EQ(fromCopy.password, PasswordFromKeyFile(key).password);
    EXPECT_EQ(fromCopy.password.size(), 32u);
    EXPECT_EQ(Save(locked, fromCopy.password).outcome, RestoreOutcome::Restored);
    EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), recipe.content);

    // One byte more gives another fingerprint, which is refused like any wrong password.
    const std::wstring changed = scratch.Write(L"keys\\changed.jpg", keyText + "!");
    EXPECT_EQ(Save(locked, PasswordFromKeyFile(changed).password).outcome, RestoreOutcome::PasswordRefused);
}

// Each refusal has its own reason, so the user learns whether the file was empty or could not be
// read. A folder's path is refused as well.
TEST_F(Restore, AKeyFileThatCannotBeReadOrIsEmptyIsRefused) {
    const KeyFilePassword empty = PasswordFromKeyFile(scratch.Write(L"empty.key", std::string()));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, texts::kKeyFileEmpty);
    const KeyFilePassword missing = PasswordFromKeyFile(scratch / L"missing.key");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, texts::kKeyFileUnreadable);
    EXPECT_FALSE(PasswordFromKeyFile(chosen).ok);  // a folder
}

// The stored name is cut to its last component and cleaned before the target path is made. In the
// third row the colon becomes an underscore; left as it is, it would name a stream of a file
// called "chosen2".
TEST_F(Restore, AForgedNameNeverLeavesTheTargetFolder) {
    const struct {
        const char* stored;
        const wchar_t* written;
    } cases[] = {
        {"..\\..\\escape.txt", L"escape.txt"},
        {"C:\\suite\\latchkin_tests.exe", L"latchkin_tests.exe"},
        {"..\\chosen2:stream", L"chosen2_stream"},
    };
    for (const auto& c : cases) {
        LockRecipe recipe;
        recipe.fileName = c.stored;
        const RestoreResult result = Save(Locked(recipe), L"open sesame");
        ASSERT_EQ(result.outcome, RestoreOutcome::Restored) << c.stored;
        EXPECT_EQ(result.path, chosen + L"\\" + c.written);
        EXPECT_EQ(testsupport::ReadAll(result.path), recipe.content);
    }
    EXPECT_EQ(testsupport::NamesIn(chosen).size(), 3u);
    // The folder above holds only what the fixture made and the one locked file, written over in
    // each round. An "escape.txt" or "chosen2" would show up here.
    EXPECT_EQ(testsupport::NamesIn(scratch.path()),
              (std::vector<std::wstring>{L"Templates", L"chosen", L"report.doc.exe"}));
}

// These names leave nothing usable: a device, a step upwards, a path that ends in a backslash, and
// a device with an extension.
TEST_F(Restore, AnUnusableNameIsRefusedWithItsReason) {
    for (const char* stored : {"CON", "..", "folder\\", "nul.txt"}) {
        LockRecipe recipe;
        recipe.fileName = stored;
        // Emptied in each round so that the count and the index below refer to this name alone.
        host.messages.clear();
        const RestoreResult result = Run(Locked(recipe), L"open sesame");
        EXPECT_EQ(result.outcome, RestoreOutcome::Failed) << stored;
        ASSERT_EQ(host.messages.size(), 2u) << stored;  // "Password OK!", then the reason
        EXPECT_EQ(host.messages[1].title, texts::kErrorTitle);
        EXPECT_NE(host.messages[1].text.find(L"could not be restored"), std::wstring::npos);
    }
    EXPECT_TRUE(testsupport::NamesIn(templates).empty());
    EXPECT_TRUE(host.opened.empty());
}

// Two failures after the password was accepted: content that does not decipher properly, and a
// rename that cannot be done. Both must leave the target folder as it was.
TEST_F(Restore, AFailureInTheMiddleSaysWhatFailedAndLeavesNothingBehind) {
    const std::string older = "the user's own report";
    scratch.Write(L"chosen\\report.doc", older);

    // Content damaged where the description check does not look.
    LockRecipe recipe;
    recipe.enciphered = true;
    recipe.content = Content(30000);
    lockcore::LockedFileDescription description = testing::Describe(recipe);
    // Takes the first entry that holds raw bytes. The loop ends right after the write, since going
    // on through entries that were just changed would not be sound.
    for (const lockcore::BagEntry& e : description.entries()) {
        if (const auto* bytes = std::get_if<Bytes>(&e.value)) {
            Bytes damaged = *bytes;
            // Flips one bit in the middle, so the length stays the same and only a check of the
            // content itself can notice.
            damaged[damaged.size() / 2] ^= 1;
            description.Write(e.name, damaged);
            break;
        }
    }
    const std::wstring damaged = scratch.Write(L"damaged.exe", testing::Compose(description));
    RestoreResult result = Save(damaged, L"open sesame");
    EXPECT_EQ(result.outcome, RestoreOutcome::Failed);
    EXPECT_FALSE(result.error.empty());
    // Only the older file is there: the new content never reached the final name, and no temporary
    // file was left.
    EXPECT_EQ(testsupport::NamesIn(chosen), std::vector<std::wstring>{L"report.doc"});
    EXPECT_EQ(testsupport::ReadAll(chosen + L"\\report.doc"), Bytes(older.begin(), older.end()));

    // The rename cannot happen: a folder holds the name.
    CreateDirectoryW((templates + L"\\report.doc").c_str(), nullptr);
    // The recipe is unchanged, so this locked file is whole and the restore gets as far as the
    // rename.
    result = Run(Locked(recipe), L"open sesame");
    EXPECT_EQ(result.outcome, RestoreOutcome::Failed);
    EXPECT_EQ(testsupport::NamesIn(templates), std::vector<std::wstring>{L"report.doc"});
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(host.messages.back().title, texts::kErrorTitle);
    // The text shown to the user contains the very reason the result gives to the caller.
    EXPECT_NE(host.messages.back().text.find(result.error), std::wstring::npos);
}

TEST_F(Restore, ProgressIsShownWhileDecipheringAndClearedAfter) {
    LockRecipe recipe;
    recipe.enciphered = true;
    // Large enough for the progress to be reported on the way and not only at the end.
    recipe.content = Content(400000);
    ASSERT_EQ(Save(Locked(recipe), L"open sesame").outcome, RestoreOutcome::Restored);
    ASSERT_FALSE(host.work.seen.empty());
    // At least half must have been reported at some point. Exact steps are not required, so the
    // step size may change freely.
    EXPECT_GE(*std::max_element(host.work.seen.begin(), host.work.seen.end()), 50);
    // The last report is 0, which empties the bar again after the work.
    EXPECT_EQ(host.work.seen.back(), 0);
}

// The file is already in its place when the open fails, so the outcome stays Restored. The second
// message names the path because the user now has to find the file in Templates.
TEST_F(Restore, AnOpenThatFailsIsReportedWithThePath) {
    host.openSucceeds = false;
    const RestoreResult result = Run(Locked(LockRecipe{}), L"open sesame");
    EXPECT_EQ(result.outcome, RestoreOutcome::Restored);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[1].text.find(result.path), std::wstring::npos);
}

// The reason shown is the shell's own, and a system text's placeholder names
// the file instead of showing "%1".
TEST_F(Restore, AFailedOpenIsExplainedByTheShellsOwnResult) {
    const std::wstring path = scratch.Write(L"report.nothing-opens-this", std::string("text"));
    // The plain RestoreHost, because TestHost replaces the Open that is tested here.
    RestoreHost platform;
    std::wstring error;
    // A decoy: if Open took its reason from the thread's last error, the text for this code could
    // appear instead of the one for the missing association.
    SetLastError(ERROR_BAD_EXE_FORMAT);
    ASSERT_FALSE(platform.Open(path, error));
    EXPECT_EQ(error, suite::SystemErrorText(ERROR_NO_ASSOCIATION)) << suite::ToAnsi(error);

    const struct {
        INT_PTR shell;
        DWORD system;
    } cases[] = {
        {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION}, {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
        {SE_ERR_DDEFAIL, ERROR_DDE_FAIL},       {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
        {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},     {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {ERROR_BAD_FORMAT, ERROR_BAD_FORMAT},
    };
    // Some shell results equal the system code for the same trouble, such as 2 for a file not
    // found. Others have to be translated: SE_ERR_SHARE is 26, while the sharing violation is 32.
    for (const auto& c : cases) {
        const std::wstring text = ShellOpenErrorText(c.shell, path);
        EXPECT_EQ(text, suite::SystemErrorText(c.system, path)) << c.shell;
        EXPECT_FALSE(text.empty()) << c.shell;
    }
    // The system's texts for these codes contain a placeholder. No percent sign may remain, and
    // the file's name must stand in its place.
    for (const DWORD code : {ERROR_BAD_EXE_FORMAT, ERROR_EXE_MARKED_INVALID, ERROR_INVALID_ORDINAL}) {
        const std::wstring text = suite::SystemErrorText(code, L"C:\\report.doc");
        EXPECT_EQ(text.find(L'%'), std::wstring::npos) << suite::ToAnsi(text);
        EXPECT_NE(text.find(L"report.doc"), std::wstring::npos) << suite::ToAnsi(text);
    }
}

// A readable file without a lock and a path that does not exist are treated alike, and neither
// brings a message.
TEST_F(Restore, NothingHappensWithoutALockedFile) {
    for (const std::wstring& path :
         {scratch.Write(L"plain.exe", std::string("MZ plain program")), scratch / L"missing.exe"}) {
        EXPECT_EQ(Run(path, L"open sesame").outcome, RestoreOutcome::NotLocked);
    }
    EXPECT_TRUE(host.messages.empty());
}

// The same bytes load under any name, even one without an extension, and the hint comes back as
// the single bytes that were stored.
TEST(LockedFileOnDisk, IsReadWhateverItsNameAndTheOwnPathIsTheModule) {
    ScratchFolder scratch(L"latchkin-open");
    LockRecipe recipe;
    recipe.hint = "Gi\xE1 tr\xEF";  // single-byte text
    const Bytes file = testing::Lock(recipe);
    for (const wchar_t* name : {L"report.doc.exe", L"report.doc.locked", L"renamed without extension"}) {
        const OpenedLock lock = OpenLockedFile(scratch.Write(name, file));
        EXPECT_EQ(lock.status, LoadStatus::Loaded) << name;
        EXPECT_EQ(lock.info.hint, recipe.hint);
    }
    const std::wstring own = suite::OwnProgramPath();
    EXPECT_EQ(own.substr(own.find_last_of(L'\\') + 1), L"latchkin_tests.exe");
    // The test program can be read but carries no lock, so the answer comes from its content and
    // not from a failed read.
    EXPECT_EQ(OpenLockedFile(own).status, LoadStatus::NotLocked);
}

TEST(BrowseForFolder, OpensOnTheGivenFolderAndGivesWhatIsChosen) {
    // The test's own folder, on C:: the folder browser of the test platform
    // neither lists the test drive nor reliably opens on deeper folders.
    const std::wstring start = testsupport::OwnFolder();
    // The browser runs its own loop on this thread; another thread presses OK.
    std::thread answer([] {
        // Looks for the dialog for up to 20 seconds (400 times 50 ms) and then gives up.
        for (int tries = 0; tries < 400; ++tries) {
            if (HWND dialog = testsupport::VisibleDialogOf()) {
                Sleep(300);  // the selection is set once the browser has started
                // Posted, so this thread does not wait for the dialog to deal with it.
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(50);
        }
    });
    const std::wstring chosen = BrowseForFolder(nullptr, start);
    // A std::thread that is destroyed before it is joined ends the whole program.
    answer.join();
    // The comparison ignores case, since the shell may spell the same path differently.
    EXPECT_EQ(lstrcmpiW(chosen.c_str(), start.c_str()), 0) << suite::ToAnsi(chosen);
}

// Asks the real shell with no override, so it depends on the account that runs it. The path must
// not only be given but exist as a folder.
TEST(TemplatesFolder, IsAFolderOfTheUser) {
    const std::wstring folder = TemplatesFolder();
    ASSERT_FALSE(folder.empty());
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
}  // namespace latchkin
