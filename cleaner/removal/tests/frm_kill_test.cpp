// The kill window in-process, on stand-in records of a scan: its controls,
// its busy state and animation, leaving, the about message, and a removal
// run from its button.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/frm_report.h"
#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/repair.h"
#include "cleaner/removal/text_file.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/ui.h"
#include "ui_test_support.h"
#include "window_driver.h"
#include "window_test_support.h"

namespace purgex {
namespace {

using killtest::FakeResults;
using testsupport::RectInParent;

// Copies the text byte for byte with no terminator, so the result can be written with
// ReplaceFileContent and compared directly with what ReadAll gives back. An empty string gives an
// empty vector.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Drives the real window by messages and reads the outcome from three places: the window's own
// controls, the counters and lists in results_, and the report window behind report_. googletest
// builds a new fixture for each test, so a window closed or unloaded in one test is open again in
// the next.
class KillWindowTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on kill_
    // having a window.
    void SetUp() override {
        report_.SetTaskListSwitch(nullptr);
        ASSERT_TRUE(kill_.Show(results_.owner()));
    }

    // Built from the current handle on each call. Once the window has been unloaded the handle is
    // null, so tests then ask kill_.handle() instead of looking for controls.
    testsupport::WindowDriver ui() const { return testsupport::WindowDriver(kill_.handle()); }
    bool Checked(int index) const { return suite::CheckBox(kill_.FixBox(index)).IsChecked(); }
    void SetChecked(int index, bool checked) { suite::CheckBox(kill_.FixBox(index)).SetChecked(checked); }
    int B1() const { return suite::ProgressBar(ui().Control(KillCtl::B1)).Value(); }

    // The order of these three matters: kill_ is built from the other two, and members are
    // constructed from the top down and destroyed from the bottom up, so kill_ goes before what it
    // works on.
    FakeResults results_;
    frmReport report_;
    frmKill kill_{results_, report_};
};

TEST_F(KillWindowTest, OpensWithItsControlsAndEveryBoxTicked) {
    EXPECT_EQ(suite::WindowText(kill_.handle()), kKillCaption);
    RECT client;
    GetClientRect(kill_.handle(), &client);
    // At 96 DPI a pixel is 15 twips, so 5415 by 3945 is a client area of 361 by 263 pixels. The
    // tolerance of 15 allows one pixel of rounding.
    EXPECT_NEAR(kill_.Twips(client.right), 5415, 15);
    EXPECT_NEAR(kill_.Twips(client.bottom), 3945, 15);
    EXPECT_EQ(GetWindow(kill_.handle(), GW_OWNER), results_.owner());

    const struct {
        KillCtl id;
        const wchar_t* text;
    } kTexts[] = {{KillCtl::Label1, L"Diet Virus"},
                  {KillCtl::cmdAbout, L"Tac gia"},
                  {KillCtl::cmdReport, L"Xem bao cao"},
                  {KillCtl::cmdKill, L"Diet Virus"},
                  {KillCtl::cmdNoKill, L"Quet file khac"}};
    for (const auto& t : kTexts) EXPECT_EQ(ui().Text(t.id), t.text);
    const wchar_t* const kBoxes[] = {
        L"Xoa tat ca cac file da danh dau", L"Sua chua loi he thong sau khi diet.",
        L"Phuc hoi file Hosts sau khi diet.", L"Xoa tat ca Autorun sau khi diet.",
        L"Sua chua loi Registry sau khi diet."};
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(suite::WindowText(kill_.FixBox(index)), kBoxes[index]) << index;
        EXPECT_TRUE(Checked(index)) << index;
    }
    // On screen, from the top: 0, 1, 4, 2, 3.
    const int order[] = {0, 1, 4, 2, 3};
    // Compares neighbours only: i = 3 checks that box 4 lies above box 2. The strict comparison
    // also fails if two boxes share a row.
    for (int i = 1; i < 5; ++i)
        EXPECT_LT(RectInParent(kill_.FixBox(order[i - 1])).top, RectInParent(kill_.FixBox(order[i])).top)
            << i;
}

// The eight are the five tick boxes and the three buttons in kSwitched. cmdAbout is left out of
// that list and checked on its own while the others are off.
TEST_F(KillWindowTest, BusyStateSwitchesEightControlsButNeverTheAboutButton) {
    const KillCtl kSwitched[] = {KillCtl::cmdReport, KillCtl::cmdKill, KillCtl::cmdNoKill};
    kill_.DisableKillControls();
    for (int index = 0; index < 5; ++index) EXPECT_FALSE(IsWindowEnabled(kill_.FixBox(index))) << index;
    for (KillCtl id : kSwitched) EXPECT_FALSE(ui().Enabled(id));
    EXPECT_TRUE(ui().Enabled(KillCtl::cmdAbout));
    kill_.EnableKillControls();
    for (int index = 0; index < 5; ++index) EXPECT_TRUE(IsWindowEnabled(kill_.FixBox(index))) << index;
    for (KillCtl id : kSwitched) EXPECT_TRUE(ui().Enabled(id));
}

TEST_F(KillWindowTest, Timer1FillsTheBarAndStartsAgain) {
    // The ticks are sent rather than waited for. SendMessageW returns after the window has handled
    // each one, so the count is exact and no real time passes.
    for (int tick = 0; tick < 99; ++tick) SendMessageW(kill_.handle(), WM_TIMER, kTimer1, 0);
    EXPECT_EQ(B1(), 99);
    // The hundredth tick puts the bar back to 0 instead of showing 100, and the next one counts
    // from there.
    SendMessageW(kill_.handle(), WM_TIMER, kTimer1, 0);
    EXPECT_EQ(B1(), 0);
    SendMessageW(kill_.handle(), WM_TIMER, kTimer1, 0);
    EXPECT_EQ(B1(), 1);
}

TEST_F(KillWindowTest, QuetFileKhacReturnsToIdleAndUnloadsBothWindows) {
    // The report has to be loaded first; otherwise its null handle after the click would prove
    // nothing.
    ASSERT_TRUE(report_.ShowReport(results_.owner(), L"report"));
    ui().Click(KillCtl::cmdNoKill);
    EXPECT_EQ(results_.returnsToIdle, 1);
    EXPECT_EQ(report_.handle(), nullptr);
    EXPECT_EQ(kill_.handle(), nullptr);
    EXPECT_FALSE(report_.ShowAgain());  // its text is gone with it
}

TEST_F(KillWindowTest, ReportClosedByItsCloseBoxIsShownAgain) {
    ASSERT_TRUE(report_.ShowReport(results_.owner(), L"the same report"));
    report_.Close();
    // Needed before the visibility check: IsWindowVisible is also false for a null handle, so an
    // unloaded window would pass as a hidden one.
    ASSERT_NE(report_.handle(), nullptr);
    EXPECT_FALSE(IsWindowVisible(report_.handle()));
    ui().Click(KillCtl::cmdReport);
    EXPECT_TRUE(IsWindowVisible(report_.handle()));
    EXPECT_EQ(report_.Text(), L"the same report");

    // The kill window's own close box unloads it; the main window stays as
    // it was.
    kill_.Close();
    // Unlike cmdNoKill, which also counts one return to idle, closing leaves returnsToIdle at 0.
    EXPECT_EQ(kill_.handle(), nullptr);
    EXPECT_EQ(results_.returnsToIdle, 0);
}

TEST_F(KillWindowTest, AboutNamesTheMakerInAnInformationBox) {
    // Has to exist before the click, because a real message box would hold up the click until
    // someone answered it.
    testsupport::MessageBoxCatcher boxes;
    kill_.DisableKillControls();  // never disabled itself
    ui().Click(KillCtl::cmdAbout);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const testsupport::ShownMessage& box = boxes.shown()[0];
    EXPECT_EQ(box.title, L"About Me");
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONINFORMATION));
    std::vector<std::wstring> lines;
    // Splits at each line feed and keeps empty pieces, so "a\n\nb" gives "a", "" and "b". The last
    // piece has no line feed after it: find returns npos, which substr takes as "to the end", and
    // the loop stops there.
    for (size_t start = 0;;) {
        const size_t end = box.text.find(L'\n', start);
        lines.push_back(box.text.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // Fatal on a mismatch, since the checks below index into lines.
    ASSERT_EQ(lines.size(), 13u) << box.text;
    EXPECT_EQ(lines[0], L" -- -- -- -- Thong Tin Tac Gia -- -- -- -- ");
    EXPECT_EQ(lines[3], L"Name: Solvane");
    // rfind with position 0 can match only at the start, so a result of 0 means the line begins
    // with this prefix.
    EXPECT_EQ(lines[5].rfind(L"Email: ", 0), 0u);
    EXPECT_NE(lines[5].find(L"example.com"), std::wstring::npos);
    EXPECT_EQ(lines[7].rfind(L"Websites: ", 0), 0u);
    EXPECT_NE(lines[7].find(L"example.com"), std::wstring::npos);
    EXPECT_EQ(lines[9], L"-----------------");
    EXPECT_EQ(lines[10], L"Special Thank To:");
    for (size_t blank : {1u, 2u, 4u, 6u, 8u}) EXPECT_TRUE(lines[blank].empty()) << blank;
}

TEST_F(KillWindowTest, KillWithEveryBoxUntickedRemovesFindingsAndRepairsNothing) {
    testsupport::ScratchFolder dir(L"kill_window");
    // The three files hold the same 3000 bytes, so content cannot explain why one of them
    // survives; the difference is the unticked row.
    const std::wstring sample = dir.Write(L"virus.exe", std::string(3000, 'v'));
    ASSERT_TRUE(results_.AddSample(sample));
    const std::wstring copy = dir.Write(L"copy.exe", std::string(3000, 'v'));
    const std::wstring spared = dir.Write(L"spared.exe", std::string(3000, 'v'));
    results_.AddRow(results_.LVFILE(), {copy});
    results_.AddRow(results_.LVFILE(), {spared}, false);  // the user unticked it
    results_.AddRow(results_.LVFILE(), {sample});

    const std::string hosts = "127.0.0.1 localhost\r\n10.0.0.1 bank.example.com\r\n";
    // From here on, one thing is planted for each repair to change: an extra hosts entry, an
    // autorun file and a policy value. Finding them unchanged afterwards shows that the repairs
    // were skipped.
    ASSERT_TRUE(ReplaceFileContent(HostsFilePath(), Bytes(hosts)));
    const std::wstring autorun = L"D:\\autorun.inf";
    ASSERT_TRUE(ReplaceFileContent(autorun, Bytes("[autorun]\r\n")));
    // Lists D: because the autorun file stands there; without it the file would survive whatever
    // the tick boxes said.
    results_.drives = {L"C:\\", L"D:\\"};
    ASSERT_TRUE(WriteRegDword(Hive::CurrentUser,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                              L"DisableTaskMgr", 1));
    for (int index = 0; index < 5; ++index) SetChecked(index, false);

    testsupport::MessageBoxCatcher boxes;
    ui().Click(KillCtl::cmdKill);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, L"OK!");
    EXPECT_EQ(boxes.shown()[0].text, L"Da diet xong!");
    EXPECT_EQ(boxes.shown()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));

    EXPECT_FALSE(suite::FileExists(copy));
    EXPECT_FALSE(suite::FileExists(sample));
    EXPECT_TRUE(suite::FileExists(spared));
    // Rows go together with their files: of the three added, the spared one is left and moves up
    // to row 0.
    ASSERT_EQ(results_.LVFILE().Count(), 1);
    EXPECT_EQ(results_.LVFILE().Cell(0, 0), spared);
    // No repair ran.
    EXPECT_EQ(testsupport::ReadAll(HostsFilePath()), Bytes(hosts));
    EXPECT_TRUE(suite::FileExists(autorun));
    // Also takes the planted value out again, as the next line does with the autorun file, so that
    // neither is left for later tests.
    EXPECT_TRUE(DeleteRegValue(Hive::CurrentUser,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                               L"DisableTaskMgr"));
    DeleteFileW(autorun.c_str());

    // Idle again: every control back on, the bar empty and no longer moving.
    EXPECT_TRUE(ui().Enabled(KillCtl::cmdKill));
    EXPECT_TRUE(IsWindowEnabled(kill_.FixBox(0)));
    // Timer messages arrive only while messages are pumped. A timer left running would get its
    // chance to move the bar here.
    testsupport::PumpFor(50);
    EXPECT_EQ(B1(), 0);
}

TEST_F(KillWindowTest, WhileTheRemovalRunsNeitherItsCloseBoxNorItsButtonsAct) {
    testsupport::ScratchFolder dir(L"kill_busy");
    const std::wstring sample = dir.Write(L"virus.exe", std::string(2000, 'b'));
    ASSERT_TRUE(results_.AddSample(sample));
    results_.AddRow(results_.LVFILE(), {sample});
    // Boxes 0 and 4 keep the tick they opened with.
    for (int index = 1; index < 4; ++index) SetChecked(index, false);

    // Both arrive while the removal lets the window's events run.
    PostMessageW(kill_.handle(), WM_CLOSE, 0, 0);
    // Posted, not sent: a sent message would act at once and take the window away before the
    // removal began. Posted ones wait in the queue until the removal pumps it.
    PostMessageW(ui().Control(KillCtl::cmdNoKill), BM_CLICK, 0, 0);
    testsupport::MessageBoxCatcher boxes;
    ui().Click(KillCtl::cmdKill);
    EXPECT_NE(kill_.handle(), nullptr);
    EXPECT_EQ(results_.returnsToIdle, 0);
    // The single message shows that the removal ran to its end despite the two requests.
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(kill_.Busy());
    // The same request works once the window is idle, so the refusal lasts no longer than the busy
    // state.
    kill_.Close();
    EXPECT_EQ(kill_.handle(), nullptr);
}

TEST_F(KillWindowTest, AFailureThrownDuringTheRemovalStillEndsTheBusyState) {
    results_.failReading = true;
    ui().Click(KillCtl::cmdKill);
    EXPECT_FALSE(kill_.Busy());
    EXPECT_TRUE(ui().Enabled(KillCtl::cmdKill));
    EXPECT_TRUE(IsWindowEnabled(kill_.FixBox(0)));
    testsupport::PumpFor(50);
    EXPECT_EQ(B1(), 0);  // the animation stopped
    kill_.Close();
    EXPECT_EQ(kill_.handle(), nullptr);
}

}  // namespace
}  // namespace purgex
