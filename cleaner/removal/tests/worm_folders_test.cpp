// A drive as the USB worm leaves it, cleaned through the program's windows:
// folders hidden beside copies named after them and beside a shortcut to a
// copy. After "Diet Virus" those folders are shown again, the shortcut is
// gone (and kept in the quarantine), and every other folder, the system's
// own included, keeps its attributes and its content.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/frm_main.h"
#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/removal.h"
#include "cleaner/removal/text_file.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/shortcut.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace purgex {
namespace {

using testsupport::WindowDriver;

const std::wstring kSample = L"C:\\wormfolders\\virus.exe";
const std::wstring kQuarantine = L"C:\\wormfolders\\quarantine";
constexpr DWORD kHiding = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

void Plant(const std::wstring& path, const std::string& text, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    ASSERT_TRUE(ReplaceFileContent(path, std::vector<uint8_t>(text.begin(), text.end()))) << path;
    SetFileAttributesW(path.c_str(), attributes);
}

void MakeFolder(const std::wstring& path, DWORD attributes) {
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << path;
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << path;
}

DWORD Attributes(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}

// A folder the worm hid (or the system hides), what it holds, and what
// becomes of it.
struct Folder {
    std::wstring path;
    DWORD hiding;
    bool shown;  // after the kill
    DWORD planted = 0, inner = 0, file = 0;
};

TEST(WormFolders, TheFoldersTheRemovedCopiesHidAreShownAgain) {
    const std::string virus(20000, 'v');
    CreateDirectoryW(L"C:\\wormfolders", nullptr);
    Plant(kSample, virus);

    std::vector<Folder> folders = {
        {L"D:\\Photos", FILE_ATTRIBUTE_HIDDEN, true},
        {L"D:\\Music", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY, true},
        {L"D:\\Docs", FILE_ATTRIBUTE_HIDDEN, true},
        // No copy beside it.
        {L"D:\\Private", FILE_ATTRIBUTE_HIDDEN, false},
        // The system's own, whatever stands beside it.
        {L"D:\\System Volume Information", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        // Beside a shortcut that starts no copy.
        {L"D:\\Notes", FILE_ATTRIBUTE_HIDDEN, false},
    };
    for (Folder& folder : folders) {
        MakeFolder(folder.path, folder.hiding);
        folder.planted = Attributes(folder.path);
        ASSERT_NE(folder.planted & FILE_ATTRIBUTE_HIDDEN, 0u) << folder.path;
        // Content the worm hid too: left as it is.
        MakeFolder(folder.path + L"\\inner", FILE_ATTRIBUTE_HIDDEN);
        Plant(folder.path + L"\\file.txt", "mine", FILE_ATTRIBUTE_HIDDEN);
        folder.inner = Attributes(folder.path + L"\\inner");
        folder.file = Attributes(folder.path + L"\\file.txt");
    }
    for (const wchar_t* copy : {L"D:\\Photos.exe", L"D:\\Music.exe", L"D:\\System Volume Information.exe"})
        Plant(copy, virus, FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryW(L"D:\\stash", nullptr);
    Plant(L"D:\\stash\\worm.exe", virus);
    Plant(L"D:\\stash\\notes.txt", "notes");
    {
        const suite::ComApartment com;
        ASSERT_TRUE(com.ready());
        ASSERT_TRUE(suite::MakeShortcut(L"D:\\Docs.lnk", L"D:\\stash\\worm.exe"));
        ASSERT_TRUE(suite::MakeShortcut(L"D:\\Notes.lnk", L"D:\\stash\\notes.txt"));
    }
    SetFileAttributesW(L"D:\\Docs.lnk", FILE_ATTRIBUTE_HIDDEN);

    testsupport::MessageBoxCatcher boxes;
    frmMain main;
    main.SetQuarantineFolder(kQuarantine);
    ASSERT_TRUE(main.Create(SW_HIDE));
    main.SetDrives({L"D:"});
    ASSERT_TRUE(main.AddSample(kSample));
    WindowDriver(main.handle()).Click(Ctl::cmdStart);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return main.state() == ScanState::Finished; }, 300000));
    EXPECT_EQ(suite::ListView(WindowDriver(main.handle()).Control(Ctl::LVFILE)).Count(), 4);

    WindowDriver(main.handle()).Click(Ctl::cmdOption);
    HWND killWindow = FindWindowW(nullptr, kKillCaption);
    ASSERT_NE(killWindow, nullptr);
    WindowDriver(killWindow).Click(KillCtl::cmdKill);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kKillDoneMessage);

    for (const wchar_t* copy :
         {L"D:\\Photos.exe", L"D:\\Music.exe", L"D:\\System Volume Information.exe", L"D:\\stash\\worm.exe"})
        EXPECT_FALSE(suite::FileExists(copy)) << copy;
    for (const Folder& folder : folders) {
        const DWORD now = Attributes(folder.path);
        // Shown: hidden and system cleared, nothing else changed.
        EXPECT_EQ(now, folder.shown ? folder.planted & ~kHiding : folder.planted) << folder.path;
        EXPECT_EQ(Attributes(folder.path + L"\\inner"), folder.inner) << folder.path;
        EXPECT_EQ(Attributes(folder.path + L"\\file.txt"), folder.file) << folder.path;
    }
    EXPECT_FALSE(suite::FileExists(L"D:\\Docs.lnk"));
    EXPECT_TRUE(suite::FileExists(L"D:\\Notes.lnk"));
    EXPECT_TRUE(suite::FileExists(L"D:\\stash\\notes.txt"));

    // The shortcut was kept first, as a file, with its attributes.
    quarantine::Store store(kQuarantine);
    ASSERT_TRUE(store.Open());
    size_t keptShortcuts = 0;
    for (const quarantine::Item& item : store.items()) {
        if (item.file.path != L"D:\\Docs.lnk") continue;
        ++keptShortcuts;
        EXPECT_EQ(item.kind, quarantine::ItemKind::File);
        EXPECT_NE(item.file.attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
    EXPECT_EQ(keptShortcuts, 1u);

    WindowDriver(killWindow).Click(KillCtl::cmdNoKill);
}

// On a fixed drive (Wine's test drive is one), copies the worm named after
// Windows' own hidden folders leave those folders hidden. A folder that is
// shown again is kept in the quarantine with the attributes that hid it, so
// that putting the kill back hides it again.
TEST(WormFolders, WindowsOwnFoldersStayHiddenAndAShownOneHidesAgainWhenPutBack) {
    const std::string virus(20000, 'w');
    CreateDirectoryW(L"C:\\wormfolders2", nullptr);
    const std::wstring sample = L"C:\\wormfolders2\\virus.exe";
    Plant(sample, virus);
    ASSERT_EQ(GetDriveTypeW(L"D:\\"), static_cast<UINT>(DRIVE_FIXED));
    CreateDirectoryW(L"D:\\wf2", nullptr);
    struct Hidden {
        std::wstring folder, copy;
        bool shown;
        DWORD planted = 0;
    };
    std::vector<Hidden> hidden = {
        {L"D:\\wf2\\ProgramData", L"D:\\wf2\\ProgramData.exe", false},
        {L"D:\\wf2\\AppData", L"D:\\wf2\\AppData.scr", false},
        {L"D:\\wf2\\Recovery", L"D:\\wf2\\Recovery.exe", false},
        {L"D:\\wf2\\All Users", L"D:\\wf2\\All Users.com", false},
        {L"D:\\wf2\\Config.Msi", L"D:\\wf2\\Config.Msi.exe", false},
        {L"D:\\wf2\\$WinREAgent", L"D:\\wf2\\$WinREAgent.exe", false},
        {L"D:\\wf2\\Music", L"D:\\wf2\\Music.exe", true},
    };
    KillRequest request;
    request.samples = {TakeSample(sample)};
    request.repairs = {false, false, false};
    request.quarantineFolder = L"C:\\wormfolders2\\quarantine";
    for (Hidden& h : hidden) {
        MakeFolder(h.folder, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        h.planted = Attributes(h.folder);
        Plant(h.copy, virus, FILE_ATTRIBUTE_HIDDEN);
        request.files.push_back({h.copy, true});
    }
    struct Turns : suite::WorkHost {
    } turns;
    const RemovalResult result = RunKill(request, turns);
    ASSERT_TRUE(result.storeProblem.empty()) << result.storeProblem;
    for (const Hidden& h : hidden) {
        EXPECT_FALSE(suite::FileExists(h.copy)) << h.copy;
        EXPECT_EQ(Attributes(h.folder), h.shown ? h.planted & ~kHiding : h.planted) << h.folder;
    }

    quarantine::Store store(request.quarantineFolder);
    ASSERT_TRUE(store.Open());
    std::vector<quarantine::Item> folders;
    for (const quarantine::Item& item : store.items())
        if (item.kind == quarantine::ItemKind::Folder) folders.push_back(item);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].file.path, L"D:\\wf2\\Music");
    EXPECT_EQ(folders[0].file.attributes, hidden.back().planted);
    EXPECT_EQ(store.Restore(folders[0], false), quarantine::PutBack::Done);
    EXPECT_EQ(Attributes(L"D:\\wf2\\Music"), hidden.back().planted);
}

}  // namespace
}  // namespace purgex
