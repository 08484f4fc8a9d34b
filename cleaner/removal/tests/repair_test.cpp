// The repairs in the throwaway prefix: the registry read back against the
// table, the hosts file's bytes and its backup, the autorun files, and the
// safe writing of text files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/repair.h"
#include "cleaner/removal/text_file.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/native_path.h"
#include "repair_readback.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

using repairtest::ReadValue;
using repairtest::StringData;

struct Turns : suite::WorkHost {};

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Repair, RepairSystemPutsBackEveryValueOfTheTable) {
    const std::wstring system = SystemFolder();
    ASSERT_FALSE(system.empty());
    // The prefix has no logon program of its own: one stands in for it.
    const std::wstring userinit = LogonProgramFile(system);
    ASSERT_TRUE(ReplaceFileContent(userinit, Bytes("stand-in")));

    repairtest::Damage();
    RepairSystem(system);
    for (size_t i = 0; i < kRepairOperations.size(); ++i)
        repairtest::ExpectRepaired(kRepairOperations[i], system + L"\\userinit.exe,", i);
    // Deleting values that are not there is no error, and the rest still runs.
    RepairSystem(system);
    for (size_t i = 0; i < kRepairOperations.size(); ++i)
        repairtest::ExpectRepaired(kRepairOperations[i], system + L"\\userinit.exe,", i);

    // Without that file, the logon program is left alone rather than named
    // wrongly.
    DeleteFileW(suite::NativePath(userinit).c_str());
    WriteRegString(Hive::LocalMachine, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                   L"Userinit", L"C:\\virus.exe");
    RepairSystem(system);
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                        L"Userinit")
                  .data,
              StringData(L"C:\\virus.exe"));
}

TEST(Repair, HostsFileIsSwappedForAFreshOneAndTheOldOneKept) {
    const std::wstring hosts = HostsFilePath();
    ASSERT_EQ(hosts, SystemFolder() + L"\\drivers\\etc\\hosts");
    const std::string old = "127.0.0.1 localhost\r\n0.0.0.0 update.example.com\r\n";
    ASSERT_TRUE(ReplaceFileContent(hosts, Bytes(old)));
    SetFileAttributesW(hosts.c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const std::wstring backup = hosts + L".bak";
    DeleteFileW(backup.c_str());
    const size_t entries = testsupport::NamesIn(SystemFolder() + L"\\drivers\\etc").size();

    Turns turns;
    ASSERT_TRUE(RestoreHostsFile(hosts, turns));
    EXPECT_EQ(testsupport::ReadAll(hosts), Bytes("127.0.0.1       localhost\r\n"));
    EXPECT_EQ(GetFileAttributesW(hosts.c_str()) &
                  (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              0u);
    EXPECT_EQ(testsupport::ReadAll(backup), Bytes(old));
    EXPECT_EQ(testsupport::NamesIn(SystemFolder() + L"\\drivers\\etc").size(),
              entries + 1);  // hosts.bak, nothing else

    // A second repair finds the fresh file: the user's old one stays the
    // backup.
    ASSERT_TRUE(RestoreHostsFile(hosts, turns));
    EXPECT_EQ(testsupport::ReadAll(backup), Bytes(old));
    EXPECT_EQ(testsupport::ReadAll(hosts), Bytes("127.0.0.1       localhost\r\n"));

    // A file changed again since is kept beside the older backup, never over
    // it; the same content is not kept twice.
    const std::string later = "127.0.0.1 localhost\r\n10.0.0.2 intranet\r\n";
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ReplaceFileContent(hosts, Bytes(later)));
        ASSERT_TRUE(RestoreHostsFile(hosts, turns));
        EXPECT_EQ(testsupport::ReadAll(backup), Bytes(old));
        EXPECT_EQ(testsupport::ReadAll(HostsBackupName(hosts, 1)), Bytes(later));
        EXPECT_EQ(testsupport::NamesIn(SystemFolder() + L"\\drivers\\etc").size(), entries + 2);
    }
    DeleteFileW(HostsBackupName(hosts, 1).c_str());

    // When the backup cannot be made, the hosts file is left as it is.
    ASSERT_TRUE(ReplaceFileContent(hosts, Bytes(old)));
    DeleteFileW(backup.c_str());
    ASSERT_TRUE(CreateDirectoryW(backup.c_str(), nullptr));
    EXPECT_FALSE(RestoreHostsFile(hosts, turns));
    EXPECT_EQ(testsupport::ReadAll(hosts), Bytes(old));
    RemoveDirectoryW(backup.c_str());

    // No hosts file at all: a fresh one is written.
    DeleteFileW(hosts.c_str());
    EXPECT_TRUE(RestoreHostsFile(hosts, turns));
    EXPECT_EQ(testsupport::ReadAll(hosts), Bytes("127.0.0.1       localhost\r\n"));
}

TEST(Repair, AutorunFilesOfEveryDriveButA) {
    const std::vector<std::wstring> roots = {L"C:", L"D:"};
    for (const std::wstring& root : roots) {
        const std::wstring file = root + L"\\autorun.inf";
        ASSERT_TRUE(ReplaceFileContent(file, Bytes("[autorun]\r\nopen=x.exe\r\n"))) << root;
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    }
    // Drive A is never touched, B has no medium here, and both are quiet.
    Turns turns;
    DeleteAutorunFiles({L"a:\\", L"B:\\", L"C:\\", L"d: [DATA]"}, turns);
    for (const std::wstring& root : roots) EXPECT_FALSE(suite::FileExists(root + L"\\autorun.inf")) << root;
}

TEST(TextFile, WriteTextFileWritesUtf16WithItsMarkAndReplacesSafely) {
    testsupport::ScratchFolder dir(L"textfile");
    const std::wstring path = dir / L"report.txt";
    ASSERT_TRUE(WriteTextFile(path, L"A\r\n\u0111"));
    EXPECT_EQ(testsupport::ReadAll(path),
              (std::vector<uint8_t>{0xFF, 0xFE, 'A', 0, '\r', 0, '\n', 0, 0x11, 0x01}));
    ASSERT_TRUE(WriteTextFile(path, L"B"));
    EXPECT_EQ(testsupport::ReadAll(path), (std::vector<uint8_t>{0xFF, 0xFE, 'B', 0}));

    // A read-only target is not replaced: the save fails and says so.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(WriteTextFile(path, L"C"));
    EXPECT_EQ(testsupport::ReadAll(path), (std::vector<uint8_t>{0xFF, 0xFE, 'B', 0}));
    EXPECT_FALSE(WriteTextFile(dir / L"no such folder\\report.txt", L"D"));
    EXPECT_EQ(testsupport::NamesIn(dir.path()),
              std::vector<std::wstring>{L"report.txt"});  // nothing left beside it
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace purgex
