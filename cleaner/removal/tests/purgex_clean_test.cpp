// A machine cleaned from end to end through the real windows, in the
// throwaway prefix: a sample, two start-up values pointing at copies, a
// running copy, hidden, system and read-only copies, autorun files, policy
// values and a hosts file with extra entries. Scan, read the report, open
// the kill window, kill: everything found is gone and every repair is in
// place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/frm_main.h"
#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/frm_report.h"
#include "cleaner/removal/repair.h"
#include "cleaner/removal/text_file.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/text.h"
#include "registry_values.h"
#include "repair_readback.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace purgex {
namespace {

using testsupport::WindowDriver;

const std::wstring kSample = L"C:\\purgex-e2e\\virus.exe";
const std::wstring kRunning = L"C:\\purgex-e2e\\run\\running.exe";
const std::wstring kHidden = L"D:\\e2e\\hidden.exe";
const std::wstring kUserStartup = L"D:\\e2e\\s\\user.exe";
const std::wstring kMachineStartup = L"D:\\e2e\\s\\m\\machine.exe";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kOldHosts = "127.0.0.1 localhost\r\n0.0.0.0 update.example.com\r\n";
constexpr size_t kSampleSize = 100000;

void Plant(const std::wstring& path, const std::vector<uint8_t>& bytes, DWORD attributes) {
    testsupport::MakeFoldersFor(path);
    ASSERT_TRUE(ReplaceFileContent(path, bytes)) << path;
    SetFileAttributesW(path.c_str(), attributes);
}

void SetRun(HKEY root, const std::wstring& name, const std::wstring& text) {
    ASSERT_TRUE(testsupport::SetRegistryText(root, kRunKey, name, text));
}

bool HasRun(HKEY root, const std::wstring& name) {
    return repairtest::ReadValue(root, kRunKey, name).present;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::wstring Fixture(const std::wstring& name) {
    const std::vector<uint8_t> bytes = testsupport::ReadAll(testsupport::OwnFolder() + L"\\" + name);
    return suite::WidenAscii(std::string(bytes.begin(), bytes.end()));
}

TEST(PurgexClean, ScanReportKillAndRepairThroughTheWindows) {
    // The virus: the harmless sleeper, made a fixed size so that the report
    // is the same for every build.
    const std::vector<uint8_t> virus = testsupport::SleeperVirus(kSampleSize);
    ASSERT_FALSE(virus.empty());
    Plant(kSample, virus, FILE_ATTRIBUTE_ARCHIVE);
    Plant(kRunning, virus, FILE_ATTRIBUTE_NORMAL);
    Plant(kHidden, virus, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    Plant(kUserStartup, virus, FILE_ATTRIBUTE_HIDDEN);
    Plant(kMachineStartup, virus, FILE_ATTRIBUTE_READONLY);
    SetRun(HKEY_CURRENT_USER, L"pgx-e2e-user", L"\"" + kUserStartup + L"\" /quiet");
    SetRun(HKEY_LOCAL_MACHINE, L"pgx-e2e-machine", kMachineStartup);
    testsupport::RunningProgram running(kRunning);
    ASSERT_TRUE(running.running());

    repairtest::Damage();
    const std::wstring system = SystemFolder();
    // The prefix has no logon program of its own: one stands in for it.
    Plant(LogonProgramFile(system), Bytes("stand-in"), FILE_ATTRIBUTE_NORMAL);
    const std::wstring hosts = HostsFilePath(system);
    Plant(hosts, Bytes(kOldHosts), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    DeleteFileW((hosts + L".bak").c_str());
    for (const wchar_t* root : {L"C:", L"D:"})
        Plant(std::wstring(root) + L"\\autorun.inf", Bytes("[autorun]\r\nopen=virus.exe\r\n"),
              FILE_ATTRIBUTE_HIDDEN);

    // The drive list is taken when the main window opens; a freshly started
    // prefix may still be announcing its drives.
    ASSERT_TRUE(testsupport::WaitForTestDrives());

    testsupport::MessageBoxCatcher boxes;
    frmMain main;
    main.SetReportClock([] { return ReportClock{L"10:20:30", L"01/02/2025"}; });
    ASSERT_TRUE(main.Create(SW_HIDE));
    ASSERT_TRUE(main.AddSample(kSample));
    ASSERT_EQ(main.Drive1(), (std::vector<std::wstring>{L"C:\\", L"D:\\"}));
    ASSERT_TRUE(running.WaitUntilImageReadable());

    const auto rows = [&](Ctl list) {
        return suite::ListView(WindowDriver(main.handle()).Control(list)).Count();
    };
    WindowDriver(main.handle()).Click(Ctl::cmdStart);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return main.state() == ScanState::Finished; }, 500000));
    EXPECT_EQ(rows(Ctl::LVREG), 2);
    EXPECT_EQ(rows(Ctl::LVPRO), 1);
    EXPECT_EQ(rows(Ctl::LVFILE), 5);
    // Every row is ticked once its phase has ended.
    for (Ctl list : {Ctl::LVREG, Ctl::LVPRO, Ctl::LVFILE}) {
        const suite::ListView view(WindowDriver(main.handle()).Control(list));
        for (int row = 0; row < view.Count(); ++row) EXPECT_TRUE(view.IsChecked(row));
    }

    HWND reportWindow = FindWindowW(nullptr, kReportCaption);
    ASSERT_NE(reportWindow, nullptr);
    EXPECT_EQ(WindowDriver(reportWindow).Text(ReportCtl::txtRE), Fixture(L"report_clean.txt"));

    WindowDriver(main.handle()).Click(Ctl::cmdOption);
    HWND killWindow = FindWindowW(nullptr, kKillCaption);
    ASSERT_NE(killWindow, nullptr);
    WindowDriver kill(killWindow);
    kill.Click(KillCtl::cmdKill);

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, L"OK!");
    EXPECT_EQ(boxes.shown()[0].text, kKillDoneMessage);
    EXPECT_EQ(boxes.shown()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_TRUE(kill.Enabled(KillCtl::cmdKill));

    // Every copy, process and value is gone, and so are their rows.
    EXPECT_TRUE(running.WaitForExit(5000));
    for (const std::wstring& copy : {kSample, kRunning, kHidden, kUserStartup, kMachineStartup})
        EXPECT_FALSE(suite::FileExists(copy)) << copy;
    EXPECT_FALSE(HasRun(HKEY_CURRENT_USER, L"pgx-e2e-user"));
    EXPECT_FALSE(HasRun(HKEY_LOCAL_MACHINE, L"pgx-e2e-machine"));
    EXPECT_EQ(rows(Ctl::LVREG), 0);
    EXPECT_EQ(rows(Ctl::LVPRO), 0);
    EXPECT_EQ(rows(Ctl::LVFILE), 0);

    // The repairs: the registry as the table says, a fresh hosts file with
    // the old one kept, no autorun files.
    for (size_t i = 0; i < kRepairOperations.size(); ++i)
        repairtest::ExpectRepaired(kRepairOperations[i], system + L"\\userinit.exe,", i);
    EXPECT_EQ(testsupport::ReadAll(hosts), Bytes("127.0.0.1       localhost\r\n"));
    EXPECT_EQ(testsupport::ReadAll(hosts + L".bak"), Bytes(kOldHosts));
    EXPECT_FALSE(suite::FileExists(L"C:\\autorun.inf"));
    EXPECT_FALSE(suite::FileExists(L"D:\\autorun.inf"));

    // "Quet file khac": the main window can start a new scan, the kill
    // window and the report are gone.
    kill.Click(KillCtl::cmdNoKill);
    EXPECT_EQ(main.state(), ScanState::Idle);
    EXPECT_FALSE(IsWindow(killWindow));
    EXPECT_FALSE(IsWindow(reportWindow));
}

}  // namespace
}  // namespace purgex
