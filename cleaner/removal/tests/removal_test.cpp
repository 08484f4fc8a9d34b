// The removal against the machine, in the throwaway prefix: copies of a
// harmless sleeper play the virus. Processes are stopped only while they
// run from the row's executable, files deleted only while still a copy, and
// each list keeps exactly the rows the user spared or whose file survived.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cleaner/removal/file_removal.h"
#include "cleaner/removal/processes.h"
#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/removal.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/process_identity.h"
#include "common/ui.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

using testsupport::RunningProgram;

struct CountingTurns : suite::WorkHost {
    size_t turns = 0;
    bool PumpEvents() override {
        ++turns;
        return true;
    }
};

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
    return text;
}

class Removal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileW((testsupport::OwnFolder() + L"\\purgex_test_sleeper.exe").c_str(),
                              virus_.c_str(), FALSE));
        samples_ = {TakeSample(virus_)};
        ASSERT_TRUE(samples_[0].contentRead);
    }

    // A copy of the sample, with the given attributes.
    std::wstring Copy(const std::wstring& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
        const std::wstring path = dir_ / name;
        EXPECT_TRUE(CopyFileW(virus_.c_str(), path.c_str(), FALSE));
        SetFileAttributesW(path.c_str(), attributes);
        return path;
    }
    // The sample's size, other content.
    std::wstring Impostor(const std::wstring& name) {
        std::vector<uint8_t> bytes = testsupport::ReadAll(virus_);
        bytes[bytes.size() / 2] ^= 0x5A;
        return dir_.Write(name, bytes);
    }

    testsupport::ScratchFolder dir_{L"removal"};
    std::wstring virus_ = dir_ / L"virus.exe";
    std::vector<Sample> samples_;
    CountingTurns turns_;
    testsupport::ScratchFolder storeDir_{L"removal-quarantine"};
    quarantine::Store store_{storeDir_.path()};
};

TEST_F(Removal, ProcessRoutinesActOnlyOnTheProcessThatRunsFromTheImage) {
    const std::wstring innocentExe = Impostor(L"innocent.exe");
    RunningProgram virus(virus_), innocent(innocentExe);
    ASSERT_TRUE(virus.running() && innocent.running());
    ASSERT_TRUE(virus.WaitUntilImageReadable() && innocent.WaitUntilImageReadable());

    EXPECT_TRUE(suite::SamePath(GetProcessPath(virus.id()), virus_)) << GetProcessPath(virus.id());
    EXPECT_EQ(GetProcessPath(0xFFFFFFF0u), L"SYSTEM");
    EXPECT_EQ(FindProcessByPath(Upper(virus_)), virus.id());    // letter case ignored
    EXPECT_EQ(FindProcessByPath(suite::OwnProgramPath()), 0u);  // never the cleaner
    EXPECT_TRUE(ProcessExists(virus.id()));

    // An id taken over by another program: nothing happens to it.
    EXPECT_FALSE(TerminateProcessById(innocent.id(), virus_));
    EXPECT_FALSE(KillProcess(innocent.id(), virus_, turns_));
    EXPECT_TRUE(innocent.running());
    // The cleaner itself is never ended.
    EXPECT_FALSE(TerminateProcessById(GetCurrentProcessId(), suite::OwnProgramPath()));

    EXPECT_TRUE(KillProcess(virus.id(), Upper(virus_), turns_));
    DWORD code = 0;
    ASSERT_TRUE(virus.WaitForExit(5000, &code));
    EXPECT_EQ(code, kTerminatedExitCode);
    EXPECT_NE(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_FALSE(ProcessExists(virus.id()));
    EXPECT_GE(turns_.turns, 2u);
}

TEST_F(Removal, DeleteCopyDeletesOnlyWhatIsStillACopy) {
    const SampleMatcher matcher(samples_);
    RunningImages images;
    const std::wstring hidden =
        Copy(L"hidden.exe", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(DeleteCopy(hidden, matcher, images, turns_, store_), FileOutcome::Deleted);
    EXPECT_FALSE(suite::FileExists(hidden));

    // Replaced since the scan: the same size, other content; left as it was.
    const std::wstring replaced = Impostor(L"replaced.exe");
    SetFileAttributesW(replaced.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    const auto before = testsupport::ReadAll(replaced);
    const DWORD attributes = GetFileAttributesW(replaced.c_str());
    EXPECT_EQ(DeleteCopy(replaced, matcher, images, turns_, store_), FileOutcome::Changed);
    EXPECT_EQ(testsupport::ReadAll(replaced), before);
    EXPECT_EQ(GetFileAttributesW(replaced.c_str()), attributes);

    EXPECT_EQ(DeleteCopy(dir_ / L"never.exe", matcher, images, turns_, store_), FileOutcome::Missing);
    CreateDirectoryW((dir_ / L"folder.exe").c_str(), nullptr);
    EXPECT_EQ(DeleteCopy(dir_ / L"folder.exe", matcher, images, turns_, store_), FileOutcome::Missing);

    // Held open by a program that shares no deletion: it stays, judged all
    // the same, so that a file no longer a copy says so.
    const std::wstring held = Copy(L"held.exe");
    const std::wstring heldImpostor = Impostor(L"held impostor.exe");
    suite::UniqueHandle holder(
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    suite::UniqueHandle impostorHolder(
        CreateFileW(heldImpostor.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder && impostorHolder);
    EXPECT_EQ(DeleteCopy(held, matcher, images, turns_, store_), FileOutcome::Failed);
    EXPECT_TRUE(suite::FileExists(held));
    EXPECT_EQ(DeleteCopy(heldImpostor, matcher, images, turns_, store_), FileOutcome::Changed);
    EXPECT_TRUE(suite::FileExists(heldImpostor));
}

// The check and the deletion are one act: a copy another program holds open
// for writing could change between them, so it is not deleted; and the check
// never lets a writer in until the deletion is done.
TEST_F(Removal, DeleteCopyNeverDeletesAFileThatMayChangeMeanwhile) {
    const SampleMatcher matcher(samples_);
    RunningImages images;
    const std::wstring open = Copy(L"open.exe");
    suite::UniqueHandle writer(CreateFileW(open.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    EXPECT_EQ(DeleteCopy(open, matcher, images, turns_, store_), FileOutcome::Failed);
    const char changed[] = "changed";
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(writer.get(), changed, sizeof(changed), &wrote, nullptr));
    writer.reset();
    ASSERT_TRUE(suite::FileExists(open));
    EXPECT_EQ(testsupport::ReadAll(open)[0], 'c');

    // Judging holds the file against writers.
    const std::wstring copy = Copy(L"copy.exe");
    suite::UniqueHandle judge(CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(judge);
    EXPECT_EQ(matcher.CheckOpenFile(judge.get()), Verdict::Copy);
    EXPECT_FALSE(suite::UniqueHandle(CreateFileW(copy.c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr)));
}

TEST_F(Removal, DeleteCopyEndsTheProcessesRunningFromIt) {
    const std::wstring running = Copy(L"running.exe");
    RunningProgram copy(running);
    ASSERT_TRUE(copy.running() && copy.WaitUntilImageReadable());
    const SampleMatcher matcher(samples_);
    RunningImages images;  // taken before: found by its snapshot
    EXPECT_EQ(DeleteCopy(running, matcher, images, turns_, store_), FileOutcome::Deleted);
    EXPECT_TRUE(copy.WaitForExit(5000));
    EXPECT_FALSE(suite::FileExists(running));

    // Started after the snapshot: found when the deletion looks again, or,
    // where a running program's file can be deleted, deleted all the same.
    const std::wstring late = Copy(L"late.exe");
    RunningImages stale;
    RunningProgram lateCopy(late);
    ASSERT_TRUE(lateCopy.running() && lateCopy.WaitUntilImageReadable());
    EXPECT_EQ(DeleteCopy(late, matcher, stale, turns_, store_), FileOutcome::Deleted);
    EXPECT_FALSE(suite::FileExists(late));
}

TEST_F(Removal, KillAndDeleteFileClearsAttributesButLeavesFolders) {
    const std::wstring file = dir_.Write(L"autorun.inf", std::string("[autorun]\r\nopen=virus.exe\r\n"));
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    EXPECT_TRUE(KillAndDeleteFile(file, turns_));
    EXPECT_FALSE(suite::FileExists(file));

    // A folder of that name is a common guard against such files: kept whole.
    const std::wstring folder = dir_ / L"guard\\autorun.inf";
    CreateDirectoryW((dir_ / L"guard").c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(KillAndDeleteFile(folder, turns_));
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), attributes);
}

// A value planted for a test and removed afterwards, key included.
class PlantedValue {
public:
    PlantedValue(HKEY root, std::wstring key, const std::wstring& name, REGSAM view = KEY_WOW64_64KEY,
                 const std::wstring& data = L"C:\\x.exe")
        : root_(root), key_(std::move(key)), view_(view) {
        suite::RegKey k;
        EXPECT_EQ(RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr,
                                  k.put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    ~PlantedValue() { RegDeleteKeyExW(root_, key_.c_str(), view_, 0); }
    PlantedValue(const PlantedValue&) = delete;
    PlantedValue& operator=(const PlantedValue&) = delete;

    bool Has(const std::wstring& name) const {
        suite::RegKey k;
        if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_READ | view_, k.put()) != ERROR_SUCCESS) return false;
        return RegQueryValueExW(k.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

private:
    HKEY root_;
    std::wstring key_;
    REGSAM view_;
};

TEST(RegistryEdit, DeletesTheValueAtTheKeyTheLocationNames) {
    PlantedValue user(HKEY_CURRENT_USER, L"Software\\PurgexRemovalTest", L"v");
    EXPECT_TRUE(DeleteRegValue(Hive::CurrentUser, L"software\\purgexremovaltest", L"v"));
    EXPECT_FALSE(user.Has(L"v"));
    EXPECT_FALSE(DeleteRegValue(Hive::CurrentUser, L"Software\\PurgexRemovalTest", L"v"));  // gone already
    EXPECT_FALSE(DeleteRegValue(Hive::CurrentUser, L"Software\\PurgexNoSuchKey", L"v"));

    // A 32-bit program's value, named through the 64-bit view's path to it.
    PlantedValue wow(HKEY_LOCAL_MACHINE, L"Software\\PurgexRemovalTest", L"w", KEY_WOW64_32KEY);
    ASSERT_TRUE(wow.Has(L"w"));
    EXPECT_TRUE(DeleteRegValue(Hive::LocalMachine, L"SOFTWARE\\WOW6432Node\\PurgexRemovalTest", L"w"));
    EXPECT_FALSE(wow.Has(L"w"));
}

// A value is deleted only while it still names the file the scan found.
TEST(RegistryEdit, DeleteRegValueNamingReadsTheValueAgainFirst) {
    const std::wstring key = L"Software\\PurgexRemovalTest\\Naming";
    PlantedValue same(HKEY_CURRENT_USER, key, L"same", 0, L"\"C:\\Temp\\virus.exe\" /s");
    PlantedValue moved(HKEY_CURRENT_USER, key, L"moved", 0, L"C:\\Tools\\tool.exe");
    EXPECT_EQ(DeleteRegValueNaming(Hive::CurrentUser, key, L"same", L"C:\\Temp\\virus.exe"),
              ValueOutcome::Deleted);
    EXPECT_FALSE(same.Has(L"same"));
    EXPECT_EQ(DeleteRegValueNaming(Hive::CurrentUser, key, L"moved", L"C:\\Temp\\virus.exe"),
              ValueOutcome::Repointed);
    EXPECT_TRUE(moved.Has(L"moved"));
    EXPECT_EQ(DeleteRegValueNaming(Hive::CurrentUser, key, L"same", L"C:\\Temp\\virus.exe"),
              ValueOutcome::Absent);
    EXPECT_EQ(DeleteRegValueNaming(Hive::CurrentUser, L"Software\\PurgexNoSuchKey", L"v", L"C:\\x.exe"),
              ValueOutcome::Absent);
}

// A registry row's value goes only once its file is gone, and only while it
// still names that file.
TEST_F(Removal, AValueGoesOnlyWithItsFileAndWhileItStillNamesIt) {
    const std::wstring heldCopy = Copy(L"held copy.exe");
    const std::wstring heldImpostor = Impostor(L"held impostor.exe");
    const std::wstring moved = Copy(L"moved.exe");
    const std::wstring plain = Copy(L"plain.exe");
    std::vector<suite::UniqueHandle> holders;
    for (const std::wstring& held : {heldCopy, heldImpostor}) {
        holders.emplace_back(
            CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holders.back());
    }
    const std::wstring key = L"Software\\PurgexRemovalTest\\Run";
    const std::wstring location = L"HKEY_CURRENT_USER\\" + key + L"\\";
    PlantedValue heldCopyValue(HKEY_CURRENT_USER, key, L"held copy", 0, heldCopy);
    PlantedValue heldImpostorValue(HKEY_CURRENT_USER, key, L"held impostor", 0, heldImpostor);
    PlantedValue movedValue(HKEY_CURRENT_USER, key, L"moved", 0, L"C:\\Tools\\tool.exe");
    PlantedValue plainValue(HKEY_CURRENT_USER, key, L"plain", 0, L"\"" + plain + L"\" /start");

    KillRequest request;
    request.quarantineFolder = storeDir_.path();
    request.samples = samples_;
    request.repairs = {false, false, false};
    for (const auto& [file, name] :
         std::vector<std::pair<std::wstring, std::wstring>>{{heldCopy, L"held copy"},
                                                            {heldImpostor, L"held impostor"},
                                                            {moved, L"moved"},
                                                            {plain, L"plain"}})
        request.registry.push_back({file, location + name, true, name});
    const RemovalResult result = RunKill(request, turns_);
    ASSERT_FALSE(result.abandoned);
    EXPECT_EQ(result.keepRegistry, (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(heldCopyValue.Has(L"held copy"));  // it would still start the copy
    EXPECT_TRUE(heldImpostorValue.Has(L"held impostor"));
    EXPECT_TRUE(movedValue.Has(L"moved"));
    EXPECT_FALSE(plainValue.Has(L"plain"));
    EXPECT_TRUE(suite::FileExists(heldCopy) && suite::FileExists(heldImpostor));
    EXPECT_FALSE(suite::FileExists(moved) || suite::FileExists(plain));
}

// Rows as the kill window reads them: the identity rules at work on all
// three lists at once.
TEST_F(Removal, RunKillKeepsTheRowsThatAreSparedOrSurvive) {
    const std::wstring innocentExe = Impostor(L"innocent.exe");
    const std::wstring running = Copy(L"running.exe");
    RunningProgram virus(running), innocent(innocentExe);
    ASSERT_TRUE(virus.running() && innocent.running() && virus.WaitUntilImageReadable() &&
                innocent.WaitUntilImageReadable());
    const std::wstring reusedCopy = Copy(L"reused.exe", FILE_ATTRIBUTE_HIDDEN);
    const std::wstring spared = Copy(L"spared.exe");
    const std::wstring replaced = Impostor(L"replaced.exe");
    const std::wstring held = Copy(L"held.exe");
    suite::UniqueHandle holder(
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    const std::wstring startup = Copy(L"startup.exe");
    const std::wstring usersCopy = Copy(L"users.exe");
    PlantedValue run(HKEY_CURRENT_USER, L"Software\\PurgexRemovalTest\\Run", L"start", 0, startup);
    PlantedValue users(HKEY_CURRENT_USER, L"Software\\PurgexRemovalTest\\Users", L"u");

    KillRequest request;
    request.quarantineFolder = storeDir_.path();
    request.samples = samples_;
    request.repairs = {false, false, false};
    request.processes = {
        {running, std::to_wstring(virus.id()), true},
        {reusedCopy, std::to_wstring(innocent.id()), true},  // the id now names another program
        {suite::OwnProgramPath(), std::to_wstring(GetCurrentProcessId()), true},
    };
    request.registry = {
        {startup, L"HKEY_CURRENT_USER\\Software\\PurgexRemovalTest\\Run\\start", true, L"start"},
        // A root other than the user's and the machine's: the file goes,
        // the value stays.
        {usersCopy, L"HKEY_USERS\\.DEFAULT\\Software\\PurgexRemovalTest\\Users\\u", true, L"u"},
    };
    request.files = {{spared, false}, {replaced, true}, {held, true}, {reusedCopy, true}};

    const RemovalResult result = RunKill(request, turns_);
    ASSERT_FALSE(result.abandoned);
    EXPECT_EQ(result.keepProcesses, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(result.keepRegistry, (std::vector<bool>{false, false}));
    EXPECT_EQ(result.keepFiles, (std::vector<bool>{true, true, true, false}));

    EXPECT_TRUE(virus.WaitForExit(5000));
    EXPECT_TRUE(innocent.running());
    EXPECT_EQ(innocent.SuspendCount(), 0u);
    for (const std::wstring& gone : {running, reusedCopy, startup, usersCopy})
        EXPECT_FALSE(suite::FileExists(gone)) << gone;
    for (const std::wstring& kept : {spared, replaced, held, suite::OwnProgramPath()})
        EXPECT_TRUE(suite::FileExists(kept)) << kept;
    EXPECT_FALSE(run.Has(L"start"));
    EXPECT_TRUE(users.Has(L"u"));
}

}  // namespace
}  // namespace purgex
