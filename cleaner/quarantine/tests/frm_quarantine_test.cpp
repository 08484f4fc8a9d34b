// The quarantine window, in-process in the throwaway prefix: a machine
// scanned and killed through the real windows is put back whole from the
// quarantine window, then the store is emptied for good; content whose
// fingerprint no longer holds is refused; a damaged index is told and set
// aside.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cleaner/frm_main.h"
#include "cleaner/quarantine/frm_quarantine.h"
#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/repair.h"
#include "cleaner/removal/text_file.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace purgex {
namespace {

using testsupport::WindowDriver;

const std::wstring kSample = L"C:\\pgx-q\\virus.exe";
const std::wstring kHidden = L"D:\\pgxq\\rhs.exe";
const std::wstring kGoneFolder = L"D:\\pgxq\\gone";
const std::wstring kInFolder = L"D:\\pgxq\\gone\\deep\\copy.exe";
const std::wstring kUserStartup = L"D:\\pgxq\\s\\user.exe";
const std::wstring kMachineStartup = L"D:\\pgxq\\s\\machine.exe";
const std::wstring kAutorun = L"D:\\autorun.inf";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kOldHosts = "127.0.0.1 localhost\r\n0.0.0.0 update.example.com\r\n";
const std::string kAutorunText = "[autorun]\r\nopen=virus.exe\r\n";
constexpr DWORD kHiddenSystemReadOnly =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A file with its content, a fixed last-write time and its attributes.
void Plant(const std::wstring& path, const std::vector<uint8_t>& bytes, DWORD attributes, uint64_t written) {
    testsupport::MakeFoldersFor(path);
    // A read-only file left by an earlier run would refuse the write below. When nothing stands at
    // the path this call just fails, which does no harm.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(suite::WriteWholeFile(path, bytes)) << path;
    {
        // The handle asks for attribute rights only, enough for SetFileTime, and the inner scope
        // closes it before the attributes are set.
        suite::UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        const FILETIME t{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &t));
    }
    // Last, because read-only set any earlier would block the content from being written.
    SetFileAttributesW(path.c_str(), attributes);
}

// What a restored file must have in common with the one planted; taken before the kill and
// compared after the restore.
struct Facts {
    std::vector<uint8_t> bytes;
    DWORD attributes = 0;
    uint64_t written = 0;
};

Facts FactsOf(const std::wstring& path) {
    Facts facts;
    facts.bytes = testsupport::ReadAll(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // For a missing file the fields stay 0. A planted file has at least one attribute bit, so a
    // file that was not put back cannot compare equal.
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        facts.attributes = data.dwFileAttributes;
        facts.written =
            (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    }
    return facts;
}

struct Value {
    bool present = false;
    DWORD type = 0;
    std::vector<uint8_t> data;
    // Presence counts too, so a value that could not be read differs from one that was there, even
    // with equal type and data.
    bool operator==(const Value& o) const { return present == o.present && type == o.type && data == o.data; }
};

Value ReadRun(HKEY root, const std::wstring& name) {
    Value value;
    suite::RegKey key;
    // The 64-bit view is named here and in SetRun, so both reach the same key whether the test is
    // built for 32 or 64 bits.
    if (RegOpenKeyExW(root, kRunKey, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS) return value;
    DWORD size = 0;
    // The first query gives type and size, the second fills the buffer. A value that vanishes in
    // between is reported as not present.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.data.resize(size);
    value.present = RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.data.data(),
                                     &size) == ERROR_SUCCESS;
    return value;
}

void SetRun(HKEY root, const std::wstring& name, DWORD type, const std::wstring& text) {
    suite::RegKey key;
    ASSERT_EQ(RegCreateKeyExW(root, kRunKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and takes in the closing null, as REG_SZ data should: a text of 5
    // characters is written as 12 bytes.
    RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

suite::ListView Items(const WindowDriver& ui) {
    return suite::ListView(ui.Control(QuarantineCtl::lstItems));
}

// Rows that do not match are deselected as well, so nothing chosen for an earlier step stays
// selected for the next button.
void SelectRows(suite::ListView list, const std::function<bool(int row)>& which) {
    for (int row = 0; row < list.Count(); ++row) list.Select(row, which(row));
}

// Column 1 holds the kind; the test below reads the path from column 2 and the fingerprint from
// column 4.
size_t CountKind(suite::ListView list, const std::wstring& kind) {
    const std::vector<std::wstring> kinds = list.ColumnTexts(1);
    return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
}

// Runs the whole round trip: plant files and Run values, scan, kill, restore in two steps, delete
// the rest. The listed counts are gathered inside the modal window and checked only after it has
// closed.
TEST(QuarantineWindow, EverythingAKillRemovedGoesBackThenTheStoreEmpties) {
    const std::vector<uint8_t> virus = testsupport::SleeperVirus();
    ASSERT_FALSE(virus.empty());
    constexpr uint64_t kTime = 0x01D9'0000'1234'5670ull;  // a day in 2022
    Plant(kSample, virus, FILE_ATTRIBUTE_ARCHIVE, kTime);
    // Each file is written one second after the one before (10'000'000 units of 100 ns), and
    // attributes vary, so a restore that mixed up two items would show.
    Plant(kHidden, virus, kHiddenSystemReadOnly, kTime + 10'000'000);
    Plant(kInFolder, virus, FILE_ATTRIBUTE_NORMAL, kTime + 20'000'000);
    Plant(kUserStartup, virus, FILE_ATTRIBUTE_HIDDEN, kTime + 30'000'000);
    Plant(kMachineStartup, virus, FILE_ATTRIBUTE_READONLY, kTime + 40'000'000);
    SetRun(HKEY_CURRENT_USER, L"pgx-q-user", REG_SZ, L"\"" + kUserStartup + L"\" /quiet");
    SetRun(HKEY_LOCAL_MACHINE, L"pgx-q-machine", REG_SZ, kMachineStartup);
    const std::wstring hosts = HostsFilePath(SystemFolder());
    Plant(hosts, Bytes(kOldHosts), kHiddenSystemReadOnly, kTime + 50'000'000);
    Plant(kAutorun, Bytes(kAutorunText), FILE_ATTRIBUTE_HIDDEN, kTime + 60'000'000);
    const std::vector<std::wstring> files = {kSample,         kHidden, kInFolder, kUserStartup,
                                             kMachineStartup, hosts,   kAutorun};
    std::vector<Facts> before;
    // Read back from the disk rather than taken from the constants, so the later comparison is
    // with what the file system really kept.
    for (const std::wstring& file : files) before.push_back(FactsOf(file));
    const Value userRun = ReadRun(HKEY_CURRENT_USER, L"pgx-q-user");
    const Value machineRun = ReadRun(HKEY_LOCAL_MACHINE, L"pgx-q-machine");
    ASSERT_TRUE(userRun.present && machineRun.present);

    ASSERT_TRUE(testsupport::WaitForTestDrives());
    testsupport::MessageBoxCatcher boxes;
    frmMain main;
    ASSERT_TRUE(main.Create(SW_HIDE));
    ASSERT_TRUE(main.AddSample(kSample));
    const std::string fingerprint = TakeSample(kSample).fingerprint;
    WindowDriver(main.handle()).Click(Ctl::cmdStart);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return main.state() == ScanState::Finished; }, 500000));

    // The kill, without the registry repair (only what the scan found, the
    // hosts file and the autorun files).
    WindowDriver(main.handle()).Click(Ctl::cmdOption);
    HWND killWindow = FindWindowW(nullptr, kKillCaption);
    ASSERT_NE(killWindow, nullptr);
    WindowDriver kill(killWindow);
    suite::CheckBox(kill.Control(KillCtl::cmdFix1)).SetChecked(false);
    kill.Click(KillCtl::cmdKill);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kKillDoneMessage);
    // The hosts file is left out of this list: the kill puts a fresh one in its place instead of
    // removing it.
    for (const std::wstring& file : {kSample, kHidden, kInFolder, kUserStartup, kMachineStartup, kAutorun})
        EXPECT_FALSE(suite::FileExists(file)) << file;
    EXPECT_FALSE(ReadRun(HKEY_CURRENT_USER, L"pgx-q-user").present);
    EXPECT_FALSE(ReadRun(HKEY_LOCAL_MACHINE, L"pgx-q-machine").present);
    // With the folder gone, the restore of copy.exe has to make both "gone" and "deep" again
    // before it can write the file.
    testsupport::RemoveTree(kGoneFolder);
    // Someone's own file now stands where a copy was.
    Plant(kUserStartup, Bytes("mine"), FILE_ATTRIBUTE_NORMAL, kTime);

    // The quarantine window, modal over the main window: driven from inside
    // its own loop.
    size_t listedAfterKill = 0, filesListed = 0, valuesListed = 0, hostsListed = 0, autorunListed = 0;
    // afterDelete starts at 99, so that a callback which ends early cannot be mistaken for an
    // emptied list.
    size_t afterFirstRestore = 0, afterSecondRestore = 0, afterDelete = 99;
    std::wstring fingerprintShown, sizeShown;
    bool driven = false;
    // Scheduled before the click on cmdQuarantine, because that click does not return until the
    // quarantine window closes. If the window is not found, driven stays false and the test stops
    // after the click.
    testsupport::RunLater(50, [&] {
        HWND window = FindWindowW(nullptr, kQuarantineCaption);
        if (!window) return;
        driven = true;
        WindowDriver ui(window);
        testsupport::PumpFor(100);  // the list is read once the window shows
        suite::ListView list = Items(ui);
        listedAfterKill = static_cast<size_t>(list.Count());
        filesListed = CountKind(list, L"File");
        valuesListed = CountKind(list, L"Registry");
        hostsListed = CountKind(list, L"Hosts");
        autorunListed = CountKind(list, L"autorun.inf");
        for (int row = 0; row < list.Count(); ++row)
            if (list.Cell(row, 2) == kHidden) fingerprintShown = list.Cell(row, 4);
        sizeShown = ui.Text(QuarantineCtl::lblSize);

        // Everything back; the file now standing at user.exe is kept (No).
        SelectRows(list, [](int) { return true; });
        // The answer is set before the click, since the question opens and is answered while Click
        // is still running.
        boxes.Answer(IDNO);
        ui.Click(QuarantineCtl::cmdRestore);
        afterFirstRestore = static_cast<size_t>(list.Count());
        // Then replaced after all (Yes).
        SelectRows(list, [&](int row) { return list.Cell(row, 2) == kUserStartup; });
        boxes.Answer(IDYES);
        ui.Click(QuarantineCtl::cmdRestore);
        afterSecondRestore = static_cast<size_t>(list.Count());
        // What is left (the fresh hosts file the restore kept) goes for good.
        SelectRows(list, [](int) { return true; });
        boxes.Answer(IDYES);
        ui.Click(QuarantineCtl::cmdDelete);
        afterDelete = static_cast<size_t>(list.Count());
        // Ends the modal loop; without it the click that opened the window would not return.
        ui.Click(QuarantineCtl::cmdClose);
    });
    WindowDriver(main.handle()).Click(Ctl::cmdQuarantine);
    ASSERT_TRUE(driven);

    EXPECT_EQ(filesListed, 5u);  // the sample's own file was a copy too
    EXPECT_EQ(valuesListed, 2u);
    EXPECT_EQ(hostsListed, 1u);
    EXPECT_EQ(autorunListed, 1u);
    EXPECT_EQ(listedAfterKill, 9u);
    // Widened character by character, which is enough for a fingerprint in plain ASCII.
    EXPECT_EQ(fingerprintShown, std::wstring(fingerprint.begin(), fingerprint.end()));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the size itself open.
    EXPECT_EQ(sizeShown.rfind(L"Dung luong kho cach ly: ", 0), 0u) << sizeShown;
    // Of the 9 items 8 go back and leave, user.exe stays, and the replaced hosts file joins the
    // list: 9 - 8 + 1 = 2.
    EXPECT_EQ(afterFirstRestore, 2u);   // user.exe, and the hosts file the restore replaced
    EXPECT_EQ(afterSecondRestore, 1u);  // the fresh hosts file
    EXPECT_EQ(afterDelete, 0u);

    // Files byte for byte, with their attributes and last-write times.
    for (size_t i = 0; i < files.size(); ++i) {
        const Facts now = FactsOf(files[i]);
        EXPECT_EQ(now.bytes, before[i].bytes) << files[i];
        EXPECT_EQ(now.attributes, before[i].attributes) << files[i];
        EXPECT_EQ(now.written, before[i].written) << files[i];
    }
    EXPECT_EQ(ReadRun(HKEY_CURRENT_USER, L"pgx-q-user"), userRun);
    EXPECT_EQ(ReadRun(HKEY_LOCAL_MACHINE, L"pgx-q-machine"), machineRun);

    // The questions asked: replace user.exe twice, delete once.
    std::vector<std::wstring> questions;
    // The icon tells questions from the other messages, such as the kill's closing one. Three are
    // expected, so replacing the hosts file must not ask.
    for (const testsupport::ShownMessage& m : boxes.shown())
        if (m.icon == static_cast<UINT>(MB_ICONQUESTION)) questions.push_back(m.text);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_NE(questions[0].find(kUserStartup), std::wstring::npos);
    EXPECT_EQ(questions[2], kDeleteQuestion);

    // The store is empty: no record, no content.
    quarantine::Store store;
    // This opens the default store, the one the kill used, and can succeed only once the windows
    // have let go of it.
    ASSERT_TRUE(store.Open());
    EXPECT_TRUE(store.items().empty());
    // Content files carry ".pqc" in their names; the index and key may remain in an empty store.
    for (const std::wstring& name : testsupport::NamesIn(store.folder()))
        EXPECT_EQ(name.find(L".pqc"), std::wstring::npos) << name;

    // Hidden, system and read-only bits are dropped so that later tests can overwrite or delete
    // these files. The autorun file is removed from the drive's root.
    for (const std::wstring& file : files) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(kAutorun.c_str());
}

// Gives each test a store of its own inside a scratch folder, so these tests leave the default
// store alone. The store folder is only named here; the test or the store makes it.
class QuarantineStoreWindow : public ::testing::Test {
protected:
    testsupport::ScratchFolder dir_{L"quarantine-window"};
    std::wstring folder_ = dir_ / L"store";
};

// Content changed in the store since the kill: the restore refuses it with
// a message, writes nothing, and the item stays listed.
TEST_F(QuarantineStoreWindow, ContentWhoseFingerprintDiffersIsRefusedAndStays) {
    const std::wstring victim = dir_.Write(L"victim.exe", std::string("MZ a program of the user's"));
    {
        // The scope ends before the window opens the same folder; a store still held would make
        // the window wait and report it as busy.
        quarantine::Store store(folder_);
        ASSERT_NE(store.RecordPath(victim, quarantine::ItemKind::File), 0u);
        ASSERT_TRUE(store.Compact());
    }
    // With nothing at the path, the restore has no reason to ask about replacing, so the one
    // message expected below is the refusal.
    ASSERT_TRUE(DeleteFileW(victim.c_str()));
    for (const std::wstring& name : testsupport::NamesIn(folder_)) {
        if (name.find(L".pqc") == std::wstring::npos) continue;
        std::vector<uint8_t> sealed = testsupport::ReadAll(folder_ + L"\\" + name);
        // Flips one bit of the last byte and keeps the length, so a check of the size alone would
        // not notice the change.
        sealed.back() ^= 0x20;
        ASSERT_TRUE(suite::WriteWholeFile(folder_ + L"\\" + name, sealed));
    }

    testsupport::MessageBoxCatcher boxes;
    frmQuarantine window(folder_);
    ASSERT_TRUE(window.Create(nullptr));
    testsupport::PumpFor(100);
    WindowDriver ui(window.handle());
    ASSERT_EQ(Items(ui).Count(), 1);
    Items(ui).Select(0, true);
    ui.Click(QuarantineCtl::cmdRestore);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, L"Error!");
    EXPECT_NE(boxes.shown()[0].text.find(victim), std::wstring::npos);
    // The refusal must come before anything is written to the path, so not even a partial file may
    // appear.
    EXPECT_FALSE(suite::FileExists(victim));
    EXPECT_EQ(Items(ui).Count(), 1);
}

// A damaged index: told once the window shows, set aside, never read.
TEST_F(QuarantineStoreWindow, DamagedIndexIsToldAndSetAside) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    // The length is given because the text contains nulls that would otherwise end it: 8 bytes of
    // name, 4 after it and 7 of "garbage" make 19.
    ASSERT_TRUE(
        suite::WriteWholeFile(folder_ + L"\\index.pqx", Bytes(std::string("PXQINDEX\x01\0\0\0garbage", 19))));
    testsupport::MessageBoxCatcher boxes;
    frmQuarantine window(folder_);
    ASSERT_TRUE(window.Create(nullptr));
    testsupport::PumpFor(100);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, L"Error!");
    EXPECT_NE(boxes.shown()[0].text.find(L"Kho cach ly: "), std::wstring::npos);
    EXPECT_EQ(Items(WindowDriver(window.handle())).Count(), 0);
    // The refused index is renamed and so kept, with a number in the name ahead of ".bad".
    EXPECT_TRUE(suite::FileExists(folder_ + L"\\index.pqx.0.bad"));
}

// The platform's answers, but for a descriptor of the store's folder owned
// by Users.
class ForeignOwnerAccess : public quarantine::StoreAccess {
public:
    explicit ForeignOwnerAccess(std::wstring folder) : folder_(std::move(folder)) {}
    quarantine::ObjectFacts Query(const std::wstring& path) override {
        // Only the exact folder text gets the foreign owner; files inside it get the platform's
        // answer, so a refusal can come only from the folder.
        if (path != folder_) return quarantine::PlatformAccess().Query(path);
        quarantine::ObjectFacts facts;
        facts.descriptor = quarantine::StoreDescriptor();
        // A self-relative descriptor has a 20-byte header, here followed by the owner's SID. Its
        // revision, count and authority take 8 bytes and the first number 4, so offset 12 is the
        // low byte of the second number: 0x0220 (544) becomes 0x0221 (545). A descriptor laid out
        // with something else first would need another offset.
        facts.descriptor[20 + 12] = 0x21;  // the owner's 544 becomes 545
        return facts;
    }
    bool MakeFolder(const std::wstring& path) override {
        return quarantine::PlatformAccess().MakeFolder(path);
    }
    bool Protect(const std::wstring& path) override { return quarantine::PlatformAccess().Protect(path); }
    quarantine::Viewer Who() override { return quarantine::PlatformAccess().Who(); }

private:
    std::wstring folder_;
};

// A store whose folder someone else owns: told once the window shows, with
// a message naming the folder, and nothing of it listed.
TEST_F(QuarantineStoreWindow, AStoreWithForeignRightsIsToldAndNotRead) {
    const std::wstring victim = dir_.Write(L"kept.exe", std::string("MZ kept"));
    {
        quarantine::Store store(folder_);
        // A good record is written under the platform's own answers first, so the empty list at
        // the end shows a refusal and not a store that had nothing in it.
        ASSERT_NE(store.RecordPath(victim, quarantine::ItemKind::File), 0u);
        ASSERT_TRUE(store.Compact());
    }
    // Declared before the window, which is given its address, so that it is destroyed after the
    // window.
    ForeignOwnerAccess access(folder_);
    testsupport::MessageBoxCatcher boxes;
    frmQuarantine window(folder_, &access);
    ASSERT_TRUE(window.Create(nullptr));
    testsupport::PumpFor(100);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.rfind(L"Kho cach ly", 0), 0u) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find(folder_), std::wstring::npos) << boxes.shown()[0].text;
    EXPECT_EQ(Items(WindowDriver(window.handle())).Count(), 0);
}

// While another Purgex holds the store, the window waits for it, then says
// it is in use.
TEST_F(QuarantineStoreWindow, AStoreHeldElsewhereIsToldInUse) {
    // Stays open until the test ends, so the window's store cannot get hold of the folder at any
    // try.
    quarantine::Store held(folder_);
    ASSERT_TRUE(held.Open());
    testsupport::MessageBoxCatcher boxes;
    frmQuarantine window(folder_);
    ASSERT_TRUE(window.Create(nullptr));
    // Create succeeds although the store is held; the message comes later, while messages are
    // pumped. The limit of 30000 leaves room beyond the 10000 of kStoreWaitMs.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !boxes.shown().empty(); }, 30000));
    EXPECT_EQ(boxes.shown()[0].text, quarantine::kStoreBusyMessage);
    EXPECT_EQ(Items(WindowDriver(window.handle())).Count(), 0);
}

}  // namespace
}  // namespace purgex
