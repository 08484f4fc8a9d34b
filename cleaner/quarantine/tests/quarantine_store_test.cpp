// The quarantine on disk, in the throwaway prefix: a kill keeps every copy
// (content once, a small record each) before deleting it, a kill whose
// store cannot be used deletes nothing, a journal left by a kill that never
// ended is read back with its damaged tail set aside, files planted beside
// the store's and a restore's are never taken for them, an old store is
// taken over once, and one store is held by one Purgex at a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/removal.h"
#include "cleaner/removal/repair.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/whole_file.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

using quarantine::ItemKind;
using quarantine::OpenProblem;
using quarantine::Store;

struct Turns : suite::WorkHost {};

const wchar_t kRunKey[] = L"Software\\PurgexQuarantineTest\\Run";

std::vector<uint8_t> VirusBytes() {
    std::vector<uint8_t> bytes = {'M', 'Z'};
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + 3));
    return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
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

std::vector<std::wstring> NamesEndingIn(const std::wstring& folder, const std::wstring& ending) {
    std::vector<std::wstring> names;
    for (const std::wstring& name : testsupport::NamesIn(folder))
        if (name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    return names;
}

// The platform's answers, but for the descriptors a test forges and a
// viewer it may make no administrator; what was made and protected is
// noted.
class SeamAccess : public quarantine::StoreAccess {
public:
    quarantine::ObjectFacts Query(const std::wstring& path) override {
        const auto forged = forgedFor.find(path);
        return forged != forgedFor.end() ? forged->second : quarantine::PlatformAccess().Query(path);
    }
    bool MakeFolder(const std::wstring& path) override {
        made.push_back(path);
        return quarantine::PlatformAccess().MakeFolder(path);
    }
    bool Protect(const std::wstring& path) override {
        protectedPaths.push_back(path);
        return quarantine::PlatformAccess().Protect(path);
    }
    quarantine::Viewer Who() override {
        quarantine::Viewer viewer = quarantine::PlatformAccess().Who();
        if (notAdministrator) viewer.administrator = false;
        return viewer;
    }

    std::map<std::wstring, quarantine::ObjectFacts> forgedFor;
    bool notAdministrator = false;
    std::vector<std::wstring> made, protectedPaths;
};

// The store's own descriptor with one identifier changed to Users: the
// owner's, or the second entry's (full control).
std::vector<uint8_t> WithUsers(size_t subAuthorityAt) {
    std::vector<uint8_t> d = quarantine::StoreDescriptor();
    d[subAuthorityAt] = 0x21;  // 544 becomes 545
    return d;
}
constexpr size_t kOwnerRid = 20 + 12, kSecondEntryRid = 36 + 8 + 20 + 8 + 12;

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
    EXPECT_TRUE(result.storeProblem.empty());
    for (const std::wstring& copy : copies) EXPECT_FALSE(suite::FileExists(copy)) << copy;

    Store store(request_.quarantineFolder);
    ASSERT_TRUE(store.Open());
    ASSERT_EQ(store.items().size(), static_cast<size_t>(kCopies));
    EXPECT_EQ(NamesEndingIn(request_.quarantineFolder, L".pqc").size(), 1u);
    EXPECT_FALSE(suite::FileExists(request_.quarantineFolder + L"\\journal.pqj"));  // compacted
    const uint64_t index = suite::FileSize(request_.quarantineFolder + L"\\index.pqx").value_or(0);
    // The fixed part of a record is 79 bytes; the path is UTF-16.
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

// A store that cannot be used: its folder cannot be made (a file stands
// where it would go), or it leads elsewhere (a link on the test drive).
// Not a copy, value, hosts file or autorun.inf is removed, every row stays,
// and the kill says why.
TEST_F(QuarantineKill, StoreThatCannotBeUsedDeletesNothing) {
    const std::wstring blocker = dir_.Write(L"blocker", std::string("a file, not a folder"));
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
    ASSERT_TRUE(CreateDirectoryW(L"D:\\qtarget", nullptr));

    struct Case {
        std::wstring folder;
        std::wstring begins;
    };
    const Case cases[] = {
        {blocker + L"\\Quarantine", L"Khong mo duoc kho cach ly:\n" + blocker},
        {L"D:\\qlink", L"Kho cach ly khong an toan, khong dung den:\nD:\\qlink\n"},
    };
    for (const Case& c : cases) {
        request_.quarantineFolder = c.folder;
        const RemovalResult result = RunKill(request_, turns_);
        ASSERT_FALSE(result.abandoned);
        EXPECT_EQ(result.storeProblem.rfind(c.begins, 0), 0u) << result.storeProblem;
        EXPECT_EQ(result.keepFiles, std::vector<bool>{true});
        EXPECT_EQ(result.keepRegistry, std::vector<bool>{true});
        EXPECT_TRUE(suite::FileExists(copy));
        EXPECT_TRUE(suite::FileExists(started));
        EXPECT_TRUE(HasValue(L"pgx-q-start"));
        EXPECT_EQ(testsupport::ReadAll(hosts), Bytes("0.0.0.0 example.com\r\n"));
        EXPECT_TRUE(suite::FileExists(autorun));
    }
    // Nothing was made behind the link.
    EXPECT_TRUE(testsupport::NamesIn(L"D:\\qtarget").empty());
    DeleteFileW(autorun.c_str());
    testsupport::RemoveTree(L"D:\\qtarget");
}

// A kill that never ended left its journal, its last frame torn: the next
// store keeps every frame before it, copies the tail aside (named in its
// message), cuts the journal back and folds it into the index; what is
// recorded later stays.
TEST_F(QuarantineKill, JournalOfAnUnfinishedKillKeepsItsGoodFrames) {
    const std::wstring folder = request_.quarantineFolder;
    const std::wstring a = Copy(L"a.exe"), b = Copy(L"b.exe");
    {
        Store store(folder);
        ASSERT_NE(store.RecordPath(a, ItemKind::File), 0u);
        ASSERT_NE(store.RecordPath(b, ItemKind::Autorun), 0u);
        ASSERT_TRUE(store.Flush());
    }  // no Compact: as if the program had ended there
    const std::wstring journal = folder + L"\\journal.pqj";
    std::vector<uint8_t> bytes = testsupport::ReadAll(journal);
    ASSERT_GT(bytes.size(), 20u);
    bytes.resize(bytes.size() - 3);              // the last record cut short
    bytes.insert(bytes.end(), 512, uint8_t{0});  // and the file extended, never written
    ASSERT_TRUE(suite::WriteWholeFile(journal, bytes));
    {
        Store again(folder);
        ASSERT_TRUE(again.Open());
        EXPECT_EQ(again.refusal(), quarantine::Refusal::None);
        ASSERT_EQ(again.items().size(), 1u);
        EXPECT_EQ(again.items()[0].file.path, a);
        ASSERT_FALSE(again.damagedTail().empty());
        EXPECT_NE(again.RefusalMessage().find(again.damagedTail()), std::wstring::npos);
        // The torn frame and the zeros, as they were.
        const std::vector<uint8_t> tail = testsupport::ReadAll(again.damagedTail());
        ASSERT_GT(tail.size(), 512u);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size())));
        EXPECT_FALSE(suite::FileExists(journal));
        ASSERT_NE(again.RecordPath(b, ItemKind::File), 0u);
        ASSERT_TRUE(again.Flush());
    }  // again no Compact
    Store third(folder);
    ASSERT_TRUE(third.Open());
    EXPECT_TRUE(third.damagedTail().empty());
    EXPECT_EQ(third.items().size(), 2u);
}

// A foreign index is set aside, never read, and the store goes on empty.
TEST_F(QuarantineKill, ForeignIndexIsSetAsideNotTrusted) {
    const std::wstring folder = request_.quarantineFolder;
    { ASSERT_TRUE(Store(folder).Open()); }
    const std::vector<uint8_t> foreign = VirusBytes();
    ASSERT_TRUE(suite::WriteWholeFile(folder + L"\\index.pqx", foreign));
    Store store(folder);
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.refusal(), quarantine::Refusal::Foreign);
    EXPECT_TRUE(store.items().empty());
    EXPECT_EQ(testsupport::ReadAll(folder + L"\\index.pqx.0.bad"), foreign);
    EXPECT_NE(store.RefusalMessage().find(folder + L"\\index.pqx.0.bad"), std::wstring::npos);
}

// Files planted under the names a writer once used beside its target
// ("index.pqx.new", "copy.exe.pqr") are neither opened nor renamed into
// place: they stay as they were, and the index and the restore are the
// store's own.
TEST_F(QuarantineKill, PlantedFilesBesideTheTargetsSurvive) {
    const std::wstring folder = request_.quarantineFolder;
    const std::wstring copy = Copy(L"p\\copy.exe");
    { ASSERT_TRUE(Store(folder).Open()); }
    const std::wstring plantedNew = folder + L"\\index.pqx.new", plantedPqr = copy + L".pqr";
    ASSERT_TRUE(suite::WriteWholeFile(plantedNew, Bytes("planted index")));
    ASSERT_TRUE(suite::WriteWholeFile(plantedPqr, Bytes("planted restore")));
    request_.files = {{copy, true}};
    ASSERT_EQ(RunKill(request_, turns_).keepFiles, std::vector<bool>{false});
    ASSERT_FALSE(suite::FileExists(copy));

    Store store(folder);
    ASSERT_TRUE(store.Open());
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.Restore(store.items()[0], false), quarantine::PutBack::Done);
    EXPECT_EQ(testsupport::ReadAll(copy), VirusBytes());
    EXPECT_EQ(testsupport::ReadAll(plantedNew), Bytes("planted index"));
    EXPECT_EQ(testsupport::ReadAll(plantedPqr), Bytes("planted restore"));
    // Nothing else was left beside either.
    EXPECT_TRUE(NamesEndingIn(folder, L".tmp").empty());
    EXPECT_TRUE(NamesEndingIn(dir_ / L"p", L".tmp").empty());

    // A file that appears after the question is not replaced; one standing
    // there when replacing was allowed keeps its attributes when it cannot
    // be.
    ASSERT_TRUE(suite::WriteWholeFile(copy, Bytes("appeared later")));
    EXPECT_EQ(store.Restore(store.items()[0], false), quarantine::PutBack::Exists);
    EXPECT_EQ(testsupport::ReadAll(copy), Bytes("appeared later"));
}

// A content file of the right length but not the content (planted, or
// damaged on the disk) is not taken as kept: it is written again before
// the copy goes, and the copy comes back byte for byte.
TEST_F(QuarantineKill, ContentIsTrustedOnlyWhenItHolds) {
    const std::wstring folder = request_.quarantineFolder;
    { ASSERT_TRUE(Store(folder).Open()); }
    const std::wstring content =
        folder + L"\\" +
        std::wstring(request_.samples[0].fingerprint.begin(), request_.samples[0].fingerprint.end()) +
        L".pqc";
    ASSERT_TRUE(suite::WriteWholeFile(content, std::vector<uint8_t>(VirusBytes().size() + 16, 'x')));
    const std::wstring copy = Copy(L"t\\copy.exe");
    request_.files = {{copy, true}};
    ASSERT_EQ(RunKill(request_, turns_).keepFiles, std::vector<bool>{false});
    Store store(folder);
    ASSERT_TRUE(store.Open());
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.Restore(store.items()[0], false), quarantine::PutBack::Done);
    EXPECT_EQ(testsupport::ReadAll(copy), VirusBytes());
}

// The last id is given once; then nothing more is kept, and nothing more
// deleted.
TEST_F(QuarantineKill, IdsNeverWrap) {
    const std::wstring folder = request_.quarantineFolder;
    const std::wstring a = Copy(L"i\\a.exe"), b = Copy(L"i\\b.exe");
    {
        Store store(folder);
        ASSERT_TRUE(store.Open());
    }
    // An index at the last id, signed with the store's own key.
    const std::vector<uint8_t> keyFile = testsupport::ReadAll(folder + L"\\key.pqk");
    quarantine::KeyState state;
    uint8_t secret[quarantine::kKeyBytes];
    ASSERT_TRUE(quarantine::ParseKeyFile(keyFile.data(), keyFile.size(), state, secret));
    quarantine::StoreKey key;
    ASSERT_TRUE(key.Set(secret));
    ASSERT_TRUE(
        suite::WriteWholeFile(folder + L"\\index.pqx", quarantine::IndexBytes(quarantine::kLastId, {}, key)));

    request_.files = {{a, true}, {b, true}};
    const RemovalResult result = RunKill(request_, turns_);
    EXPECT_EQ(result.keepFiles, (std::vector<bool>{false, true}));
    EXPECT_TRUE(suite::FileExists(b));
    Store store(folder);
    ASSERT_TRUE(store.Open());
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].id, quarantine::kLastId);
    EXPECT_EQ(store.RecordPath(b, ItemKind::File), 0u);
}

// One Purgex at a time: a second store waits, then says the store is in use.
TEST_F(QuarantineKill, OneStoreAtATime) {
    Store first(request_.quarantineFolder);
    ASSERT_TRUE(first.Open());
    Store second(request_.quarantineFolder);
    int waits = 0;
    EXPECT_FALSE(second.Open([&waits] { return ++waits < 3; }));
    EXPECT_EQ(second.problem(), OpenProblem::Busy);
    EXPECT_EQ(second.ProblemText(), quarantine::kStoreBusyMessage);
    EXPECT_EQ(waits, 3);
}

class QuarantineRights : public ::testing::Test {
protected:
    testsupport::ScratchFolder dir_{L"quarantine-rights"};
    std::wstring folder_ = dir_ / L"q";
    SeamAccess access_;
};

// Made with the store's rights. Wine keeps no descriptor it is given (it
// reads back one made from the Unix mode), so the attempt is what shows.
TEST_F(QuarantineRights, FoldersAreMadeWithTheStoresRights) {
    Store store(folder_, &access_);
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(access_.made, std::vector<std::wstring>{folder_});
    EXPECT_EQ(quarantine::JudgeObject(quarantine::PlatformAccess().Query(folder_),
                                      quarantine::PlatformAccess().Who()),
              quarantine::Trust::Trusted);
    EXPECT_EQ(suite::FileSize(folder_ + L"\\key.pqk").value_or(0), 41u);
    EXPECT_TRUE(access_.protectedPaths.empty() || access_.protectedPaths[0] == folder_);
}

// Folders and files whose rights only administrators may have otherwise:
// refused with a message naming the place, and nothing in them read.
TEST_F(QuarantineRights, ForeignRightsAreRefused) {
    const std::wstring copy = dir_.Write(L"copy.exe", VirusBytes());
    {
        Store store(folder_);
        ASSERT_NE(store.RecordPath(copy, ItemKind::File), 0u);
        ASSERT_TRUE(store.Compact());
    }
    struct Case {
        std::wstring path;
        bool reparsePoint;
        size_t usersAt;  // 0: none
        quarantine::Trust trust;
    };
    const Case cases[] = {
        {folder_, true, 0, quarantine::Trust::ReparsePoint},
        {folder_, false, kOwnerRid, quarantine::Trust::ForeignOwner},
        {folder_, false, kSecondEntryRid, quarantine::Trust::ForeignWrite},
        {folder_ + L"\\index.pqx", false, kOwnerRid, quarantine::Trust::ForeignOwner},
        {folder_ + L"\\key.pqk", false, kSecondEntryRid, quarantine::Trust::ForeignWrite},
    };
    for (const Case& c : cases) {
        SeamAccess access;
        access.forgedFor[c.path].reparsePoint = c.reparsePoint;
        if (c.usersAt) access.forgedFor[c.path].descriptor = WithUsers(c.usersAt);
        Store store(folder_, &access);
        EXPECT_FALSE(store.Open()) << c.path;
        EXPECT_EQ(store.problem(), OpenProblem::Untrusted) << c.path;
        EXPECT_TRUE(store.items().empty());
        const std::wstring text = store.ProblemText();
        EXPECT_EQ(text.rfind(L"Kho cach ly", 0), 0u) << text;
        EXPECT_NE(text.find(c.path), std::wstring::npos) << text;
        EXPECT_NE(text.find(quarantine::TrustText(c.trust)), std::wstring::npos) << text;
        EXPECT_EQ(store.RecordPath(copy, ItemKind::File), 0u);
    }
    Store store(folder_);
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.items().size(), 1u);  // all the while untouched
}

// An old store (written before records were signed, its rights inherited):
// taken over once by an administrator, every item kept; an unsigned file
// found afterwards is refused like any other.
TEST_F(QuarantineRights, AnOldStoreIsTakenOverOnceWithEveryItem) {
    CreateDirectoryW(folder_.c_str(), nullptr);  // with the rights it inherits
    const std::vector<uint8_t> oldIndex = testsupport::ReadAll(testsupport::OwnFolder() + L"\\old_index.pqx");
    const std::vector<uint8_t> oldJournal =
        testsupport::ReadAll(testsupport::OwnFolder() + L"\\old_journal.pqj");
    ASSERT_FALSE(oldIndex.empty());
    ASSERT_FALSE(oldJournal.empty());
    ASSERT_TRUE(suite::WriteWholeFile(folder_ + L"\\index.pqx", oldIndex));
    ASSERT_TRUE(suite::WriteWholeFile(folder_ + L"\\journal.pqj", oldJournal));
    const quarantine::IndexContent oldItems =
        quarantine::ParseUnsignedIndex(oldIndex.data(), oldIndex.size());
    uint32_t nextId = 0;
    const size_t expected =
        quarantine::MergeItems(oldItems,
                               quarantine::ParseUnsignedJournal(oldJournal.data(), oldJournal.size()), nextId)
            .size();

    // Not by a user who is no administrator (the folder as an earlier,
    // elevated Purgex made it, owned by Administrators): nothing changes.
    access_.notAdministrator = true;
    access_.forgedFor[folder_].descriptor = quarantine::StoreDescriptor();
    {
        Store store(folder_, &access_);
        EXPECT_FALSE(store.Open());
        EXPECT_EQ(store.problem(), OpenProblem::NeedsAdministrator);
        EXPECT_EQ(store.ProblemText().rfind(L"Kho cach ly", 0), 0u);
        EXPECT_NE(store.ProblemText().find(folder_), std::wstring::npos);
    }
    EXPECT_EQ(testsupport::ReadAll(folder_ + L"\\index.pqx"), oldIndex);
    EXPECT_TRUE(access_.protectedPaths.empty());

    access_.notAdministrator = false;
    access_.forgedFor.clear();
    {
        Store store(folder_, &access_);
        ASSERT_TRUE(store.Open());
        EXPECT_EQ(store.items().size(), expected);
    }
    // The rights set on the folder and on every file in it.
    ASSERT_FALSE(access_.protectedPaths.empty());
    EXPECT_EQ(access_.protectedPaths[0], folder_);
    EXPECT_NE(
        std::find(access_.protectedPaths.begin(), access_.protectedPaths.end(), folder_ + L"\\index.pqx"),
        access_.protectedPaths.end());
    const std::vector<uint8_t> signedIndex = testsupport::ReadAll(folder_ + L"\\index.pqx");
    EXPECT_FALSE(quarantine::IsUnsignedForm(signedIndex.data(), signedIndex.size()));
    EXPECT_FALSE(suite::FileExists(folder_ + L"\\journal.pqj"));

    access_.protectedPaths.clear();
    ASSERT_TRUE(suite::WriteWholeFile(folder_ + L"\\journal.pqj", oldJournal));
    Store again(folder_, &access_);
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.refusal(), quarantine::Refusal::Unsigned);
    EXPECT_EQ(again.items().size(), expected);
    EXPECT_TRUE(access_.protectedPaths.empty());  // once
    EXPECT_EQ(testsupport::ReadAll(folder_ + L"\\journal.pqj.0.bad"), oldJournal);
}

}  // namespace
}  // namespace purgex
