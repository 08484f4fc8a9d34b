// The quarantine's files as bytes: what is written reads back, a torn
// journal tail is dropped, and every forged, cut or foreign file is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "cleaner/quarantine/quarantine_format.h"

namespace purgex::quarantine {
namespace {

Item FileItem(uint32_t id, uint64_t killTime, const std::wstring& path) {
    Item item;
    item.id = id;
    item.kind = ItemKind::File;
    item.killTime = killTime;
    item.file = {path, 0x27, 111, 222, 333, 4321, "0123456789ABCDEF0123456789ABCDEF"};
    return item;
}

Item ValueItem(uint32_t id) {
    Item item;
    item.id = id;
    item.kind = ItemKind::RegistryValue;
    item.killTime = 50;
    item.value = {2, 64, 1, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"abc", {'x', 0, 0, 0}};
    return item;
}

Item ServiceItem(uint32_t id) {
    Item item;
    item.id = id;
    item.kind = ItemKind::Service;
    item.killTime = 70;
    item.service = {L"badsvc",
                    L"Bad service",
                    L"\"C:\\v\\copy.exe\" -k",
                    L"",
                    std::wstring(L"RpcSs\0Tcpip\0", 12),
                    L"LocalSystem",
                    L"",
                    0x10,
                    2,
                    1};
    return item;
}

Item TaskItem(uint32_t id) {
    Item item;
    item.id = id;
    item.kind = ItemKind::Task;
    item.killTime = 70;
    // Longer than a path may be: a definition has a count of its own.
    item.task = {L"\\Updater", L"<Task>" + std::wstring(40000, L'x') + L"</Task>"};
    return item;
}

void ExpectSame(const Item& a, const Item& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.killTime, b.killTime);
    EXPECT_EQ(a.file.path, b.file.path);
    EXPECT_EQ(a.file.attributes, b.file.attributes);
    EXPECT_EQ(a.file.writeTime, b.file.writeTime);
    EXPECT_EQ(a.file.size, b.file.size);
    EXPECT_EQ(a.file.fingerprint, b.file.fingerprint);
    EXPECT_EQ(a.value.key, b.value.key);
    EXPECT_EQ(a.value.data, b.value.data);
    EXPECT_EQ(a.service.name, b.service.name);
    EXPECT_EQ(a.service.imagePath, b.service.imagePath);
    EXPECT_EQ(a.service.dependencies, b.service.dependencies);
    EXPECT_EQ(a.service.account, b.service.account);
    EXPECT_EQ(a.service.type, b.service.type);
    EXPECT_EQ(a.service.start, b.service.start);
    EXPECT_EQ(a.service.errorControl, b.service.errorControl);
    EXPECT_EQ(a.task.path, b.task.path);
    EXPECT_EQ(a.task.definition, b.task.definition);
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(QuarantineFormat, IndexRoundTripsEveryKind) {
    Item hosts = FileItem(3, 60, L"C:\\windows\\system32\\drivers\\etc\\hosts");
    hosts.kind = ItemKind::Hosts;
    const std::vector<Item> items = {FileItem(1, 50, L"D:\\v\\copy.exe"), ValueItem(2), hosts, ServiceItem(4),
                                     TaskItem(5)};
    const std::vector<uint8_t> bytes = IndexBytes(6, items);
    const IndexContent back = ParseIndex(bytes.data(), bytes.size());
    ASSERT_EQ(back.refusal, Refusal::None);
    EXPECT_EQ(back.nextId, 6u);
    ASSERT_EQ(back.items.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) ExpectSame(items[i], back.items[i]);
}

TEST(QuarantineFormat, JournalMergesOverIndexNewestKillFirst) {
    const std::vector<uint8_t> index = IndexBytes(3, {FileItem(1, 10, L"D:\\a"), FileItem(2, 10, L"D:\\b")});
    // Item 2 again (a compaction cut short before the journal went), a newer
    // kill, and item 1 forgotten (its file could not be deleted after all).
    std::vector<uint8_t> journal = JournalHeader();
    journal = Concat(journal, JournalItemFrame(FileItem(2, 10, L"D:\\b")));
    journal = Concat(journal, JournalItemFrame(FileItem(3, 20, L"D:\\c")));
    journal = Concat(journal, JournalItemFrame(FileItem(4, 20, L"D:\\d")));
    journal = Concat(journal, JournalForgetFrame(1));
    const IndexContent i = ParseIndex(index.data(), index.size());
    const JournalContent j = ParseJournal(journal.data(), journal.size());
    ASSERT_EQ(j.refusal, Refusal::None);
    uint32_t nextId = 0;
    const std::vector<Item> merged = MergeItems(i, j, nextId);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].file.path, L"D:\\c");
    EXPECT_EQ(merged[1].file.path, L"D:\\d");
    EXPECT_EQ(merged[2].file.path, L"D:\\b");
    EXPECT_EQ(nextId, 5u);
}

TEST(QuarantineFormat, JournalCutShortKeepsWhatCameBefore) {
    const std::vector<uint8_t> whole =
        Concat(Concat(JournalHeader(), JournalItemFrame(FileItem(1, 1, L"D:\\a"))),
               JournalItemFrame(FileItem(2, 1, L"D:\\b")));
    const size_t first = JournalHeader().size() + JournalItemFrame(FileItem(1, 1, L"D:\\a")).size();
    for (size_t cut = first + 1; cut < whole.size(); ++cut) {
        const JournalContent j = ParseJournal(whole.data(), cut);
        ASSERT_EQ(j.refusal, Refusal::None) << cut;
        EXPECT_TRUE(j.tornTail);
        ASSERT_EQ(j.items.size(), 1u);
    }
}

// Each case damages a good index; every one must be refused, never read.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    Refusal expected;
};

TEST(QuarantineFormat, DamagedOrForeignIndexIsRefused) {
    const std::vector<uint8_t> good = IndexBytes(3, {FileItem(1, 1, L"D:\\a"), ValueItem(2)});
    constexpr size_t kCount = 16, kFirstFrame = 20;
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    const Damage cases[] = {
        {"empty", [](auto& b) { b.clear(); }, Refusal::Truncated},
        {"half the magic", [](auto& b) { b.resize(4); }, Refusal::Truncated},
        {"a program",
         [](auto& b) {
             b.assign({'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0});
         },
         Refusal::Foreign},
        {"another version", [](auto& b) { b[8] = 2; }, Refusal::Foreign},
        {"ends in the header", [](auto& b) { b.resize(14); }, Refusal::Truncated},
        {"ends in a record", [](auto& b) { b.resize(b.size() - 3); }, Refusal::Truncated},
        {"count beyond the bytes", [&](auto& b) { put32(b, kCount, 0x7FFFFFFF); }, Refusal::Truncated},
        {"count one more", [&](auto& b) { put32(b, kCount, 3); }, Refusal::Truncated},
        {"count one less", [&](auto& b) { put32(b, kCount, 1); }, Refusal::Damaged},
        {"frame length huge", [&](auto& b) { put32(b, kFirstFrame, 0xFFFFFFF0); }, Refusal::Damaged},
        {"frame length zero", [&](auto& b) { put32(b, kFirstFrame, 0); }, Refusal::Damaged},
        {"a flipped byte", [](auto& b) { b[b.size() - 2] ^= 1; }, Refusal::Damaged},
        {"bytes after the last record", [](auto& b) { b.push_back(0); }, Refusal::Damaged},
        {"next id zero", [&](auto& b) { put32(b, 12, 0); }, Refusal::Damaged},
        {"ids at or past the next id", [&](auto& b) { put32(b, 12, 2); }, Refusal::Damaged},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        const IndexContent read = ParseIndex(bytes.data(), bytes.size());
        EXPECT_EQ(read.refusal, d.expected) << d.what;
        EXPECT_TRUE(read.items.empty()) << d.what;
        EXPECT_FALSE(RefusalText(read.refusal).empty()) << d.what;
    }
}

// A record whose check holds but whose inside lies: forged lengths within
// a frame, an unknown kind.
TEST(QuarantineFormat, ForgedRecordInsideAGoodFrameIsRefused) {
    struct Forgery {
        const char* what;
        Item (*make)(uint32_t);
        size_t at;
        uint8_t value;
    };
    const size_t keyLength = 1 + 4 + 8 + 1 + 1 + 4;
    const size_t definitionCount = 1 + 4 + 8 + 2 + 2 * TaskItem(1).task.path.size();
    const Forgery forgeries[] = {
        {"unknown kind", ValueItem, 0, 9},
        {"hive out of range", ValueItem, 13, 7},
        {"view out of range", ValueItem, 14, 48},
        {"key longer than the record", ValueItem, keyLength + 1, 0x7F},
        {"service name longer than the record", ServiceItem, 1 + 4 + 8 + 12 + 1, 0x7F},
        {"task definition longer than the record", TaskItem, definitionCount + 3, 0x01},
        {"task definition over its bound", TaskItem, definitionCount + 3, 0x7F},
    };
    for (const Forgery& f : forgeries) {
        const std::vector<uint8_t> frame = JournalItemFrame(f.make(1));
        std::vector<uint8_t> forged(frame.begin() + 8, frame.end());
        forged[f.at] = f.value;
        // Framed again so that the check holds.
        std::vector<uint8_t> journal = JournalHeader();
        const std::vector<uint8_t> refit = FrameBytes(forged);
        journal.insert(journal.end(), refit.begin(), refit.end());
        journal.insert(journal.end(), frame.begin(), frame.end());  // something after it: not a torn tail
        const JournalContent read = ParseJournal(journal.data(), journal.size());
        EXPECT_EQ(read.refusal, Refusal::Damaged) << f.what;
        EXPECT_TRUE(read.items.empty()) << f.what;
    }
}

TEST(QuarantineFormat, SealedContentIsNoProgramAndOpensBack) {
    std::vector<uint8_t> program = {'M', 'Z', 0x90, 0, 3, 0, 0, 0};
    program.resize(5000, 0x41);
    const std::vector<uint8_t> sealed = SealContent(program, "PxQrNtVbLmZsKdWa");
    EXPECT_NE(std::memcmp(sealed.data(), "MZ", 2), 0);
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), program.begin() + 8, program.begin() + 40),
              sealed.end());
    std::vector<uint8_t> back;
    ASSERT_TRUE(OpenContent(sealed, "PxQrNtVbLmZsKdWa", back));
    EXPECT_EQ(back, program);
    std::vector<uint8_t> cut(sealed.begin(), sealed.end() - 1);
    EXPECT_FALSE(OpenContent(cut, "PxQrNtVbLmZsKdWa", back));
    EXPECT_FALSE(OpenContent(program, "PxQrNtVbLmZsKdWa", back));
}

}  // namespace
}  // namespace purgex::quarantine
