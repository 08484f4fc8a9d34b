// The Startup folders and the scheduled tasks, in the throwaway prefix:
// shortcuts to a copy, copies and tasks starting a copy are found, removed
// by a kill through the real windows and put back from the quarantine
// window; harmless entries beside them stay. Tasks with an action are
// planted as the scheduler's definition files: Wine's scheduler registers a
// definition without its actions.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cleaner/frm_main.h"
#include "cleaner/quarantine/frm_quarantine.h"
#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/removal.h"
#include "cleaner/scan/startup_places.h"
#include "cleaner/tests/main_window_scan.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/process_identity.h"
#include "common/shortcut.h"
#include "common/task_scheduler.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace purgex {
namespace {

using testsupport::WindowDriver;
using Row = std::vector<std::wstring>;

const std::wstring kSample = L"C:\\pgx-sf\\virus.exe";
const std::wstring kCopy = L"D:\\sf\\Photos.exe";
const std::wstring kHarmless = L"D:\\sf\\harmless.exe";

std::vector<uint8_t> Virus() {
    return testsupport::SleeperVirus();
}

void Plant(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    testsupport::MakeFoldersFor(path);
    ASSERT_TRUE(suite::WriteWholeFile(path, bytes)) << path;
}

std::vector<uint8_t> Utf16File(const std::wstring& text) {
    std::vector<uint8_t> bytes(2 + text.size() * sizeof(wchar_t));
    bytes[0] = 0xFF;
    bytes[1] = 0xFE;
    std::memcpy(bytes.data() + 2, text.data(), text.size() * sizeof(wchar_t));
    return bytes;
}

std::vector<uint8_t> Utf8File(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::wstring TaskXml(const std::wstring& command, const std::wstring& arguments) {
    return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Task version=\"1.2\" "
           L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions "
           L"Context=\"Author\"><Exec>"
           L"<Command>" +
           command + L"</Command><Arguments>" + arguments + L"</Arguments></Exec></Actions></Task>";
}

bool TaskKnown(const suite::TaskScheduler& scheduler, const std::wstring& path) {
    std::wstring xml;
    return scheduler.TaskXml(path, xml);
}

class StartupPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com_.ready());
        const std::vector<std::wstring> folders = StartupFolders();
        ASSERT_EQ(folders.size(), 2u);
        user_ = folders[0];
        common_ = folders[1];
        tasks_ = suite::TaskDefinitionFolder();
        ASSERT_FALSE(tasks_.empty());
    }

    suite::ComApartment com_;
    std::wstring user_, common_, tasks_;
};

TEST_F(StartupPlaces, FoundKilledAndPutBackThroughTheWindows) {
    const std::vector<uint8_t> virus = Virus();
    Plant(kSample, virus);
    Plant(kCopy, virus);
    Plant(kHarmless, Utf8File("MZ not a virus"));
    // What starts the copy: shortcuts and copies in both Startup folders,
    // and two tasks, one in a folder of its own (UTF-16 as Windows writes
    // them, UTF-8 as Wine does).
    for (const std::wstring& folder : {user_, common_}) {
        ASSERT_TRUE(suite::MakeShortcut(folder + L"\\Photos.lnk", kCopy, L"/start"));
        Plant(folder + L"\\update.exe", virus);
    }
    Plant(tasks_ + L"\\PgxUpdater", Utf16File(TaskXml(L"D:\\sf\\Photos.exe", L"/silent &amp; more")));
    Plant(tasks_ + L"\\PgxVendor\\Updater",
          Utf8File("\xef\xbb\xbf<!-- Task definition created by Wine -->\n<Task version=\"1.2\" "
                   "xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\"><Actions><Exec><Command>"
                   "\"D:\\sf\\Photos.exe\"</Command></Exec></Actions></Task>"));
    // Harmless neighbours that must stay.
    ASSERT_TRUE(suite::MakeShortcut(user_ + L"\\Harmless.lnk", kHarmless));
    ASSERT_TRUE(suite::MakeShortcut(common_ + L"\\Notes.lnk", L"C:\\windows\\notepad.exe"));
    Plant(user_ + L"\\readme.txt", Utf8File("hello"));
    Plant(tasks_ + L"\\PgxOther", Utf16File(TaskXml(kHarmless, L"")));
    const suite::TaskScheduler scheduler;
    ASSERT_TRUE(scheduler.connected());
    ASSERT_EQ(scheduler.Register(L"\\PgxRegistered", TaskXml(kHarmless, L"")),
              suite::TaskScheduler::Outcome::Done);

    ASSERT_TRUE(testsupport::WaitForTestDrives());
    testsupport::MessageBoxCatcher boxes;
    frmMain main;
    ASSERT_TRUE(ScanThroughTheWindow(main, kSample));

    // One row per place: the folder or the task's path as its Location, the
    // entry's or the task's name, the copy it starts.
    suite::ListView found(WindowDriver(main.handle()).Control(Ctl::LVREG));
    std::vector<Row> rows;
    for (int row = 0; row < found.Count(); ++row)
        rows.push_back({found.Cell(row, 0), found.Cell(row, 1), found.Cell(row, 2)});
    const std::vector<Row> startupRows = {
        {L"Photos.lnk", kCopy, user_},
        {L"update.exe", user_ + L"\\update.exe", user_},
        {L"Photos.lnk", kCopy, common_},
        {L"update.exe", common_ + L"\\update.exe", common_},
    };
    const std::vector<Row> taskRows = {
        {L"PgxUpdater", kCopy, L"\\PgxUpdater"},
        {L"Updater", kCopy, L"\\PgxVendor\\Updater"},
    };
    ASSERT_EQ(rows.size(), startupRows.size() + taskRows.size());
    // The Startup folders first, then the tasks; within each, the platform's order.
    std::vector<Row> firstRows(rows.begin(), rows.begin() + 4), lastRows(rows.begin() + 4, rows.end());
    std::sort(firstRows.begin(), firstRows.end());
    std::sort(lastRows.begin(), lastRows.end());
    std::vector<Row> expectedFirst = startupRows, expectedLast = taskRows;
    std::sort(expectedFirst.begin(), expectedFirst.end());
    std::sort(expectedLast.begin(), expectedLast.end());
    EXPECT_EQ(firstRows, expectedFirst);
    EXPECT_EQ(lastRows, expectedLast);

    // "Diet Virus", without the registry repair.
    WindowDriver(main.handle()).Click(Ctl::cmdOption);
    HWND killWindow = FindWindowW(nullptr, kKillCaption);
    ASSERT_NE(killWindow, nullptr);
    WindowDriver kill(killWindow);
    suite::CheckBox(kill.Control(KillCtl::cmdFix1)).SetChecked(false);
    kill.Click(KillCtl::cmdKill);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text, kKillDoneMessage);
    EXPECT_EQ(found.Count(), 0);
    for (const std::wstring& gone :
         {kCopy, user_ + L"\\Photos.lnk", user_ + L"\\update.exe", common_ + L"\\Photos.lnk",
          common_ + L"\\update.exe", tasks_ + L"\\PgxUpdater", tasks_ + L"\\PgxVendor\\Updater"})
        EXPECT_FALSE(suite::FileExists(gone)) << gone;
    EXPECT_FALSE(TaskKnown(scheduler, L"\\PgxUpdater"));
    EXPECT_FALSE(TaskKnown(scheduler, L"\\PgxVendor\\Updater"));
    for (const std::wstring& kept : {kHarmless, user_ + L"\\Harmless.lnk", common_ + L"\\Notes.lnk",
                                     user_ + L"\\readme.txt", tasks_ + L"\\PgxOther"})
        EXPECT_TRUE(suite::FileExists(kept)) << kept;
    EXPECT_TRUE(TaskKnown(scheduler, L"\\PgxRegistered"));
    // The task's folder goes too, so that the restore has to make it again.
    RemoveDirectoryW((tasks_ + L"\\PgxVendor").c_str());

    // "Khoi phuc" of the shortcuts and the tasks in the quarantine window.
    const std::vector<std::wstring> wanted = {user_ + L"\\Photos.lnk", common_ + L"\\Photos.lnk",
                                              L"\\PgxUpdater", L"\\PgxVendor\\Updater"};
    size_t total = 0, listed = 0, left = 0;
    testsupport::RunLater(50, [&] {
        HWND window = FindWindowW(nullptr, kQuarantineCaption);
        if (!window) return;
        WindowDriver ui(window);
        testsupport::PumpFor(100);
        suite::ListView list(ui.Control(QuarantineCtl::lstItems));
        total = static_cast<size_t>(list.Count());
        for (int row = 0; row < list.Count(); ++row) {
            // A task's place is followed by what it starts and as whom.
            const std::wstring place = list.Cell(row, 2).substr(0, list.Cell(row, 2).find(L" -> "));
            const bool pick = std::count(wanted.begin(), wanted.end(), place) > 0;
            listed += pick;
            list.Select(row, pick);
        }
        ui.Click(QuarantineCtl::cmdRestore);
        left = static_cast<size_t>(list.Count());
        ui.Click(QuarantineCtl::cmdClose);
    });
    const size_t boxesBefore = boxes.shown().size();
    WindowDriver(main.handle()).Click(Ctl::cmdQuarantine);
    EXPECT_EQ(listed, wanted.size());
    // Each task asked for first, naming the copy it starts; no failure told.
    ASSERT_EQ(boxes.shown().size(), boxesBefore + 2);
    for (size_t i = boxesBefore; i < boxes.shown().size(); ++i) {
        EXPECT_EQ(boxes.shown()[i].text.rfind(L"Khoi phuc dich vu/tac vu nay?", 0), 0u)
            << boxes.shown()[i].text;
        EXPECT_NE(boxes.shown()[i].text.find(kCopy), std::wstring::npos) << boxes.shown()[i].text;
    }
    EXPECT_EQ(left, total - wanted.size());
    for (const std::wstring& folder : {user_, common_})
        EXPECT_TRUE(suite::SamePath(suite::ShortcutTarget(folder + L"\\Photos.lnk"), kCopy)) << folder;
    EXPECT_TRUE(TaskKnown(scheduler, L"\\PgxUpdater"));
    EXPECT_TRUE(TaskKnown(scheduler, L"\\PgxVendor\\Updater"));
}

// The removal's own checks: an entry is removed only while it still starts
// the row's file.
class StartupRemoval : public StartupPlaces {
protected:
    struct Turns : suite::WorkHost {
        bool PumpEvents() override { return true; }
    };
    testsupport::ScratchFolder dir_{L"startup-removal"};
    testsupport::ScratchFolder storeDir_{L"startup-removal-store"};
    quarantine::Store store_{storeDir_.path()};
    Turns turns_;
};

TEST_F(StartupRemoval, EntriesThatNoLongerStartTheFileStay) {
    const std::wstring copy = dir_.Write(L"copy.exe", Virus());
    const std::wstring other = dir_.Write(L"other.exe", std::string("MZ other"));
    const SampleMatcher matcher({TakeSample(copy)});
    SystemRemoval removal(matcher, turns_, store_);

    // A shortcut pointed elsewhere since the scan, and one gone.
    ASSERT_TRUE(suite::MakeShortcut(user_ + L"\\Moved.lnk", other));
    EXPECT_EQ(removal.DeleteStartupEntry(user_, L"Moved.lnk", copy), ValueOutcome::Repointed);
    EXPECT_TRUE(suite::FileExists(user_ + L"\\Moved.lnk"));
    EXPECT_EQ(removal.DeleteStartupEntry(user_, L"Gone.lnk", copy), ValueOutcome::Absent);
    // A copy's name taken since by a file of the user's.
    const std::wstring entry = dir_.Write(L"Mine.exe", std::string("MZ mine"));
    EXPECT_EQ(removal.DeleteStartupEntry(dir_.path(), L"Mine.exe", entry), ValueOutcome::Repointed);
    EXPECT_TRUE(suite::FileExists(entry));

    // A task whose action now starts another program, a task that is gone,
    // and one that still starts the copy (kept, then deleted).
    const std::wstring definition = TaskXml(copy, L"");
    Plant(tasks_ + L"\\PgxMoved", Utf16File(TaskXml(other, L"")));
    EXPECT_EQ(removal.DeleteTask(L"\\PgxMoved", copy), ValueOutcome::Repointed);
    EXPECT_TRUE(suite::FileExists(tasks_ + L"\\PgxMoved"));
    EXPECT_EQ(removal.DeleteTask(L"\\PgxNone", copy), ValueOutcome::Absent);
    Plant(tasks_ + L"\\PgxStill", Utf16File(definition));
    EXPECT_EQ(removal.DeleteTask(L"\\PgxStill", copy), ValueOutcome::Deleted);
    EXPECT_FALSE(suite::FileExists(tasks_ + L"\\PgxStill"));
    ASSERT_TRUE(store_.Compact());
    const std::vector<quarantine::Item>& items = store_.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, quarantine::ItemKind::Task);
    EXPECT_EQ(items[0].task->path, L"\\PgxStill");
    EXPECT_EQ(items[0].task->definition, definition);
    DeleteFileW((tasks_ + L"\\PgxMoved").c_str());
    DeleteFileW((user_ + L"\\Moved.lnk").c_str());
}

}  // namespace
}  // namespace purgex
