// The quarantine on disk, in the throwaway prefix: a kill keeps every copy
// (content once, a small record each) before deleting it, a kill whose
// store cannot be written deletes nothing, and a journal left by a kill
// that never ended is read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/removal.h"
#include "cleaner/removal/repair.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

struct Turns : suite::WorkHost {};

const wchar_t kRunKey[] = L"Software\\PurgexQuarantineTest\\Run";

std::vector<uint8_t> VirusBytes() {
    std::vector<uint8_t> bytes = {'M', 'Z'};
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + 3));
    return bytes;
}

bool HasValue(const std::wstring& name) {
    suite::RegKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) ==
               ERROR_SUCCESS &&
           RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void SetValue(const std::wstring& name, const std::wstring& text) {
    suite::RegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

size_t ContentFiles(const std::wstring& folder) {
    size_t n = 0;
    for (const std::wstring& name : testsupport::NamesIn(folder))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".pqc") == 0) ++n;
    return n;
}

class QuarantineKill : public ::testing::Test {
protected:
    void SetUp() override {
        sample_ = dir_.Write(L"sample\\virus.exe", VirusBytes());
        request_.samples = {TakeSample(sample_)};
        request_.repairs = {false, false, false};
        request_.quarantineFolder = store_.path() + L"\\q";
    }
    std::wstring Copy(const std::wstring& name) { return dir_.Write(name, VirusBytes()); }

    testsupport::ScratchFolder dir_{L"quarantine-kill"};
    testsupport::ScratchFolder store_{L"quarantine-store"};
    std::wstring sample_;
    KillRequest request_;
    Turns turns_;
};

// More copies than one flush takes, one sample: one content, a record each,
// each as small as its path allows, with the file's attributes and times.
TEST_F(QuarantineKill, KeepsOneContentAndASmallRecordPerCopy) {
    constexpr int kCopies = 300;
    std::vector<std::wstring> copies;
    for (int i = 0; i < kCopies; ++i) copies.push_back(Copy(L"c\\copy" + std::to_wstring(i) + L".exe"));
    SetFileAttributesW(copies[7].c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    BY_HANDLE_FILE_INFORMATION before{};
    {
        suite::UniqueHandle file(CreateFileW(copies[7].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(GetFileInformationByHandle(file.get(), &before));
    }
    for (const std::wstring& copy : copies) request_.files.push_back({copy, true});

    const RemovalResult result = RunKill(request_, turns_);
    ASSERT_FALSE(result.abandoned);
    for (const std::wstring& copy : copies) EXPECT_FALSE(suite::FileExists(copy)) << copy;

    quarantine::Store store(request_.quarantineFolder);
    ASSERT_TRUE(store.Open());
    ASSERT_EQ(store.items().size(), static_cast<size_t>(kCopies));
    EXPECT_EQ(ContentFiles(request_.quarantineFolder), 1u);
    EXPECT_FALSE(suite::FileExists(request_.quarantineFolder + L"\\journal.pqj"));  // compacted
    const uint64_t index = suite::FileSize(request_.quarantineFolder + L"\\index.pqx").value_or(0);
    // The fixed part of a record is 75 bytes; the path is UTF-16.
    EXPECT_LE(index / kCopies, 80 + 2 * copies.back().size());
    for (const quarantine::Item& item : store.items()) {
        if (item.file.path != copies[7]) continue;
        EXPECT_EQ(item.file.attributes, before.dwFileAttributes);
        EXPECT_EQ(item.file.writeTime, (uint64_t{before.ftLastWriteTime.dwHighDateTime} << 32) |
                                           before.ftLastWriteTime.dwLowDateTime);
        EXPECT_EQ(item.file.fingerprint, request_.samples[0].fingerprint);
        EXPECT_EQ(item.file.size, VirusBytes().size());
    }
}

// The store's folder cannot be made (a file stands where it would go):
// not a copy, value, hosts file or autorun.inf is removed, and every row
// stays, as for files that could not be deleted.
TEST_F(QuarantineKill, StoreThatCannotBeWrittenDeletesNothing) {
    const std::wstring blocker = dir_.Write(L"blocker", std::string("a file, not a folder"));
    request_.quarantineFolder = blocker + L"\\Quarantine";
    const std::wstring copy = Copy(L"copy.exe");
    const std::wstring started = Copy(L"started.exe");
    SetValue(L"pgx-q-start", started);
    const std::wstring system = dir_.path() + L"\\system32";
    const std::wstring hosts =
        dir_.Write(L"system32\\drivers\\etc\\hosts", std::string("0.0.0.0 example.com\r\n"));
    const std::wstring autorun = L"D:\\autorun.inf";
    ASSERT_TRUE(suite::WriteWholeFile(autorun, {'[', 'a', ']'}));
    request_.files = {{copy, true}};
    request_.registry = {
        {started, L"HKEY_CURRENT_USER\\" + std::wstring(kRunKey) + L"\\pgx-q-start", true, L"pgx-q-start"}};
    request_.repairs = {false, true, true};
    request_.systemFolder = system;
    request_.drives = {L"D:\\"};

    const RemovalResult result = RunKill(request_, turns_);
    ASSERT_FALSE(result.abandoned);
    EXPECT_EQ(result.keepFiles, std::vector<bool>{true});
    EXPECT_EQ(result.keepRegistry, std::vector<bool>{true});
    EXPECT_TRUE(suite::FileExists(copy));
    EXPECT_TRUE(suite::FileExists(started));
    EXPECT_TRUE(HasValue(L"pgx-q-start"));
    EXPECT_EQ(testsupport::ReadAll(hosts),
              std::vector<uint8_t>({'0', '.', '0', '.', '0', '.', '0', ' ', 'e',  'x', 'a',
                                    'm', 'p', 'l', 'e', '.', 'c', 'o', 'm', '\r', '\n'}));
    EXPECT_TRUE(suite::FileExists(autorun));
    DeleteFileW(autorun.c_str());
}

// A kill that never ended left its journal: the next store reads it, folds
// it into the index, and keeps appending from there; a torn last record is
// dropped, not trusted.
TEST_F(QuarantineKill, JournalOfAnUnfinishedKillIsReadBack) {
    const std::wstring folder = request_.quarantineFolder;
    const std::wstring a = Copy(L"a.exe"), b = Copy(L"b.exe");
    {
        quarantine::Store store(folder);
        ASSERT_NE(store.RecordPath(a, quarantine::ItemKind::File), 0u);
        ASSERT_NE(store.RecordPath(b, quarantine::ItemKind::Autorun), 0u);
        ASSERT_TRUE(store.Flush());
    }  // no Compact: as if the program had ended there
    const std::wstring journal = folder + L"\\journal.pqj";
    std::vector<uint8_t> bytes = testsupport::ReadAll(journal);
    ASSERT_GT(bytes.size(), 20u);
    bytes.resize(bytes.size() - 3);  // the last record cut short
    ASSERT_TRUE(suite::WriteWholeFile(journal, bytes));

    quarantine::Store again(folder);
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.refusal(), quarantine::Refusal::None);
    ASSERT_EQ(again.items().size(), 1u);
    EXPECT_EQ(again.items()[0].file.path, a);
    EXPECT_FALSE(suite::FileExists(journal));
    ASSERT_NE(again.RecordPath(b, quarantine::ItemKind::File), 0u);
    ASSERT_TRUE(again.Compact());

    quarantine::Store third(folder);
    ASSERT_TRUE(third.Open());
    EXPECT_EQ(third.items().size(), 2u);
}

// A foreign index is set aside, never read, and the store goes on empty.
TEST_F(QuarantineKill, ForeignIndexIsSetAsideNotTrusted) {
    const std::wstring folder = request_.quarantineFolder;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::vector<uint8_t> foreign = VirusBytes();
    ASSERT_TRUE(suite::WriteWholeFile(folder + L"\\index.pqx", foreign));
    quarantine::Store store(folder);
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.refusal(), quarantine::Refusal::Foreign);
    EXPECT_TRUE(store.items().empty());
    EXPECT_EQ(testsupport::ReadAll(folder + L"\\index.pqx.0.bad"), foreign);
}

}  // namespace
}  // namespace purgex
