// The quarantine's files as bytes: pinned to fixed bytes under a fixed key,
// read back whole, every good journal frame kept before a damaged tail,
// and every forged, cut, foreign or unsigned file refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "cleaner/quarantine/quarantine_format.h"
#include "test_signer.h"

namespace purgex::quarantine {
namespace {

using testing::TestSigner;

const TestSigner kKey;           // the store's key
const TestSigner kOtherKey(99);  // a planter's
constexpr char kSealKey[] = "PxQrNtVbLmZsKdWa";
constexpr uint64_t kKill = 0x01D9000000000001ull;

// The times 1, 2 and 3 differ so that two swapped fields change the pinned bytes. The size 4321
// appears there as e1 10, and the 32 hex digits of the fingerprint as 16 bytes.
Item FileItem(uint32_t id, uint64_t killTime, const std::wstring& path, ItemKind kind = ItemKind::File) {
    Item item;
    item.id = id;
    item.kind = kind;
    item.killTime = killTime;
    item.file = {path, 0x27, 1, 2, 3, 4321, "0123456789ABCDEF0123456789ABCDEF"};
    return item;
}

Item ValueItem(uint32_t id) {
    Item item;
    item.id = id;
    item.kind = ItemKind::RegistryValue;
    item.killTime = kKill;
    // View 64 is stored in one byte as 40. The data carries a four-byte count, while key and name
    // carry two-byte counts of their UTF-16 units.
    item.value = ValueFacts{3, 64, 1, L"Run", L"x", {'C', 0, 0, 0}};
    return item;
}

Item ServiceItem(uint32_t id) {
    Item item;
    item.id = id;
    item.kind = ItemKind::Service;
    item.killTime = kKill;
    // Dependencies are a list in which each name is closed by its own NUL. The length 4 has to be
    // given, since a wstring made from the bare literal would end at the first NUL. The empty
    // group covers a text of no length.
    item.service = ServiceFacts{
        L"svc", L"S", L"\"C:\\v.exe\" -k", L"", std::wstring(L"A\0B\0", 4), L"LocalSystem", L"d", 0x10, 2, 1};
    return item;
}

// The second parameter, even with its default, keeps this function from fitting a pointer that
// takes only an id, so the table of bounds below wraps it in a lambda.
Item TaskItem(uint32_t id, std::wstring definition = L"<Task/>") {
    Item item;
    item.id = id;
    item.kind = ItemKind::Task;
    item.killTime = kKill;
    item.task = TaskFacts{L"\\T", std::move(definition)};
    return item;
}

// Sets only the path and attributes. A folder's record holds no times, size or fingerprint: 1 + 4
// + 8 + 4 + 2 + 18 = 37 bytes, the 25 at its start in the pinned index.
Item FolderItem(uint32_t id) {
    Item item;
    item.id = id;
    item.kind = ItemKind::Folder;
    item.killTime = kKill;
    item.file.path = L"D:\\Photos";
    item.file.attributes = 0x12;
    return item;
}

// One item of each kind, with ids 1 to 7 in order, so the lowest next id an index of them can have
// is 8. The pinned index depends on this order and on every value in the builders above.
std::vector<Item> EveryKind() {
    return {FileItem(1, kKill, L"D:\\v\\a.exe"),
            ValueItem(2),
            FileItem(3, kKill, L"C:\\etc\\hosts", ItemKind::Hosts),
            FileItem(4, kKill, L"D:\\autorun.inf", ItemKind::Autorun),
            ServiceItem(5),
            TaskItem(6),
            FolderItem(7)};
}

// Compares the items field by field, so a mismatch names the field that was lost on the way
// through the bytes.
void ExpectSame(const Item& a, const Item& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.killTime, b.killTime);
    EXPECT_EQ(a.file.path, b.file.path);
    EXPECT_EQ(a.file.attributes, b.file.attributes);
    // Folder records do not store these fields, so only kinds that hold a file are compared on
    // them.
    if (HoldsFile(a.kind)) {
        EXPECT_EQ(a.file.creationTime, b.file.creationTime);
        EXPECT_EQ(a.file.accessTime, b.file.accessTime);
        EXPECT_EQ(a.file.writeTime, b.file.writeTime);
        EXPECT_EQ(a.file.size, b.file.size);
        EXPECT_EQ(a.file.fingerprint, b.file.fingerprint);
    }
    // The value, service and task parts are compared for every kind, so they must be readable on
    // items that never set them. A reader that filled in a part foreign to the kind would show up
    // here.
    EXPECT_EQ(a.value->hive, b.value->hive);
    EXPECT_EQ(a.value->view, b.value->view);
    EXPECT_EQ(a.value->type, b.value->type);
    EXPECT_EQ(a.value->key, b.value->key);
    EXPECT_EQ(a.value->name, b.value->name);
    EXPECT_EQ(a.value->data, b.value->data);
    EXPECT_EQ(a.service->name, b.service->name);
    EXPECT_EQ(a.service->displayName, b.service->displayName);
    EXPECT_EQ(a.service->imagePath, b.service->imagePath);
    EXPECT_EQ(a.service->group, b.service->group);
    EXPECT_EQ(a.service->dependencies, b.service->dependencies);
    EXPECT_EQ(a.service->account, b.service->account);
    EXPECT_EQ(a.service->description, b.service->description);
    EXPECT_EQ(a.service->type, b.service->type);
    EXPECT_EQ(a.service->start, b.service->start);
    EXPECT_EQ(a.service->errorControl, b.service->errorControl);
    EXPECT_EQ(a.task->path, b.task->path);
    EXPECT_EQ(a.task->definition, b.task->definition);
}

// High half of each byte first, so the text follows the bytes as they lie in the file: 0x57
// becomes "57".
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Takes the first vector by value and extends that copy, so a frame or header passed in can be
// used again by the caller.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Opened as binary so that no line-end translation changes the bytes. A file that cannot be opened
// gives an empty vector, and each caller asserts something that an empty one fails.
std::vector<uint8_t> Fixture(const char* name) {
    std::ifstream in(std::string(PURGEX_QUARANTINE_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A journal frame whose payload was changed and which was signed again
// under the store's key, as only a holder of the key could.
std::vector<uint8_t> Resigned(const std::vector<uint8_t>& frame, size_t at, uint8_t value) {
    // Drops the four length bytes in front and the MAC behind, so `at` counts from the start of
    // the record: 0 is the kind, 1 to 4 the id, 5 to 12 the kill time.
    std::vector<uint8_t> payload(frame.begin() + 4, frame.end() - kMacBytes);
    payload[at] = value;
    // Writes only the low two bytes of the length and leaves the upper two at 0, so the record
    // must be shorter than 65,536 bytes.
    std::vector<uint8_t> out = {static_cast<uint8_t>(payload.size()),
                                static_cast<uint8_t>(payload.size() >> 8), 0, 0};
    out.insert(out.end(), payload.begin(), payload.end());
    const std::vector<uint8_t> header = JournalHeader();
    // The MAC covers the journal's header, then the length and the record. Leaving the header out
    // would give a MAC that the reader refuses for every frame.
    const Bytes parts[] = {{header.data(), header.size()}, {out.data(), out.size()}};
    uint8_t mac[kMacBytes];
    EXPECT_TRUE(kKey.Sign(parts, 2, mac));
    out.insert(out.end(), mac, mac + kMacBytes);
    return out;
}

// Any change to a field's order or size, to a constant, to the MAC or to
// the seal changes these bytes, and would leave every store on the
// machines unreadable.
TEST(QuarantineFormat, FilesArePinnedToTheirBytes) {
    // Each record follows its four-byte length. For the File record that is 0x57 = 87: kind 1, id
    // 4, kill time 8, attributes 4, three times 24, size 8, fingerprint 16, path count 2 and ten
    // UTF-16 units 20.
    const char kIndex[] =
        // magic, version 2, next id 8, 7 records
        "505851494e444558020000000800000007000000"
        // File
        "570000000101000000010000000000d9012700000001000000000000000200000000000000030000"
        "0000000000e1100000000000000123456789abcdef0123456789abcdef0a0044003a005c0076005c"
        "0061002e00650078006500"
        // RegistryValue
        "270000000202000000010000000000d9010340010000000300520075006e00010078000400000043"
        "000000"
        // Hosts
        "5b0000000303000000010000000000d9012700000001000000000000000200000000000000030000"
        "0000000000e1100000000000000123456789abcdef0123456789abcdef0c0043003a005c00650074"
        "0063005c0068006f00730074007300"
        // Autorun
        "5f0000000404000000010000000000d9012700000001000000000000000200000000000000030000"
        "0000000000e1100000000000000123456789abcdef0123456789abcdef0e0044003a005c00610075"
        "0074006f00720075006e002e0069006e006600"
        // Service
        "690000000505000000010000000000d9011000000002000000010000000300730076006300010053"
        "000d00220043003a005c0076002e00650078006500220020002d006b000000040041000000420000"
        "000b004c006f00630061006c00530079007300740065006d0001006400"
        // Task
        "250000000606000000010000000000d90102005c005400070000003c005400610073006b002f003e"
        "00"
        // Folder
        "250000000707000000010000000000d90112000000090044003a005c00500068006f0074006f0073"
        "00"
        // HMAC-SHA256 of all before it
        "593e4ea75ef1708b4907c14807fac567103dade73e2788c1585facb7e4a2c7ad";
    // The same length and record as the first in the index. Only the MAC is new, since each
    // journal frame is signed by itself while the index has one MAC for the whole file.
    const char kItemFrame[] =
        // length, the File record, HMAC of the journal's header, length and record
        "570000000101000000010000000000d9012700000001000000000000000200000000000000030000"
        "0000000000e1100000000000000123456789abcdef0123456789abcdef0a0044003a005c0076005c"
        "0061002e00650078006500"
        "f26eb411233de59ffad1a9209b35d3f483a9c8a934d51c66c2cf982a5bc8d8fa";
    // The length 5 is one byte for the tag and four for the id; the 32-byte MAC is not counted.
    const char kForgetFrame[] =
        // length, tag 0x10, id 1, HMAC
        "050000001001000000842867606c3ae4af24d62cab51eaf0af998a7792cb0902d8d04d1027fe52fd"
        "62";
    const char kSeal[] =
        // magic, length 6, the bytes through the key stream
        "505851434f4e543106000000000000006f8d59376cc9";
    const std::vector<uint8_t> index = IndexBytes(8, EveryKind(), kKey);
    const std::vector<uint8_t> item = JournalItemFrame(FileItem(1, kKill, L"D:\\v\\a.exe"), kKey);
    const std::vector<uint8_t> forget = JournalForgetFrame(1, kKey);
    const std::vector<uint8_t> seal = SealContent({'M', 'Z', 0x90, 0, 'h', 'i'}, kSealKey);
    EXPECT_EQ(Hex(index), kIndex);
    EXPECT_EQ(Hex(item), kItemFrame);
    EXPECT_EQ(Hex(forget), kForgetFrame);
    EXPECT_EQ(Hex(seal), kSeal);

    // The pinned bytes alone would only hold the writer in place. Reading them back shows that the
    // reader agrees with it field by field.
    const IndexContent back = ParseIndex(index.data(), index.size(), kKey);
    ASSERT_EQ(back.refusal, Refusal::None);
    EXPECT_EQ(back.nextId, 8u);
    const std::vector<Item> every = EveryKind();
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the length
    // of one.
    ASSERT_EQ(back.items.size(), every.size());
    for (size_t i = 0; i < every.size(); ++i) ExpectSame(every[i], back.items[i]);
}

TEST(QuarantineFormat, IndexUnderAnotherKeyOrUnsignedIsRefused) {
    // The form is right and only the key differs, so the answer is Damaged: a wrong key cannot be
    // told from altered bytes.
    const std::vector<uint8_t> index = IndexBytes(8, EveryKind(), kOtherKey);
    EXPECT_EQ(ParseIndex(index.data(), index.size(), kKey).refusal, Refusal::Damaged);
    const std::vector<uint8_t> old = Fixture("old_index.pqx");
    // A missing fixture would otherwise reach the reader as an empty file and blur what is tested.
    ASSERT_FALSE(old.empty());
    const IndexContent refused = ParseIndex(old.data(), old.size(), kKey);
    EXPECT_EQ(refused.refusal, Refusal::Unsigned);
    EXPECT_TRUE(refused.items.empty());
}

// A journal as a crash or a power cut leaves it: every frame that holds up
// to the first that does not is kept, and the rest is the damaged tail.
TEST(QuarantineFormat, JournalKeepsEveryGoodFrameBeforeADamagedTail) {
    const std::vector<uint8_t> a = JournalItemFrame(FileItem(1, kKill, L"D:\\a"), kKey);
    const std::vector<uint8_t> b = JournalItemFrame(FileItem(2, kKill, L"D:\\b"), kKey);
    const std::vector<uint8_t> c = JournalItemFrame(FileItem(3, kKill, L"D:\\c"), kKey);
    const std::vector<uint8_t> good = Concat(Concat(Concat(JournalHeader(), a), b), c);
    std::vector<uint8_t> torn = c;
    torn.resize(c.size() / 2);
    std::vector<uint8_t> flipped = b;
    // Byte 10 lies in the kill time: 4 for the length, 1 for the kind and 4 for the id put that
    // field at 9. Any value is possible there, so only the MAC can give the change away.
    flipped[10] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> after;  // what follows the three good frames
        size_t itemsRead;
    };
    // Two of the cases have an intact frame under the right key after a bad one, and it must not
    // be read: reading ends at the first frame that fails and does not search for the next good
    // one.
    const Case cases[] = {
        {"nothing after them", {}, 3},
        {"512 zero bytes, a file extended but never written", std::vector<uint8_t>(512, 0), 3},
        {"a torn frame, then an intact one",
         Concat(torn, JournalItemFrame(FileItem(4, kKill, L"D:\\d"), kKey)), 3},
        {"a frame with a flipped byte", Concat(flipped, c), 3},
        {"a frame under another key", JournalItemFrame(FileItem(4, kKill, L"D:\\d"), kOtherKey), 3},
        {"a length of zero", std::vector<uint8_t>(4, 0), 3},
        {"three bytes", {1, 2, 3}, 3},
    };
    for (const Case& t : cases) {
        const std::vector<uint8_t> bytes = Concat(good, t.after);
        const JournalContent read = ParseJournal(bytes.data(), bytes.size(), kKey);
        EXPECT_EQ(read.refusal, Refusal::None) << t.what;
        EXPECT_EQ(read.items.size(), t.itemsRead) << t.what;
        // Counts the header and the good frames, which makes it the length to cut the file to
        // before anything is appended.
        EXPECT_EQ(read.goodBytes, good.size()) << t.what;
        EXPECT_EQ(read.tail(), !t.after.empty()) << t.what;
        // Cut back to its good frames, the journal takes appends that are
        // read as any other.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(read.goodBytes));
        cut = Concat(cut, JournalItemFrame(FileItem(5, kKill, L"D:\\e"), kKey));
        const JournalContent again = ParseJournal(cut.data(), cut.size(), kKey);
        EXPECT_FALSE(again.tail()) << t.what;
        EXPECT_EQ(again.items.size(), t.itemsRead + 1) << t.what;
    }
    // A damaged first frame: nothing is read, the header stays good.
    const std::vector<uint8_t> first = Concat(Concat(JournalHeader(), flipped), c);
    const JournalContent none = ParseJournal(first.data(), first.size(), kKey);
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.goodBytes, JournalHeader().size());
}

// What a planter would write with the old CRC or under a key of its own:
// a service run as LocalSystem, an HKLM value, a hosts item over another
// file, and forget records that wipe the honest items. None is read.
TEST(QuarantineFormat, ForgedJournalIsRefusedAfterTheMac) {
    Item service = ServiceItem(10);
    service.service->imagePath = L"C:\\Users\\Public\\evil.exe";
    Item value = ValueItem(11);
    value.value->key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    Item hosts = FileItem(12, kKill, L"C:\\Windows\\System32\\sethc.exe", ItemKind::Hosts);
    const std::vector<uint8_t> honest = JournalItemFrame(FileItem(1, kKill, L"D:\\a"), kKey);
    // The honest frame comes first, so it shows that reading works up to the first forged frame.
    std::vector<uint8_t> forged = Concat(JournalHeader(), honest);
    for (const std::vector<uint8_t>& frame :
         {JournalItemFrame(service, kOtherKey), JournalItemFrame(value, kOtherKey),
          JournalItemFrame(hosts, kOtherKey), JournalForgetFrame(1, kOtherKey)})
        forged = Concat(forged, frame);
    const JournalContent read = ParseJournal(forged.data(), forged.size(), kKey);
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].file.path, L"D:\\a");
    // Had the forged forget record been taken, item 1 would be missing from the merge below.
    EXPECT_TRUE(read.forgotten.empty());
    EXPECT_TRUE(read.tail());
    uint32_t nextId = 0;
    // An empty index leaves the journal alone to decide. The highest id read is 1, so the next is
    // 2; the forged ids 10 to 12 must not push it up.
    const std::vector<Item> merged = MergeItems(IndexContent{}, read, nextId);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(nextId, 2u);
}

// Each case damages a good index; every one must be refused, never read.
TEST(QuarantineFormat, DamagedOrForeignIndexIsRefused) {
    const std::vector<uint8_t> good = IndexBytes(3, {FileItem(1, 1, L"D:\\a"), ValueItem(2)}, kKey);
    // Copies the number as it lies in memory, which matches the file's low byte first on Windows.
    // memcpy also works at offsets that are not aligned for a uint32_t.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        Refusal expected;
    };
    // Offsets follow the header: magic at 0, version at 8, next id at 12, count at 16, first
    // record at 20. The version cases leave the MAC wrong and still expect Foreign and Unsigned,
    // so the version is judged before the MAC. Forty bytes leave 20 after the header, too few for
    // a MAC of 32, hence Truncated; losing 3 bytes still leaves room for one, which then fails as
    // Damaged.
    const Damage cases[] = {
        {"empty", [](auto& b) { b.clear(); }, Refusal::Truncated},
        {"half the magic", [](auto& b) { b.resize(4); }, Refusal::Truncated},
        {"a program",
         [](auto& b) {
             b.assign({'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0});
         },
         Refusal::Foreign},
        {"another version", [](auto& b) { b[8] = 3; }, Refusal::Foreign},
        {"the unsigned version", [](auto& b) { b[8] = 1; }, Refusal::Unsigned},
        {"ends in the header", [](auto& b) { b.resize(14); }, Refusal::Truncated},
        {"ends before its MAC", [](auto& b) { b.resize(40); }, Refusal::Truncated},
        {"ends in a record", [](auto& b) { b.resize(b.size() - 3); }, Refusal::Damaged},
        {"count changed", [&](auto& b) { put32(b, 16, 3); }, Refusal::Damaged},
        {"next id changed", [&](auto& b) { put32(b, 12, 9); }, Refusal::Damaged},
        {"a flipped byte", [](auto& b) { b[30] ^= 1; }, Refusal::Damaged},
        {"a flipped MAC", [](auto& b) { b.back() ^= 1; }, Refusal::Damaged},
        {"bytes after the MAC", [](auto& b) { b.push_back(0); }, Refusal::Damaged},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        const IndexContent read = ParseIndex(bytes.data(), bytes.size(), kKey);
        EXPECT_EQ(read.refusal, d.expected) << d.what;
        // A refused index must hand out no items at all, not even the records before the damage.
        EXPECT_TRUE(read.items.empty()) << d.what;
        EXPECT_FALSE(RefusalText(read.refusal).empty()) << d.what;
    }
    // Signed, but not as the writer writes: refused though the MAC holds.
    std::vector<uint8_t> ids = IndexBytes(3, {FileItem(1, 1, L"D:\\a"), FileItem(2, 1, L"D:\\b")}, kKey);
    // The control for the two lines below: distinct ids under the next id are written and read.
    EXPECT_EQ(ParseIndex(ids.data(), ids.size(), kKey).refusal, Refusal::None);
    EXPECT_TRUE(IndexBytes(2, {FileItem(2, 1, L"D:\\b")}, kKey).empty());  // an id at the next one
    // An id given twice makes the writer return no bytes at all, so no index is ever written with
    // an ambiguous id.
    EXPECT_TRUE(IndexBytes(3, {FileItem(1, 1, L"D:\\a"), FileItem(1, 1, L"D:\\b")}, kKey).empty());
}

// Records that could not be read back as they are: the writer refuses
// them, and a reader refuses them even signed under the store's key.
TEST(QuarantineFormat, RecordsOutsideTheirBoundsAreRefused) {
    // Each case starts from a valid item and changes one thing. `make` is a plain function
    // pointer, so it takes a builder with one parameter or a lambda that captures nothing.
    struct Case {
        const char* what;
        std::function<void(Item&)> change;
        Item (*make)(uint32_t);
    };
    // Most bounds are passed by exactly one, such as kMaxValueData + 1, to hold the limit itself
    // in place. The strings with a NUL inside are given their length, or the literal would end
    // there.
    const Case cases[] = {
        {"id 0", [](Item& i) { i.id = 0; }, ValueItem},
        {"id past the last", [](Item& i) { i.id = 0xFFFFFFFFu; }, ValueItem},
        {"hive out of range", [](Item& i) { i.value->hive = 7; }, ValueItem},
        {"view out of range", [](Item& i) { i.value->view = 48; }, ValueItem},
        {"a NUL inside a key", [](Item& i) { i.value->key = std::wstring(L"Ru\0n", 4); }, ValueItem},
        {"value data over its bound", [](Item& i) { i.value->data.resize(kMaxValueData + 1); }, ValueItem},
        {"dependencies without their closing NUL",
         [](Item& i) { i.service->dependencies = std::wstring(L"A\0B", 3); }, ServiceItem},
        {"an empty dependency", [](Item& i) { i.service->dependencies = std::wstring(L"A\0\0", 3); },
         ServiceItem},
        {"a NUL inside a program", [](Item& i) { i.service->imagePath += L'\0'; }, ServiceItem},
        {"no service name", [](Item& i) { i.service->name.clear(); }, ServiceItem},
        {"a path over its bound", [](Item& i) { i.task->path.assign(kMaxPathUnits + 1, L'x'); },
         [](uint32_t id) { return TaskItem(id); }},
        {"a definition over its bound",
         [](Item& i) { i.task->definition.assign(kMaxDefinitionUnits + 1, L'x'); },
         [](uint32_t id) { return TaskItem(id); }},
        {"no fingerprint", [](Item& i) { i.file.fingerprint = "not hex"; },
         [](uint32_t id) { return FileItem(id, 1, L"D:\\a"); }},
        {"no folder path", [](Item& i) { i.file.path.clear(); }, FolderItem},
    };
    for (const Case& c : cases) {
        Item item = c.make(1);
        // Proves the item was good before the change, so the refusals that follow come from the
        // change and not from the builder.
        ASSERT_TRUE(Recordable(item)) << c.what;
        c.change(item);
        EXPECT_FALSE(Recordable(item)) << c.what;
        // Both writers answer a bad item with an empty vector. A caller has to check for that,
        // because appending it to a file would do nothing and report nothing.
        EXPECT_TRUE(JournalItemFrame(item, kKey).empty()) << c.what;
        EXPECT_TRUE(IndexBytes(2, {item}, kKey).empty()) << c.what;
    }
    // The reader's side, through frames changed and signed again.
    const std::vector<uint8_t> value = JournalItemFrame(ValueItem(1), kKey);
    const std::vector<uint8_t> service = JournalItemFrame(ServiceItem(1), kKey);
    // Kind, id, kill time, hive, view and type: 19 bytes, after which comes the key's two-byte
    // count. Its first unit therefore starts at 21.
    const size_t keyStart = 1 + 4 + 8 + 1 + 1 + 4;
    // Type, start, error control, then each text as a count and its units.
    const size_t dependencies = 1 + 4 + 8 + 12 + (2 + 6) + (2 + 2) + (2 + 26) + 2;
    struct Forgery {
        const char* what;
        // A reference, so the two frames above must outlive the table.
        const std::vector<uint8_t>& frame;
        size_t at;
        uint8_t value;
    };
    // Offsets count from the record, as Resigned takes them. 0x7F claims 127 units for the key in
    // a record of 39 bytes. The last forgery skips the count and three units to reach the fourth,
    // the NUL that closes B, at 67 + 2 + 6 = 75.
    const Forgery forgeries[] = {
        {"unknown kind", value, 0, 9},
        {"id 0", value, 1, 0},
        {"hive out of range", value, 13, 7},
        {"view out of range", value, 14, 48},
        {"key longer than the record", value, keyStart, 0x7F},
        {"a NUL inside the key", value, keyStart + 2, 0},
        {"dependencies without their closing NUL", service, dependencies + 2 + 3 * 2, 'x'},
    };
    for (const Forgery& f : forgeries) {
        // The MAC is right for the changed record, so only the reader's own checks of the fields
        // can refuse it.
        const std::vector<uint8_t> journal = Concat(JournalHeader(), Resigned(f.frame, f.at, f.value));
        const JournalContent read = ParseJournal(journal.data(), journal.size(), kKey);
        EXPECT_TRUE(read.items.empty()) << f.what;
        // A frame with a good MAC and a bad record ends the reading just as a torn one does.
        EXPECT_TRUE(read.tail()) << f.what;
    }
    // The control for the forgeries: kind 5 is written over the same 5 and signed again. If
    // Resigned made bad MACs, every forgery above would be refused for that reason alone, and this
    // line would fail.
    const std::vector<uint8_t> unchanged = Concat(JournalHeader(), Resigned(service, 0, 5));
    EXPECT_EQ(ParseJournal(unchanged.data(), unchanged.size(), kKey).items.size(), 1u);
}

// The last id is given once; nothing after it wraps to 0.
TEST(QuarantineFormat, IdsAtTheLimit) {
    // The index stands one id short of the end: its item has kLastId - 1 and the next to give is
    // kLastId, which the journal then uses up.
    const std::vector<uint8_t> index = IndexBytes(kLastId, {FileItem(kLastId - 1, 1, L"D:\\a")}, kKey);
    std::vector<uint8_t> journal =
        Concat(JournalHeader(), JournalItemFrame(FileItem(kLastId, 1, L"D:\\b"), kKey));
    const IndexContent i = ParseIndex(index.data(), index.size(), kKey);
    const JournalContent j = ParseJournal(journal.data(), journal.size(), kKey);
    ASSERT_EQ(i.refusal, Refusal::None);
    uint32_t nextId = 0;
    EXPECT_EQ(MergeItems(i, j, nextId).size(), 2u);
    // One past kLastId, a value that no item may carry. It marks the ids as used up, where a next
    // id of 0 would start them over.
    EXPECT_EQ(nextId, 0xFFFFFFFFu);
    // A store with no ids left must still be written and read, or its items would be lost with it.
    const std::vector<uint8_t> full = IndexBytes(nextId, {FileItem(kLastId, 1, L"D:\\b")}, kKey);
    EXPECT_EQ(ParseIndex(full.data(), full.size(), kKey).nextId, 0xFFFFFFFFu);
    EXPECT_TRUE(JournalItemFrame(FileItem(0xFFFFFFFFu, 1, L"D:\\c"), kKey).empty());
    EXPECT_TRUE(JournalForgetFrame(0xFFFFFFFFu, kKey).empty());
}

TEST(QuarantineFormat, JournalMergesOverIndexNewestKillFirst) {
    // The index was written after item 2 was removed (put back): a journal
    // that a compaction did not get to delete still holds it.
    const std::vector<uint8_t> index =
        IndexBytes(4, {FileItem(1, 10, L"D:\\a"), FileItem(3, 10, L"D:\\c")}, kKey);
    std::vector<uint8_t> journal = JournalHeader();
    for (const Item& item : {FileItem(2, 10, L"D:\\b"), FileItem(3, 10, L"D:\\c"), FileItem(4, 20, L"D:\\d"),
                             FileItem(5, 20, L"D:\\e")})
        journal = Concat(journal, JournalItemFrame(item, kKey));
    // Forgets an item that only the index holds, so a forget record must reach beyond the
    // journal's own items.
    journal = Concat(journal, JournalForgetFrame(1, kKey));
    const IndexContent i = ParseIndex(index.data(), index.size(), kKey);
    const JournalContent j = ParseJournal(journal.data(), journal.size(), kKey);
    ASSERT_FALSE(j.tail());
    uint32_t nextId = 0;
    const std::vector<Item> merged = MergeItems(i, j, nextId);
    std::vector<std::wstring> paths;
    for (const Item& item : merged) paths.push_back(item.file.path);
    // Item 1 is forgotten, item 2 stays removed, and item 3, found in both files, appears once.
    // Items 4 and 5 of the kill at 20 come before item 3 of the kill at 10, and within one kill
    // the lower id comes first.
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"D:\\d", L"D:\\e", L"D:\\c"}));
    // The highest id seen is 5, in the journal, so the next is 6 although the index says 4.
    EXPECT_EQ(nextId, 6u);
}

// A store of the earlier form, as its writer left it: read only by the
// unsigned readers, with the same rules for records and tails.
TEST(QuarantineFormat, TheUnsignedFormIsReadOnlyToTakeAStoreOver) {
    const std::vector<uint8_t> index = Fixture("old_index.pqx");
    const std::vector<uint8_t> journal = Fixture("old_journal.pqj");
    // Also stops the test if a fixture could not be read, since no bytes are no store of either
    // form.
    ASSERT_TRUE(IsUnsignedForm(index.data(), index.size()));
    ASSERT_TRUE(IsUnsignedForm(journal.data(), journal.size()));
    const IndexContent i = ParseUnsignedIndex(index.data(), index.size());
    ASSERT_EQ(i.refusal, Refusal::None);
    EXPECT_EQ(i.items.size(), 4u);
    JournalContent j = ParseUnsignedJournal(journal.data(), journal.size());
    EXPECT_FALSE(j.tail());
    const size_t items = j.items.size();
    EXPECT_GT(items, 0u);
    // The signed reader names the form and refuses it, so an unsigned journal is taken in only by
    // a caller that asks for the unsigned reader.
    EXPECT_EQ(ParseJournal(journal.data(), journal.size(), kKey).refusal, Refusal::Unsigned);
    const std::vector<uint8_t> zeroed = Concat(journal, std::vector<uint8_t>(512, 0));
    j = ParseUnsignedJournal(zeroed.data(), zeroed.size());
    EXPECT_EQ(j.items.size(), items);
    // The zeros are a tail here too: the good part ends where the fixture did.
    EXPECT_EQ(j.goodBytes, journal.size());
    // Signed again, every item reads back.
    uint32_t nextId = 0;
    const std::vector<Item> merged =
        MergeItems(i, ParseUnsignedJournal(journal.data(), journal.size()), nextId);
    // The merge supplies a next id above every item, as IndexBytes requires; a smaller one would
    // give no bytes at all.
    const std::vector<uint8_t> signedIndex = IndexBytes(nextId, merged, kKey);
    EXPECT_EQ(ParseIndex(signedIndex.data(), signedIndex.size(), kKey).items.size(), merged.size());
    EXPECT_FALSE(IsUnsignedForm(signedIndex.data(), signedIndex.size()));
}

TEST(QuarantineFormat, SealedContentIsNoProgramAndOpensBack) {
    std::vector<uint8_t> program = {'M', 'Z', 0x90, 0, 3, 0, 0, 0};
    // Fills the rest with one repeated byte, the content in which a weak or missing key stream
    // would be easiest to see.
    program.resize(5000, 0x41);
    const std::vector<uint8_t> sealed = SealContent(program, kSealKey);
    EXPECT_NE(std::memcmp(sealed.data(), "MZ", 2), 0);
    // Looks for 32 bytes out of that run anywhere in the sealed form; none may come through
    // unchanged.
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), program.begin() + 8, program.begin() + 40),
              sealed.end());
    std::vector<uint8_t> back;
    ASSERT_TRUE(OpenContent(sealed, kSealKey, back));
    EXPECT_EQ(back, program);
    // One byte short: the length stored in front still says 5000, so the content no longer fits
    // it.
    std::vector<uint8_t> cut(sealed.begin(), sealed.end() - 1);
    EXPECT_FALSE(OpenContent(cut, kSealKey, back));
    // Plain content without the seal's magic is refused and not passed through as if it had been
    // opened.
    EXPECT_FALSE(OpenContent(program, kSealKey, back));
}

}  // namespace
}  // namespace purgex::quarantine
