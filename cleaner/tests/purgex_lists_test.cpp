// Fingerprint lists in the main window ("Luu danh sach", "Nap danh sach"),
// and the real Purgex.exe run from its command line on a planted test drive.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleaner/command_line.h"
#include "cleaner/frm_main.h"
#include "cleaner/sample_list.h"
#include "cleaner/scan/tests/engine_test_support.h"
#include "cleaner/scripted_scan.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/text.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace {

using enginetest::Content;
using purgex::Ctl;

std::string Fingerprint(const std::vector<uint8_t>& bytes) {
    return suite::DigestText(bytes);
}

// Builds a list line as fingerprint, decimal size and name, parted by colons and ended by CR LF.
// The save test compares the whole file with it, so the separators and the line end count.
std::string ListLine(const std::vector<uint8_t>& bytes, const std::string& name) {
    return Fingerprint(bytes) + ":" + std::to_string(bytes.size()) + ":" + name + "\r\n";
}

// --- The list buttons ------------------------------------------------------

class ListButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (purgex::frmMain* window : {&first_, &second_}) {
            window->SetEvents({nullptr, nullptr, nullptr});
            ASSERT_TRUE(window->Create(SW_HIDE));
            // Stands in for the file dialog of both windows. It records true for a save and false
            // for a load, and reads listPath_ at the moment of the call, so a test can point it to
            // another file between two clicks.
            window->SetListDialog([this](HWND, bool save) -> std::optional<std::wstring> {
                dialogs_.push_back(save);
                return listPath_;
            });
        }
    }

    static testsupport::WindowDriver ui(const purgex::frmMain& window) {
        return testsupport::WindowDriver(window.handle());
    }
    static suite::ListView Samples(const purgex::frmMain& window) {
        return suite::ListView(ui(window).Control(Ctl::lstFile));
    }

    // Order matters here: listPath_ is built from scratch_, and the windows come last so that they
    // are destroyed first, while the members their dialog handler uses still exist.
    testsupport::ScratchFolder scratch_{L"lists"};
    std::wstring listPath_ = scratch_ / L"saved list.hdb";
    std::vector<bool> dialogs_;
    purgex::frmMain first_, second_;
};

TEST_F(ListButtonsTest, ASavedListLoadsBackIntoTheSameSamples) {
    const std::vector<uint8_t> virus = Content("saved virus", 777);
    ASSERT_TRUE(first_.AddSample(scratch_.Write(L"samples\\virus.pgxv", virus)));
    // This sample has no file behind it, only its line's values. Its name holds a colon, so the
    // round trip also shows that a name runs on to the end of the line and is not cut at the next
    // colon.
    const std::vector<uint8_t> listed = Content("listed elsewhere", 1234);
    ASSERT_EQ(first_.AddListedSamples({{Fingerprint(listed), listed.size(), L"Win.Trojan:Agent-1"}}), 1u);

    testsupport::MessageBoxCatcher boxes;
    ui(first_).Click(Ctl::cmdSaveList);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, purgex::kListSavedMessage);
    // Written whole and renamed into place: nothing is left beside it.
    EXPECT_EQ(testsupport::NamesIn(scratch_.path()),
              (std::vector<std::wstring>{L"samples", L"saved list.hdb"}));
    // The whole file is compared: no byte order mark or header before the first fingerprint, and
    // the lines in the order the samples were added.
    const std::vector<uint8_t> text = testsupport::ReadAll(listPath_);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              ListLine(virus, "virus.pgxv") + ListLine(listed, "Win.Trojan:Agent-1"));

    ui(second_).Click(Ctl::cmdLoadList);
    EXPECT_EQ(dialogs_, (std::vector<bool>{true, false}));
    const suite::ListView rows = Samples(second_);
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_EQ(rows.Cell(0, 0), L"virus.pgxv [list]");
    EXPECT_EQ(rows.Cell(1, 0), L"Win.Trojan:Agent-1 [list]");
    // Column 1 shows the fingerprint, so both windows must agree on it although one read a file
    // and the other just a list.
    EXPECT_EQ(rows.ColumnTexts(1), Samples(first_).ColumnTexts(1));
    const std::vector<purgex::Sample> samples = second_.Samples();
    EXPECT_EQ(samples[0].size, 777u);
    EXPECT_EQ(samples[1].size, 1234u);
    // contentRead is set as well, since the fingerprint came with the line and there is no file
    // whose content would have to be read first.
    EXPECT_TRUE(samples[0].fromList && samples[0].contentRead);
    // A list sample carries no extension: the walk covers every file.
    EXPECT_EQ(suite::ListBox(ui(second_).Control(Ctl::lstEXT)).Texts(), std::vector<std::wstring>{L"*"});

    // Loading it again adds nothing: every fingerprint is there already.
    ui(second_).Click(Ctl::cmdLoadList);
    EXPECT_EQ(Samples(second_).Count(), 2);
    // Still the one box from the save: neither load put up a message, not even the second, which
    // added nothing.
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(ListButtonsTest, BadLinesAreToldAndTheOthersLoaded) {
    const std::vector<uint8_t> listed = Content("good line", 300);
    scratch_.Write(L"saved list.hdb", "# mixed\r\nnot a line\r\n" + ListLine(listed, "good") +
                                          Fingerprint(listed).substr(0, 31) + "0:0:zero size\r\n");
    testsupport::MessageBoxCatcher boxes;
    ui(first_).Click(Ctl::cmdLoadList);
    ASSERT_EQ(Samples(first_).Count(), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::wstring& told = boxes.shown()[0].text;
    EXPECT_NE(told.find(L"Dong 2: not a line"), std::wstring::npos) << told;
    EXPECT_NE(told.find(L"Dong 4: "), std::wstring::npos) << told;
    EXPECT_NE(told.find(L"Kich thuoc file qua nho hoac qua lon !"), std::wstring::npos) << told;

    // A list that cannot be read at all changes nothing.
    listPath_ = scratch_ / L"missing.hdb";
    // The dialog handler now gives the missing path, so this click goes through the same loading
    // path as before but ends in the unreadable message, with the one good row kept.
    ui(first_).Click(Ctl::cmdLoadList);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, purgex::kListUnreadableMessage);
    EXPECT_EQ(Samples(first_).Count(), 1);
}

TEST_F(ListButtonsTest, AListSampleFindsItsCopiesWhateverTheirNameAndIsReportedByName) {
    const std::vector<uint8_t> virus = Content("list finds any name", 4321);
    const std::wstring a = scratch_.Write(L"walk\\a.pgxv", virus);
    const std::wstring b = scratch_.Write(L"walk\\deeper\\no extension", virus);
    // Has the sample's size of 4321 bytes, so size alone cannot rule it out; the fingerprint has
    // to.
    scratch_.Write(L"walk\\impostor.pgxv", Content("same size, other bytes", 4321));
    // The backslash must come through to the report unchanged, and not be taken for a folder part
    // to cut off.
    ASSERT_EQ(first_.AddListedSamples({{Fingerprint(virus), virus.size(), L"Some\\Name"}}), 1u);
    first_.SetDrives({L"D:"});
    first_.SetEvents({nullptr, nullptr, [] {}});
    ASSERT_TRUE(first_.StartScanNow());
    // The scan's progress depends on this thread's messages, so they are pumped until the state
    // changes; a plain wait would hold the window up.
    ASSERT_TRUE(testsupport::PumpUntil([this] { return first_.state() == purgex::ScanState::Finished; }));
    std::vector<std::wstring> found = suite::ListView(ui(first_).Control(Ctl::LVFILE)).ColumnTexts(0);
    // The order in which the walk meets the files is no part of the test, so the paths are sorted;
    // a.pgxv sorts before the folder deeper, as in the expected list.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{a, b}));
    const std::wstring report = first_.ReportText();
    // Attributes read N/A because a list sample has no file to take them from, while the size is
    // known from the line.
    EXPECT_NE(report.find(L"      [+] Some\\Name\r\n            [-] Size: 4321 Bytes\r\n"
                          L"            [-] Attributes: N/A\r\n"),
              std::wstring::npos)
        << report;
}

// The list view shows the window's records: every row of a long list reads
// back its own sample, and a deletion of scattered rows keeps the others in
// their order with nothing left selected.
TEST_F(ListButtonsTest, AHundredThousandListSamplesShowAndDeleteByRow) {
    constexpr int kLines = 100000;
    std::vector<purgex::ListedSample> lines;
    for (int i = 0; i < kLines; ++i) {
        char fingerprint[33];
        std::snprintf(fingerprint, sizeof(fingerprint), "%032X", i + 1);
        lines.push_back({fingerprint, static_cast<uint64_t>(100 + i), L"Line." + std::to_wstring(i)});
    }
    ASSERT_EQ(first_.AddListedSamples(lines), static_cast<size_t>(kLines));
    const suite::ListView rows = Samples(first_);
    ASSERT_EQ(rows.Count(), kLines);
    for (int row : {0, 1, 54321, kLines - 1}) {
        EXPECT_EQ(rows.Cell(row, 0), L"Line." + std::to_wstring(row) + L" [list]");
        EXPECT_EQ(rows.Cell(row, 1), suite::WidenAscii(lines[static_cast<size_t>(row)].fingerprint));
    }

    // Three scattered rows deleted: every other row moves up past them.
    HWND list = rows.handle();
    // Takes the first row, one in the middle and the last, so the deletion has to close gaps at
    // both ends and inside.
    for (int row : {0, 50000, kLines - 1}) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    ui(first_).Click(Ctl::cmdDel);
    ASSERT_EQ(rows.Count(), kLines - 3);
    const std::vector<purgex::Sample> kept = first_.Samples();
    ASSERT_EQ(kept.size(), static_cast<size_t>(kLines - 3));
    const struct {
        int row, line;
    } moved[] = {{0, 1}, {49998, 49999}, {49999, 50001}, {kLines - 4, kLines - 2}};
    // Looks at the shown text and at the record behind the same row, so a view that moved
    // differently from its records would fail.
    for (const auto& m : moved) {
        EXPECT_EQ(rows.Cell(m.row, 0), L"Line." + std::to_wstring(m.line) + L" [list]");
        EXPECT_EQ(kept[static_cast<size_t>(m.row)].size, static_cast<uint64_t>(100 + m.line));
    }
    // A selection kept by row number would now mark other samples that moved up into those rows,
    // and the next click would delete them.
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);
    ui(first_).Click(Ctl::cmdDel);  // nothing selected: nothing goes
    EXPECT_EQ(rows.Count(), kLines - 3);
}

// --- Purgex.exe /scan ------------------------------------------------------

// The test drive holds the planted files; lists and reports go to C:, out of
// the walk.
class CommandLineTest : public ::testing::Test {
protected:
    // Runs Purgex.exe with the arguments; gives its exit code (or 99 when it
    // did not end in time).
    static DWORD Run(const std::wstring& arguments, DWORD timeoutMs = 120000) {
        testsupport::RunningProgram purgexExe(testsupport::OwnFolder() + L"\\Purgex.exe", arguments);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(purgexExe.started());
        DWORD code = 99;
        // 99 lies outside the codes 0 to 4 that the tests expect, so a run that hangs cannot pass
        // for a result.
        if (!purgexExe.WaitForExit(timeoutMs, &code)) return 99;
        return code;
    }

    // Writes the text's bytes as they are, so a test decides on line ends and bad lines itself. An
    // earlier list at the same path is replaced, which lets one test run several lists.
    std::wstring WriteList(const std::string& text) const {
        suite::WriteWholeFile(listPath_, std::vector<uint8_t>(text.begin(), text.end()));
        return listPath_;
    }

    // The folder and file names used here contain spaces; without quotes the program would get
    // such a path as several arguments.
    static std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

    // Decodes the report as UTF-16 with the low byte first: after the mark FF FE, the bytes 11 01
    // become U+0111. Without the mark the result is empty, so checks that look for text in it
    // fail.
    std::wstring ReportText() const {
        const std::vector<uint8_t> bytes = testsupport::ReadAll(reportPath_);
        if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return {};
        std::wstring text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
        return text;
    }

    // RemoveDirectoryW removes just an empty folder, so the files go first. A test that puts
    // another file into folder_ has to delete it itself, or the folder stays behind.
    void TearDown() override {
        DeleteFileW(listPath_.c_str());
        DeleteFileW(reportPath_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // Members are initialized in this order: folder_ creates the folder through the comma operator
    // and keeps its path, and the two file paths are then built from it. The result of the
    // creation is dropped, so a folder left from before is simply used.
    testsupport::ScratchFolder drive_{L"cli"};
    std::wstring folder_ = (CreateDirectoryW(L"C:\\purgex cli", nullptr), L"C:\\purgex cli");
    std::wstring listPath_ = folder_ + L"\\my list.hdb";
    // Letters outside ASCII in the name, so the path has to survive the command line and the file
    // creation as Unicode.
    std::wstring reportPath_ = folder_ + L"\\report \u0111\u00E2y.txt";
};

TEST_F(CommandLineTest, RemovesExactlyTheCopiesWritesTheReportAndEndsWithOne) {
    const std::vector<uint8_t> virus = Content("command line virus", 2222);
    const std::wstring copy1 = drive_.Write(L"a\\copy.exe", virus);
    const std::wstring copy2 = drive_.Write(L"b\\c\\copy.dat", virus);
    // Same size as the virus and the same extension as one copy, so just its content saves it from
    // removal.
    const std::wstring impostor = drive_.Write(L"a\\impostor.exe", Content("other", 2222));
    const std::wstring other = drive_.Write(L"other.txt", Content("unrelated", 99));
    WriteList("# one bad line, one good\r\nbad\r\n" + ListLine(virus, "Test.Virus"));

    // Code 1 stands for copies found with none left behind by the removal; the bad line in the
    // list does not change it.
    EXPECT_EQ(Run(L"/scan /list " + Quoted(listPath_) + L" /drive D: /remove /report " + Quoted(reportPath_) +
                  L" /quiet"),
              1u);
    EXPECT_FALSE(suite::FileExists(copy1));
    EXPECT_FALSE(suite::FileExists(copy2));
    EXPECT_TRUE(suite::FileExists(impostor));
    EXPECT_TRUE(suite::FileExists(other));
    const std::wstring report = ReportText();
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // report begins with the heading.
    EXPECT_EQ(report.rfind(L"Virus Report.\r\n", 0), 0u) << report;
    EXPECT_NE(report.find(L"      [+] Test.Virus\r\n            [-] Size: 2222 Bytes\r\n"),
              std::wstring::npos);
    EXPECT_NE(report.find(L"            [-] " + copy1 + L"\r\n"), std::wstring::npos) << report;
    EXPECT_NE(report.find(L"            [-] " + copy2 + L"\r\n"), std::wstring::npos) << report;
    EXPECT_EQ(report.find(impostor), std::wstring::npos);
}

// /anyname: a sample file's copies under any name, with the window and
// without it; by default only those of its extension.
TEST_F(CommandLineTest, AnyNameFindsRenamedCopiesOfASampleFile) {
    const std::vector<uint8_t> virus = Content("any name virus", 2800);
    // The sample lies on C:, outside the walk of D:, so it does not turn up among its own copies.
    const std::wstring sample = folder_ + L"\\virus.exe";
    suite::WriteWholeFile(sample, virus);
    const std::wstring own = drive_.Write(L"any\\copy.exe", virus);
    const std::wstring renamed = drive_.Write(L"any\\holiday.scr", virus);
    const std::wstring bare = drive_.Write(L"any\\deep\\README", virus);
    drive_.Write(L"any\\same size.dat", Content("any name other", 2800));
    const std::wstring scan =
        L"/scan /sample " + Quoted(sample) + L" /drive D: /report " + Quoted(reportPath_);
    auto listed = [this] {
        std::vector<std::wstring> found;
        const std::wstring report = ReportText();
        for (size_t at = report.find(L"[-] D:\\"); at != std::wstring::npos;
             at = report.find(L"[-] D:\\", at + 1))
            found.push_back(report.substr(at + 4, report.find(L"\r\n", at) - at - 4));
        std::sort(found.begin(), found.end());
        return found;
    };
    std::vector<std::wstring> all{own, renamed, bare};
    std::sort(all.begin(), all.end());

    // Without /anyname the sample's .exe extension limits the walk, so copy.exe is found and the
    // .scr and the bare README are not.
    EXPECT_EQ(Run(scan + L" /quiet"), 1u);
    EXPECT_EQ(listed(), std::vector<std::wstring>{own});
    for (const wchar_t* shown : {L" /quiet", L""}) {
        // The report of the run before goes first, so a run that writes none cannot pass on the
        // old one.
        DeleteFileW(reportPath_.c_str());
        EXPECT_EQ(Run(scan + L" /anyname" + shown), 1u) << shown;
        EXPECT_EQ(listed(), all) << shown;
    }
    DeleteFileW(sample.c_str());
}

TEST_F(CommandLineTest, ACopyThatCannotBeRemovedEndsWithTwo) {
    const std::vector<uint8_t> virus = Content("held virus", 3333);
    const std::wstring held = drive_.Write(L"held.bin", virus);
    // Lies on the scanned drive, unlike the samples kept in folder_, so the walk meets it and the
    // removal takes it too.
    const std::wstring sample = drive_.Write(L"sample\\virus.bin", virus);
    {
        // Open without sharing deletion, as a running program holds its file.
        suite::UniqueHandle holder(
            CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        // The handle shares reading, so the scan can still read and match the file, but not
        // deletion, so the removal fails: found and not removed is code 2. The drive letter is
        // given in lower case here and must work the same.
        EXPECT_EQ(Run(L"/scan /sample " + Quoted(sample) + L" /drive d: /remove /quiet"), 2u);
    }
    EXPECT_TRUE(suite::FileExists(held));
    EXPECT_FALSE(suite::FileExists(sample));  // the sample itself is a copy too
}

TEST_F(CommandLineTest, ACopyChangedAfterTheScanStaysAndEndsWithTwo) {
    // In process: the copy is changed between the scan and the removal.
    const std::vector<uint8_t> virus = Content("changed virus", 4444);
    const std::wstring copy = drive_.Write(L"changed\\copy.bin", virus);
    const std::wstring kept = drive_.Write(L"changed\\other copy.bin", virus);
    WriteList(ListLine(virus, "Changed.Virus"));
    // The arguments are passed already split, so the paths need no quotes here.
    const purgex::CommandLine line = purgex::ParseCommandLine(
        {L"/scan", L"/list", listPath_, L"/drive", L"D:", L"/remove", L"/report", reportPath_, L"/quiet"});
    ASSERT_TRUE(line.error.empty());
    // The function runs between the scan and the removal. It flips one bit of the first byte and
    // keeps the 4444 bytes, so the removal has to look at the content again; the size would tell
    // it nothing.
    const int code = purgex::RunCommandLine(line, true, SW_HIDE, [&] {
        std::vector<uint8_t> changed = virus;
        changed[0] ^= 1;
        suite::WriteWholeFile(copy, changed);
    });
    EXPECT_EQ(code, purgex::kExitNotRemoved);
    EXPECT_TRUE(suite::FileExists(copy));  // no longer a copy: left alone
    EXPECT_FALSE(suite::FileExists(kept));
    // The report is the scan's: both were copies then.
    EXPECT_NE(ReportText().find(copy), std::wstring::npos);
}

TEST_F(CommandLineTest, BadArgumentsAnUnreadableListOrNoSampleEndWithThree) {
    const std::vector<std::wstring> cases = {
        L"/scan /bogus /quiet",
        L"/scan /quiet",
        L"/scan /list /quiet",
        L"/scan /list " + Quoted(folder_ + L"\\missing.hdb") + L" /quiet",
        L"/scan /list " + Quoted(listPath_) + L" /drive A: /quiet",
        L"/scan /list " + Quoted(listPath_) + L" /drive Q: /quiet",          // no such drive
        L"/scan /sample " + Quoted(folder_) + L" /quiet",                    // a folder is no sample
        L"/scan /list " + Quoted(listPath_) + L" /drive D: /report /quiet",  // an option as a value
        L"/scan /list " + Quoted(listPath_) + L" /drive D: /remove /? /quiet",
    };
    // The list is good while the cases run, so those with a wrong drive or option fail for that
    // reason and not for want of a sample.
    WriteList(ListLine(Content("x", 10), "x"));
    for (const std::wstring& arguments : cases) EXPECT_EQ(Run(arguments), 3u) << arguments;
    // A list whose every line is bad gives no sample at all.
    WriteList("nothing\r\nusable\r\n");
    EXPECT_EQ(Run(L"/scan /list " + Quoted(listPath_) + L" /drive D: /quiet"), 3u);
}

// The windows this thread creates while it lives, but for the message-only
// ones the platform makes for itself (COM's, say).
class WindowCreations {
public:
    // A message-only window's real parent is a hidden window of the system, and a creation can
    // name that handle instead of HWND_MESSAGE. The probe finds it out. It is made and destroyed
    // before the hook is set, so it is not counted itself.
    WindowCreations() {
        HWND probe =
            CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        messageParent_ = GetAncestor(probe, GA_PARENT);
        DestroyWindow(probe);
        created_ = &classes_;
        // The hook covers this thread alone: a window made on another thread would not be
        // recorded, so the code under test has to be called directly from the test.
        hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    }
    // Unhooks first and clears the pointer after, so no hook call can add to a vector that is
    // being destroyed.
    ~WindowCreations() {
        UnhookWindowsHookEx(hook_);
        created_ = nullptr;
    }
    // A copy would remove the same hook a second time, and created_ would still point to the first
    // object's vector.
    WindowCreations(const WindowCreations&) = delete;
    WindowCreations& operator=(const WindowCreations&) = delete;
    bool hooked() const { return hook_ != nullptr; }
    const std::vector<std::wstring>& classes() const { return classes_; }

private:
    // Called before a window's creation is complete, with the new handle in wParam and its
    // creation data in lParam. It records the class name and passes the call on; returning a
    // non-zero value itself would stop the window from being made.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && created_) {
            const HWND parent = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent;
            if (parent != HWND_MESSAGE && parent != messageParent_) {
                wchar_t name[256] = {};
                GetClassNameW(reinterpret_cast<HWND>(wParam), name, 256);
                created_->push_back(name);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Static because a hook procedure is a plain function with no object passed to it. For the
    // same reason just one WindowCreations may live at a time: a second would take over the
    // pointer.
    static inline std::vector<std::wstring>* created_ = nullptr;
    static inline HWND messageParent_ = nullptr;
    std::vector<std::wstring> classes_;
    HHOOK hook_ = nullptr;
};

TEST_F(CommandLineTest, QuietScansAndRemovesWithNoWindowAtAll) {
    const std::vector<uint8_t> virus = Content("quiet virus", 2100);
    const std::wstring copy = drive_.Write(L"quiet\\copy.bin", virus);
    WriteList(ListLine(virus, "Quiet.Virus"));
    const purgex::CommandLine line = purgex::ParseCommandLine(
        {L"/scan", L"/list", listPath_, L"/drive", L"D:", L"/remove", L"/report", reportPath_, L"/quiet"});
    ASSERT_TRUE(line.error.empty());
    // Made after the parsing and alive to the end of the test, so it covers the whole run below.
    WindowCreations windows;
    ASSERT_TRUE(windows.hooked());
    // SW_SHOW asks for a visible window, and /quiet has to win over it. The run is in this process
    // and on this thread, where the hook can see it.
    EXPECT_EQ(purgex::RunCommandLine(line, true, SW_SHOW), purgex::kExitFound);
    for (const std::wstring& name : windows.classes())
        ADD_FAILURE() << "a window was made: " << suite::ToAnsi(name);
    EXPECT_FALSE(suite::FileExists(copy));
    EXPECT_NE(ReportText().find(L"            [-] " + copy + L"\r\n"), std::wstring::npos);
}

TEST_F(CommandLineTest, RepairsRunOnlyWhenTheRemovalRemovedSomething) {
    // Lies in the root of the drive, outside the scratch folder, so this test has to clear it away
    // itself.
    const std::wstring autorun = L"D:\\autorun.inf";
    const std::vector<uint8_t> virus = Content("repaired virus", 2300);
    const std::wstring arguments = L"/scan /list " + Quoted(listPath_) + L" /drive D: /remove /repair /quiet";
    WriteList(ListLine(virus, "Repair.Virus"));

    // A clean drive: nothing found, nothing removed, nothing repaired.
    const std::string content = "[autorun]\r\nopen=setup.exe\r\n";
    ASSERT_TRUE(suite::WriteWholeFile(autorun, std::vector<uint8_t>(content.begin(), content.end())));
    // No copy is on the drive yet, so /remove has nothing to take and /repair must leave
    // autorun.inf alone, although it was asked for.
    EXPECT_EQ(Run(arguments), 0u);
    EXPECT_TRUE(suite::FileExists(autorun));

    const std::wstring copy = drive_.Write(L"infected\\copy.bin", virus);
    // The same arguments, but now a copy is removed, and that lets the repair run and take
    // autorun.inf with it.
    EXPECT_EQ(Run(arguments), 1u);
    EXPECT_FALSE(suite::FileExists(copy));
    EXPECT_FALSE(suite::FileExists(autorun));
    // Does nothing when the repair has deleted the file; it matters when the check above failed,
    // so that later tests do not find it on the drive.
    DeleteFileW(autorun.c_str());
}

TEST_F(CommandLineTest, ASampleLargerThanAnyCandidateIsRefusedWithThree) {
    // Sparse: only the end is set.
    const std::wstring big = folder_ + L"\\big.bin";
    {
        // The handle shares nothing, so the block must close it before the program is run on the
        // file.
        suite::UniqueHandle file(
            CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end{};
        // One byte over the limit, the smallest size that has to be refused.
        end.QuadPart = static_cast<LONGLONG>(purgex::kMaxCandidateSize) + 1;
        ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
    }
    // The fingerprint is well formed, so the size is what makes this a bad line.
    const std::string overLimit = Fingerprint(Content("big", 10)) + ":5000001:Too.Big\r\n";
    const std::vector<uint8_t> virus = Content("listed with a big one", 2400);
    const std::wstring copy = drive_.Write(L"listed\\copy.bin", virus);

    EXPECT_EQ(Run(L"/scan /sample " + Quoted(big) + L" /drive D: /quiet"), 3u);
    // In a list such a line is a bad line: alone it leaves no sample, beside
    // a good one it is told and the scan runs.
    WriteList(overLimit);
    EXPECT_EQ(Run(L"/scan /list " + Quoted(listPath_) + L" /drive D: /quiet"), 3u);
    WriteList(overLimit + ListLine(virus, "Good.Virus"));
    // Code 1 says the good line was scanned for and its copy found. There is no /remove, so the
    // copy must still be there afterwards.
    EXPECT_EQ(Run(L"/scan /list " + Quoted(listPath_) + L" /drive D: /quiet"), 1u);
    EXPECT_TRUE(suite::FileExists(copy));
    DeleteFileW(big.c_str());
}

TEST_F(CommandLineTest, ACandidateThatCouldNotBeReadEndsWithFourAndIsReported) {
    const std::vector<uint8_t> virus = Content("unread virus", 2500);
    const std::wstring sample = folder_ + L"\\sample.bin";
    suite::WriteWholeFile(sample, virus);
    // Has the sample's 2500 bytes but other content, so it would be no copy if it could be read.
    // The file written next is 2501 bytes long: its size already rules it out, and it must not add
    // to the unread count of 1.
    const std::wstring locked = drive_.Write(L"locked\\same size.bin", Content("unread other", 2500));
    drive_.Write(L"locked\\other size.bin", Content("unread other", 2501));
    DWORD code = 99;
    {
        // Open without sharing reading: its content cannot be told.
        suite::UniqueHandle holder(
            CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        // Has to run while the holder is open; the code is kept in a variable from outside the
        // block so that it can be checked after the file is released.
        code = Run(L"/scan /sample " + Quoted(sample) + L" /drive D: /report " + Quoted(reportPath_) +
                   L" /quiet");
    }
    DeleteFileW(sample.c_str());
    // No copy was found, yet the code is not 0: a file of the right size could not be judged, and
    // the caller is told so.
    EXPECT_EQ(code, 4u);
    const std::wstring report = ReportText();
    EXPECT_NE(report.find(L"      [+] Files of a sample's size that could not be read: 1\r\n"
                          L"            [-] " +
                          locked),
              std::wstring::npos)
        << report;
}

TEST_F(CommandLineTest, TheReportIsWrittenAfterTheRemovalAndNamesWhatStayed) {
    const std::vector<uint8_t> virus = Content("stayed virus", 2600);
    const std::wstring held = drive_.Write(L"stayed\\held.bin", virus);
    const std::wstring gone = drive_.Write(L"stayed\\gone.bin", virus);
    WriteList(ListLine(virus, "Stayed.Virus"));
    DWORD code = 99;
    {
        suite::UniqueHandle holder(
            CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        code = Run(L"/scan /list " + Quoted(listPath_) + L" /drive D: /remove /report " +
                   Quoted(reportPath_) + L" /quiet");
    }
    EXPECT_EQ(code, 2u);
    EXPECT_FALSE(suite::FileExists(gone));
    const std::wstring report = ReportText();
    // The scan's report as the window shows it, both copies in it, then what
    // the removal left.
    const size_t section = report.find(L"\r\n\r\n\r\n[o] Purgex /scan:\r\n");
    ASSERT_NE(section, std::wstring::npos) << report;
    EXPECT_NE(report.find(gone), std::wstring::npos);
    // The removed copy is named in the scan's part, checked above, but must not appear from the
    // section's start onwards.
    EXPECT_EQ(report.substr(section).find(gone), std::wstring::npos);
    // The search starts at the section, because the held file is also listed in the scan's part
    // and would otherwise match there.
    EXPECT_NE(
        report.find(L"      [+] Stayed after the removal: 1\r\n            [-] " + held + L"\r\n", section),
        std::wstring::npos)
        << report;
}

TEST_F(CommandLineTest, NothingFoundEndsWithZeroAndTheWindowClosesItself) {
    // As long as the listed sample, 500 bytes, so the scan has to compare content before it can
    // say nothing was found.
    drive_.Write(L"clean.exe", Content("clean", 500));
    WriteList(ListLine(Content("absent virus", 500), "Absent"));
    // Started directly and not through Run, which waits for the end and leaves no chance to look
    // for the window in between.
    testsupport::RunningProgram purgexExe(
        testsupport::OwnFolder() + L"\\Purgex.exe",
        L"/scan /list " + Quoted(listPath_) + L" /drive D: /report " + Quoted(reportPath_));
    ASSERT_TRUE(purgexExe.started());
    // Without /quiet the main window shows the scan.
    EXPECT_NE(testsupport::WaitForWindow(purgex::kMainCaption), nullptr);
    DWORD code = 99;
    // Nothing here clicks or closes the window, so the program has to end by itself once the scan
    // is over.
    ASSERT_TRUE(purgexExe.WaitForExit(120000, &code));
    EXPECT_EQ(code, 0u);
    // The heading is followed straight by an empty line: the list of paths is there but holds
    // none.
    EXPECT_NE(ReportText().find(L"      [+] Virus Path(s):\r\n\r\n"), std::wstring::npos);
}

}  // namespace
