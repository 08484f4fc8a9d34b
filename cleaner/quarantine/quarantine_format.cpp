/*
 * Turns quarantine items into the bytes of the index and the journal and back, and does the same
 * for the key file and for sealed content, all in memory. Writer and Reader carry numbers low byte
 * first, and Recordable guards both directions: an item it rejects is neither written nor
 * accepted. The index has one MAC over the whole of it, while the journal has one per frame, so it
 * can grow by appending and still be read up to its last good frame. MergeItems then joins what
 * the two parsers return into one list, newest kill first.
 */
#include "cleaner/quarantine/quarantine_format.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace purgex::quarantine {

namespace {

// Each magic is 8 bytes without a NUL, as ReadHeader's parameter type demands; IsUnsignedForm and
// ParseKeyFile also use 8 as a literal offset.
constexpr char kIndexMagic[8] = {'P', 'X', 'Q', 'I', 'N', 'D', 'E', 'X'};
constexpr char kJournalMagic[8] = {'P', 'X', 'Q', 'J', 'O', 'U', 'R', 'N'};
constexpr char kContentMagic[8] = {'P', 'X', 'Q', 'C', 'O', 'N', 'T', '1'};
constexpr char kKeyMagic[8] = {'P', 'X', 'Q', 'K', 'E', 'Y', '0', '1'};
constexpr uint32_t kUnsignedVersion = 1;  // a CRC per record
constexpr uint32_t kSignedVersion = 2;    // a MAC over the index, and per journal frame
// Takes the place of an item's kind as the first byte of a payload, so it must stay outside the
// range KnownKind accepts.
constexpr uint8_t kForgetTag = 0x10;
constexpr size_t kHeaderBytes = 12;  // magic, version

// The common reflected CRC-32: the text 123456789 gives 0xCBF43926. The table is built once, on
// the first call. Only the earlier unsigned form still needs it.
uint32_t Crc32(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends to a vector it refers to but does not own, so the vector must outlive it. U16(0x1234)
// appends 0x34, then 0x12.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    // UTF-16 code units after their count (16 bits; 32 for a long text).
    // Only Recordable items are written, so every text fits its count.
    void Text(const std::wstring& text) {
        U16(static_cast<uint16_t>(text.size()));
        Units(text);
    }
    void LongText(const std::wstring& text) {
        U32(static_cast<uint32_t>(text.size()));
        Units(text);
    }

private:
    void Units(const std::wstring& text) {
        // On a platform with a wider wchar_t the upper half is dropped here; FitsUnit, by way of
        // Recordable, has made sure that it is zero.
        for (wchar_t c : text) U16(static_cast<uint16_t>(c));
    }
    void Le(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

// Reads inside [data, data + size); every read says whether it fitted.
class Reader {
public:
    // Borrows the bytes, so they must outlive the reader and any pointer taken from here(). A
    // failed number, Skip or Bytes moves nothing, but a failed Text may already have passed its
    // count: after a false the caller has to give up the whole record.
    Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
    size_t left() const { return left_; }
    const uint8_t* here() const { return p_; }
    bool U8(uint8_t& v) { return Le(v); }
    bool U16(uint16_t& v) { return Le(v); }
    bool U32(uint32_t& v) { return Le(v); }
    bool U64(uint64_t& v) { return Le(v); }
    bool Skip(size_t n) {
        if (n > left_) return false;
        p_ += n;
        left_ -= n;
        return true;
    }
    bool Bytes(void* out, size_t n) {
        if (n > left_) return false;
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n) std::memcpy(out, p_, n);
        return Skip(n);
    }
    bool Text(std::wstring& text, size_t maxUnits) {
        uint16_t n = 0;
        return U16(n) && Units(text, n, maxUnits);
    }
    bool LongText(std::wstring& text, size_t maxUnits) {
        uint32_t n = 0;
        return U32(n) && Units(text, n, maxUnits);
    }

private:
    // Nothing is allocated for a count the bytes cannot hold.
    bool Units(std::wstring& text, size_t n, size_t maxUnits) {
        // Halving what is left, instead of doubling n, keeps a huge count from overflowing: with 5
        // bytes left, 2 units pass and 3 do not.
        if (n > maxUnits || n > left_ / 2) return false;
        text.resize(n);
        for (auto& c : text) {
            uint16_t unit = 0;
            // Cannot fail: the check above has shown that 2 * n bytes are there.
            U16(unit);
            c = static_cast<wchar_t>(unit);
        }
        return true;
    }
    template <typename T>
    bool Le(T& v) {
        // Tested before v is touched, so a number that does not fit leaves the caller's value as
        // it was.
        if (sizeof(T) > left_) return false;
        uint64_t x = 0;
        for (size_t i = 0; i < sizeof(T); ++i) x |= uint64_t{p_[i]} << (8 * i);
        v = static_cast<T>(x);
        return Skip(sizeof(T));
    }
    const uint8_t* p_;
    size_t left_;
};

// A service's texts in the order they are kept.
template <typename Facts, typename Text>
void EachServiceText(Facts& s, Text&& text) {
    // Writing, reading and checking all go through this one list, with Facts const or not as
    // needed. Its order is part of the file format: moving a name would make stored services come
    // back with their texts exchanged.
    for (auto* t :
         {&s.name, &s.displayName, &s.imagePath, &s.group, &s.dependencies, &s.account, &s.description})
        text(*t);
}
static_assert(kServiceTexts == 7, "the service texts kept, as EachServiceText lists them");

// A unit UTF-16 has: always where wchar_t is 16 bits wide.
bool FitsUnit(wchar_t c) {
    return (static_cast<uint32_t>(c) >> 16) == 0;
}

// Ends where its length says: no NUL inside, every unit UTF-16's.
bool PlainText(const std::wstring& text, size_t maxUnits) {
    // The length is compared first, so an overlong text is turned down without being walked.
    return text.size() <= maxUnits &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c != 0 && FitsUnit(c); });
}

// Names, each ended by one NUL: no empty name, nothing after the last NUL.
bool DependencyList(const std::wstring& list) {
    if (list.empty()) return true;
    // The shortest list is one letter and its NUL. A, NUL, B, NUL passes; a single unit fails,
    // since it cannot be both a letter in front and a NUL at the back.
    if (list.size() > kMaxPathUnits || list.back() != 0 || list.front() == 0) return false;
    for (size_t i = 1; i < list.size(); ++i) {
        if (!FitsUnit(list[i]) || (list[i] == 0 && list[i - 1] == 0)) return false;
    }
    return true;
}

// The field order here must match ReadItemPayload and ReadKindPayload exactly, as nothing in the
// payload names its fields. The item has to be Recordable: the counts are cast down without a
// check.
void WriteItemPayload(Writer& w, const Item& item) {
    w.U8(static_cast<uint8_t>(item.kind));
    w.U32(item.id);
    w.U64(item.killTime);
    switch (item.kind) {
        case ItemKind::Service: {
            const ServiceFacts& s = *item.service;
            w.U32(s.type);
            w.U32(s.start);
            w.U32(s.errorControl);
            EachServiceText(s, [&](const std::wstring& text) { w.Text(text); });
            return;
        }
        case ItemKind::Task:
            w.Text(item.task->path);
            w.LongText(item.task->definition);
            return;
        case ItemKind::RegistryValue: {
            const ValueFacts& v = *item.value;
            w.U8(v.hive);
            w.U8(v.view);
            w.U32(v.type);
            w.Text(v.key);
            w.Text(v.name);
            w.U32(static_cast<uint32_t>(v.data.size()));
            w.Bytes(v.data.data(), v.data.size());
            return;
        }
        case ItemKind::Folder:
            w.U32(item.file.attributes);
            w.Text(item.file.path);
            return;
        case ItemKind::File:
        case ItemKind::Hosts:
        case ItemKind::Autorun:
            break;
    }
    const FileFacts& f = item.file;
    w.U32(f.attributes);
    w.U64(f.creationTime);
    w.U64(f.accessTime);
    w.U64(f.writeTime);
    w.U64(f.size);
    uint8_t digest[16] = {};
    // The result can be ignored because Recordable has already converted the same text.
    FingerprintBytes(f.fingerprint, digest);
    w.Bytes(digest, sizeof digest);
    w.Text(f.path);
}

// Relies on the kinds being numbered without gaps from File to Folder. A kind added at either end
// needs this range widened, and a case in the switches that write, read and check items.
bool KnownKind(uint8_t tag) {
    return tag >= static_cast<uint8_t>(ItemKind::File) && tag <= static_cast<uint8_t>(ItemKind::Folder);
}

// Expects item.kind to be set, and fills in just the part that belongs to that kind. After a false
// the item may be half filled and is to be dropped.
bool ReadKindPayload(Reader& r, Item& item) {
    switch (item.kind) {
        case ItemKind::Service: {
            ServiceFacts& s = *item.service;
            bool ok = r.U32(s.type) && r.U32(s.start) && r.U32(s.errorControl);
            // The walk over the texts cannot be stopped from inside, so ok carries the first
            // failure on and the remaining texts are not read.
            EachServiceText(s, [&](std::wstring& text) { ok = ok && r.Text(text, kMaxPathUnits); });
            return ok;
        }
        case ItemKind::Task:
            return r.Text(item.task->path, kMaxPathUnits) &&
                   r.LongText(item.task->definition, kMaxDefinitionUnits);
        case ItemKind::RegistryValue: {
            ValueFacts& v = *item.value;
            uint32_t n = 0;
            if (!r.U8(v.hive) || !r.U8(v.view) || !r.U32(v.type) || !r.Text(v.key, kMaxPathUnits) ||
                !r.Text(v.name, kMaxPathUnits) || !r.U32(n) || n > kMaxValueData || n > r.left())
                return false;
            // n was held against both the limit and the bytes left, so this range ends inside the
            // payload and the copy stays bounded.
            v.data.assign(r.here(), r.here() + n);
            return r.Skip(n);
        }
        case ItemKind::Folder:
            return r.U32(item.file.attributes) && r.Text(item.file.path, kMaxPathUnits);
        case ItemKind::File:
        case ItemKind::Hosts:
        case ItemKind::Autorun:
            break;
    }
    FileFacts& f = item.file;
    uint8_t digest[16];
    if (!r.U32(f.attributes) || !r.U64(f.creationTime) || !r.U64(f.accessTime) || !r.U64(f.writeTime) ||
        !r.U64(f.size) || !r.Bytes(digest, sizeof digest) || !r.Text(f.path, kMaxPathUnits))
        return false;
    // Comes back in capitals whatever case it was written from; the 16 bytes stored are the same
    // either way.
    f.fingerprint = FingerprintText(digest);
    return true;
}

// The whole payload must be one Recordable item.
bool ReadItemPayload(Reader& r, Item& item) {
    uint8_t tag = 0;
    if (!r.U8(tag) || !KnownKind(tag)) return false;
    item.kind = static_cast<ItemKind>(tag);
    // The reads run left to right and stop at the first failure. Asking for nothing left over
    // means that a payload has one meaning, with no room for unexplained bytes after the item.
    return r.U32(item.id) && r.U64(item.killTime) && ReadKindPayload(r, item) && r.left() == 0 &&
           Recordable(item);
}

std::vector<uint8_t> ItemPayload(const Item& item) {
    std::vector<uint8_t> payload;
    Writer w(payload);
    WriteItemPayload(w, item);
    return payload;
}

// Five bytes: the tag and the id. ReadJournalPayload insists on exactly that length.
std::vector<uint8_t> ForgetPayload(uint32_t id) {
    std::vector<uint8_t> payload;
    Writer w(payload);
    w.U8(kForgetTag);
    w.U32(id);
    return payload;
}

// What one frame of the journal holds: an item, or the id of one forgotten.
bool ReadJournalPayload(const uint8_t* payload, size_t length, JournalContent& content) {
    Reader p(payload, length);
    // The first byte is looked at without being consumed, because ReadItemPayload wants to read
    // its own tag from the start.
    if (length > 0 && payload[0] == kForgetTag) {
        uint32_t id = 0;
        if (!p.Skip(1) || !p.U32(id) || id == 0 || id > kLastId || p.left() != 0) return false;
        content.forgotten.push_back(id);
        return true;
    }
    Item item;
    if (!ReadItemPayload(p, item)) return false;
    content.items.push_back(std::move(item));
    return true;
}

// Goes through the whole MAC before answering, so the time taken does not tell where the first
// difference lies.
bool SameMac(const uint8_t* a, const uint8_t* b) {
    uint8_t differ = 0;
    for (size_t i = 0; i < kMacBytes; ++i) differ = static_cast<uint8_t>(differ | (a[i] ^ b[i]));
    return differ == 0;
}

// The header of either file: its magic and the version it is in.
bool ReadHeader(Reader& r, const char (&magic)[8], uint32_t wanted, Refusal& refusal) {
    char seen[8];
    uint32_t version = 0;
    if (r.left() < sizeof seen) {
        // The start of our magic and no more is ours cut short.
        const bool ours = r.left() == 0 || std::memcmp(r.here(), magic, r.left()) == 0;
        // An empty file counts as cut short, and so does PXQ alone; PK is foreign. The test for
        // nothing left also keeps a null pointer away from memcmp.
        refusal = ours ? Refusal::Truncated : Refusal::Foreign;
        return false;
    }
    r.Bytes(seen, sizeof seen);
    if (std::memcmp(seen, magic, sizeof seen) != 0) {
        refusal = Refusal::Foreign;
        return false;
    }
    if (!r.U32(version)) {
        refusal = Refusal::Truncated;
        return false;
    }
    if (version != wanted) {
        // Version 1 where 2 is wanted gives Unsigned, which tells the earlier form apart from a
        // stranger's file. In the other direction, a signed file given to an unsigned parser is
        // Foreign.
        refusal = version == kUnsignedVersion ? Refusal::Unsigned : Refusal::Foreign;
        return false;
    }
    return true;
}

std::vector<uint8_t> Header(const char (&magic)[8], uint32_t version) {
    std::vector<uint8_t> out;
    Writer w(out);
    w.Bytes(magic, sizeof magic);
    w.U32(version);
    return out;
}

// The smallest record: tag, id, time and a Folder item's attributes and
// a path of one unit.
constexpr size_t kMinPayload = 1 + 4 + 8 + 4 + 2 + 2;

// An index's items, once its frames are known to be Purgex's: ids unique
// and below the next one. `Frame` reads one frame's payload.
template <typename Frame>
IndexContent ReadIndexBody(Reader& r, size_t frameHead, Frame&& frame) {
    IndexContent content;
    uint32_t count = 0;
    // Each refused result carries next id 1 and no items, the values a fresh store would start
    // from.
    if (!r.U32(content.nextId) || !r.U32(count)) return IndexContent{Refusal::Truncated, 1, {}};
    // A count the bytes cannot hold is forged: nothing is reserved for it.
    if (content.nextId == 0 || count > kMaxRecords || count > r.left() / (frameHead + kMinPayload))
        return IndexContent{Refusal::Damaged, 1, {}};
    // The count is bounded by now. The smallest payload is 21 bytes, so behind a frame head of 4 a
    // record takes at least 25, and 100 bytes left admit no more than 4 records.
    content.items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* payload = nullptr;
        size_t length = 0;
        Item item;
        if (!frame(r, payload, length)) {
            content.refusal = Refusal::Damaged;
            break;
        }
        Reader p(payload, length);
        // An id at or above the next one would be handed out a second time later, so it condemns
        // the whole index. Uniqueness is left to the callers, which know the order their form was
        // written in.
        if (!ReadItemPayload(p, item) || item.id >= content.nextId) {
            content.refusal = Refusal::Damaged;
            break;
        }
        content.items.push_back(std::move(item));
    }
    // Bytes after the last counted record are damage as well: count and content have to agree
    // exactly.
    if (content.refusal == Refusal::None && r.left() != 0) content.refusal = Refusal::Damaged;
    // A refused index gives nothing of itself, its next id included.
    if (content.refusal != Refusal::None) content = IndexContent{content.refusal, 1, {}};
    return content;
}

bool ByIdAscending(const Item& a, const Item& b) {
    return a.id < b.id;
}

}  // namespace

// The one rule for what may be in the store, asked before writing and after reading. It judges a
// single item by itself; unique ids and the next id are for the index functions to check.
bool Recordable(const Item& item) {
    if (item.id == 0 || item.id > kLastId) return false;
    switch (item.kind) {
        case ItemKind::File:
        case ItemKind::Hosts:
        case ItemKind::Autorun: {
            uint8_t digest[16];
            // The digest is thrown away: what counts is that the text is 32 hex digits and will
            // convert when written.
            return !item.file.path.empty() && PlainText(item.file.path, kMaxPathUnits) &&
                   FingerprintBytes(item.file.fingerprint, digest);
        }
        case ItemKind::Folder:
            return !item.file.path.empty() && PlainText(item.file.path, kMaxPathUnits);
        case ItemKind::RegistryValue: {
            const ValueFacts& v = *item.value;
            // An empty value name passes, since a key's default value has none.
            return v.hive >= 1 && v.hive <= 3 && (v.view == 32 || v.view == 64) &&
                   PlainText(v.key, kMaxPathUnits) && PlainText(v.name, kMaxPathUnits) &&
                   v.data.size() <= kMaxValueData;
        }
        case ItemKind::Service: {
            const ServiceFacts& s = *item.service;
            bool ok = !s.name.empty() && DependencyList(s.dependencies);
            EachServiceText(s, [&](const std::wstring& text) {
                // The dependencies are told apart by address, not by content. They hold NULs
                // between names, which PlainText would refuse, and DependencyList has already
                // judged them.
                ok = ok && (&text == &s.dependencies || PlainText(text, kMaxPathUnits));
            });
            return ok;
        }
        case ItemKind::Task:
            return !item.task->path.empty() && PlainText(item.task->path, kMaxPathUnits) &&
                   PlainText(item.task->definition, kMaxDefinitionUnits);
    }
    return false;
}

std::wstring RefusalText(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            break;
        case Refusal::Foreign:
            return L"khong phai danh sach cach ly cua Purgex";
        case Refusal::Truncated:
            return L"danh sach cach ly bi cat ngan";
        case Refusal::Damaged:
            return L"danh sach cach ly bi hong";
        case Refusal::Unsigned:
            return L"danh sach cach ly khong co chu ky cua Purgex";
    }
    return {};
}

// Gives an empty vector when anything is wrong: a next id of 0, too many items, an item not
// Recordable, an id not below the next one or used twice, or a failed signature. A good index is
// at least header, next id, count and MAC, so empty cannot be mistaken for one.
std::vector<uint8_t> IndexBytes(uint32_t nextId, const std::vector<Item>& items, const Signer& signer) {
    if (nextId == 0 || items.size() > kMaxRecords) return {};
    // By id, so that a reader checks them unique in one pass.
    std::vector<const Item*> byId;
    byId.reserve(items.size());
    for (const Item& item : items) {
        if (!Recordable(item) || item.id >= nextId) return {};
        byId.push_back(&item);
    }
    // Pointers are sorted, so the caller's list keeps its order and no item is copied.
    std::sort(byId.begin(), byId.end(), [](const Item* a, const Item* b) { return a->id < b->id; });
    // Sorting has put equal ids side by side: 3, 7, 7 is caught by comparing neighbours.
    for (size_t i = 1; i < byId.size(); ++i)
        if (byId[i]->id == byId[i - 1]->id) return {};

    // The layout is header, next id, count, then each record behind its 4-byte length, and the MAC
    // last.
    std::vector<uint8_t> out = Header(kIndexMagic, kSignedVersion);
    Writer w(out);
    w.U32(nextId);
    w.U32(static_cast<uint32_t>(items.size()));
    std::vector<uint8_t> payload;
    for (const Item* item : byId) {
        payload.clear();
        Writer p(payload);
        WriteItemPayload(p, *item);
        w.U32(static_cast<uint32_t>(payload.size()));
        w.Bytes(payload.data(), payload.size());
    }
    uint8_t mac[kMacBytes];
    // Points into out, which the next append may move; it must be used up by Sign before the MAC
    // is added.
    const Bytes whole{out.data(), out.size()};
    if (!signer.Sign(&whole, 1, mac)) return {};
    w.Bytes(mac, sizeof mac);
    return out;
}

IndexContent ParseIndex(const uint8_t* data, size_t size, const Signer& signer) {
    IndexContent content;
    // A null pointer is read as an empty file, whatever size came with it, and so ends as
    // Truncated.
    if (!data) size = 0;
    Reader r(data, size);
    if (!ReadHeader(r, kIndexMagic, kSignedVersion, content.refusal)) return content;
    // The next id and the count take 8 bytes; an index of no items is exactly that long after its
    // header, MAC included.
    if (r.left() < 8 + kMacBytes) {
        content.refusal = Refusal::Truncated;
        return content;
    }
    // Nothing of it is read before its MAC holds.
    uint8_t mac[kMacBytes];
    // The subtraction cannot wrap, as the check above found more than a MAC's length. The signed
    // part starts at the first byte, so magic and version are covered too.
    const Bytes signedPart{data, size - kMacBytes};
    if (!signer.Sign(&signedPart, 1, mac) || !SameMac(mac, data + size - kMacBytes)) {
        content.refusal = Refusal::Damaged;
        return content;
    }
    // The MAC is left out of the body, otherwise ReadIndexBody would take it for bytes left over.
    Reader body(r.here(), r.left() - kMacBytes);
    uint32_t lastId = 0;
    content = ReadIndexBody(body, 4, [&](Reader& f, const uint8_t*& payload, size_t& length) {
        uint32_t n = 0;
        if (!f.U32(n) || n == 0 || n > kMaxRecordBytes || n > f.left()) return false;
        payload = f.here();
        length = n;
        return f.Skip(n);
    });
    // Written by id: anything else is not the writer's.
    for (const Item& item : content.items) {
        // Demanding a rise each time rules out duplicates in the same pass: 2, 5, 5 fails at the
        // second 5. Starting from 0 works because no id is 0.
        if (item.id <= lastId) return IndexContent{Refusal::Damaged, 1, {}};
        lastId = item.id;
    }
    return content;
}

std::vector<uint8_t> JournalHeader() {
    return Header(kJournalMagic, kSignedVersion);
}

namespace {

// A frame's MAC covers the journal's header, so that no frame of another
// file passes for one of a journal, and the frame's length and payload.
bool FrameMac(const uint8_t* lengthAndPayload, size_t size, const Signer& signer, uint8_t (&mac)[kMacBytes]) {
    // Built once and kept, since each frame read or written needs it.
    static const std::vector<uint8_t> header = JournalHeader();
    const Bytes parts[] = {{header.data(), header.size()}, {lengthAndPayload, size}};
    return signer.Sign(parts, 2, mac);
}

// Length, payload, MAC. An empty result means that the signer failed and there is nothing to
// append.
std::vector<uint8_t> SignedFrame(const std::vector<uint8_t>& payload, const Signer& signer) {
    std::vector<uint8_t> out;
    out.reserve(4 + payload.size() + kMacBytes);
    Writer w(out);
    w.U32(static_cast<uint32_t>(payload.size()));
    w.Bytes(payload.data(), payload.size());
    uint8_t mac[kMacBytes];
    // Signed while out holds just the length and the payload, the same span ParseJournal checks.
    if (!FrameMac(out.data(), out.size(), signer, mac)) return {};
    w.Bytes(mac, sizeof mac);
    return out;
}

// Frames read one after another until the first that does not hold.
// `Frame` gives the payload of one whole, checked frame at the reader.
template <typename Frame>
JournalContent ReadJournalFrames(const uint8_t* data, size_t size, uint32_t version, Frame&& frame) {
    // A bad frame ends the reading but is no refusal; only the header can give one. With two good
    // frames and a third cut short, the two are returned and goodBytes stops at the end of the
    // second.
    JournalContent content;
    if (!data) size = 0;
    content.size = size;
    Reader r(data, size);
    if (!ReadHeader(r, kJournalMagic, version, content.refusal)) return content;
    content.goodBytes = kHeaderBytes;
    size_t records = 0;
    // At kMaxRecords the reading stops as well, and what follows stays outside goodBytes.
    while (r.left() > 0 && records < kMaxRecords) {
        const uint8_t* payload = nullptr;
        size_t length = 0;
        if (!frame(r, payload, length) || !ReadJournalPayload(payload, length, content)) break;
        ++records;
        // Set once both the frame and its payload have held. A frame whose MAC is right but whose
        // payload is refused has already moved the reader, yet it is not counted as good.
        content.goodBytes = size - r.left();
    }
    return content;
}

}  // namespace

// Empty for an item that is not Recordable or cannot be signed; the caller must not take that for
// a frame.
std::vector<uint8_t> JournalItemFrame(const Item& item, const Signer& signer) {
    if (!Recordable(item)) return {};
    return SignedFrame(ItemPayload(item), signer);
}

std::vector<uint8_t> JournalForgetFrame(uint32_t id, const Signer& signer) {
    if (id == 0 || id > kLastId) return {};
    return SignedFrame(ForgetPayload(id), signer);
}

JournalContent ParseJournal(const uint8_t* data, size_t size, const Signer& signer) {
    return ReadJournalFrames(data, size, kSignedVersion,
                             [&](Reader& r, const uint8_t*& payload, size_t& length) {
                                 // Kept from before the length is read, because the MAC covers the
                                 // length as well.
                                 const uint8_t* start = r.here();
                                 uint32_t n = 0;
                                 if (!r.U32(n) || n == 0 || n > kMaxRecordBytes || r.left() < n + kMacBytes)
                                     return false;
                                 uint8_t mac[kMacBytes];
                                 // The MAC stands right behind the payload, 4 + n bytes from the
                                 // start of the frame.
                                 if (!FrameMac(start, 4 + n, signer, mac) || !SameMac(mac, start + 4 + n))
                                     return false;
                                 payload = r.here();
                                 length = n;
                                 // Steps over payload and MAC together, leaving the reader at the
                                 // next frame's length.
                                 return r.Skip(n + kMacBytes);
                             });
}

namespace {

// The earlier frame: length, CRC-32 of the payload, payload.
bool UnsignedFrame(Reader& r, const uint8_t*& payload, size_t& length) {
    uint32_t n = 0, check = 0;
    if (!r.U32(n) || !r.U32(check) || n == 0 || n > kMaxRecordBytes || n > r.left()) return false;
    payload = r.here();
    length = n;
    // The reader moves on only when the checksum agrees.
    return Crc32(payload, n) == check && r.Skip(n);
}

}  // namespace

IndexContent ParseUnsignedIndex(const uint8_t* data, size_t size) {
    IndexContent content;
    if (!data) size = 0;
    Reader r(data, size);
    if (!ReadHeader(r, kIndexMagic, kUnsignedVersion, content.refusal)) return content;
    // The head is 8 bytes here, length and checksum, so the smallest record counts as 29. A
    // refused index comes back without items, and the sort and the check below then do nothing.
    content = ReadIndexBody(r, 8, UnsignedFrame);
    // That form was written newest kill first: unique ids, then by id.
    std::sort(content.items.begin(), content.items.end(), ByIdAscending);
    for (size_t i = 1; i < content.items.size(); ++i) {
        if (content.items[i].id == content.items[i - 1].id) return IndexContent{Refusal::Damaged, 1, {}};
    }
    return content;
}

JournalContent ParseUnsignedJournal(const uint8_t* data, size_t size) {
    return ReadJournalFrames(data, size, kUnsignedVersion, UnsignedFrame);
}

// Looks at the header alone: a true answer says which parser to use, not that the rest will be
// accepted.
bool IsUnsignedForm(const uint8_t* data, size_t size) {
    if (!data || size < kHeaderBytes) return false;
    const bool ours = std::memcmp(data, kIndexMagic, 8) == 0 || std::memcmp(data, kJournalMagic, 8) == 0;
    Reader r(data + 8, 4);
    uint32_t version = 0;
    return ours && r.U32(version) && version == kUnsignedVersion;
}

// Takes both by value and empties them into the result. Say the index has next id 5 with items 1
// and 4, and the journal has items 3, 6, 6, 7 and forgets 4. Item 3 is below 5 and skipped, the
// second 6 is a repeat and skipped, 6 and 7 are added, 4 is taken out: 1, 6 and 7 remain and the
// next id is 8.
std::vector<Item> MergeItems(IndexContent index, JournalContent journal, uint32_t& nextId) {
    std::vector<Item> items = std::move(index.items);
    // At least 1, so that the subtraction below cannot wrap.
    nextId = std::max<uint32_t>(index.nextId, 1);
    // Every id below the index's next one was known when the index was
    // written: held by it, or removed since (put back, deleted for good),
    // and not to come back from a journal a compaction did not get to
    // delete. The writer's ids only grow.
    uint32_t last = nextId - 1;
    items.reserve(items.size() + journal.items.size());
    for (Item& item : journal.items) {
        // Catches both the ids the index already knew and repeats within the journal, since last
        // rises with each item taken.
        if (item.id <= last) continue;
        last = item.id;
        items.push_back(std::move(item));
    }
    if (last >= nextId) nextId = last + 1;  // last <= kLastId: never wraps
    // Done after the next id is settled, so that the id of a journal item since forgotten is not
    // given out again. Where the forget stood in the journal does not matter.
    if (!journal.forgotten.empty()) {
        const std::unordered_set<uint32_t> gone(journal.forgotten.begin(), journal.forgotten.end());
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const Item& item) { return gone.count(item.id) != 0; }),
                    items.end());
    }
    // Ids are unique, so this order is total.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // Items of one kill may share a time; the lower id then comes first.
        return a.killTime != b.killTime ? a.killTime > b.killTime : a.id < b.id;
    });
    return items;
}

// Magic in bytes 0 to 7, the state in byte 8, the secret from byte 9 on; ParseKeyFile reads by
// these offsets.
std::vector<uint8_t> KeyFileBytes(KeyState state, const uint8_t (&secret)[kKeyBytes]) {
    std::vector<uint8_t> out(kKeyMagic, kKeyMagic + sizeof kKeyMagic);
    out.push_back(static_cast<uint8_t>(state));
    out.insert(out.end(), secret, secret + kKeyBytes);
    return out;
}

// Accepts one exact length and no state above TakingOver, which therefore has to stay the highest.
// On false neither state nor secret has been written.
bool ParseKeyFile(const uint8_t* data, size_t size, KeyState& state, uint8_t (&secret)[kKeyBytes]) {
    if (!data || size != sizeof kKeyMagic + 1 + kKeyBytes ||
        std::memcmp(data, kKeyMagic, sizeof kKeyMagic) != 0 ||
        data[8] > static_cast<uint8_t>(KeyState::TakingOver))
        return false;
    state = static_cast<KeyState>(data[8]);
    std::memcpy(secret, data + 9, kKeyBytes);
    return true;
}

namespace {

// A key stream from the key: splitmix64 over the key's FNV-1a hash and the
// position, so that any byte can be sealed or opened on its own.
uint64_t KeySeed(std::string_view key) {
    uint64_t h = 1469598103934665603ull;
    for (char c : key) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return h;
}

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// XOR undoes itself, so the same call seals and opens. Block n covers bytes 8n to 8n + 7: byte 10
// takes the third byte of block 1's number, and 20 bytes need three blocks, the last one half
// used. A change to any constant above would leave content sealed earlier unreadable.
void Transform(uint8_t* data, size_t size, std::string_view key) {
    const uint64_t seed = KeySeed(key);
    for (size_t block = 0; block * 8 < size; ++block) {
        const uint64_t stream = Mix(seed + block);
        const size_t end = std::min(size, block * 8 + 8);
        for (size_t i = block * 8; i < end; ++i) data[i] ^= static_cast<uint8_t>(stream >> (8 * (i % 8)));
    }
}

}  // namespace

std::vector<uint8_t> SealContent(const std::vector<uint8_t>& bytes, std::string_view key) {
    std::vector<uint8_t> out;
    out.reserve(bytes.size() + kSealHeaderBytes);
    Writer w(out);
    w.Bytes(kContentMagic, sizeof kContentMagic);
    w.U64(bytes.size());
    const size_t start = out.size();
    out.insert(out.end(), bytes.begin(), bytes.end());
    // Only the content is transformed; magic and length stay plain so that OpenContent can check
    // them first.
    Transform(out.data() + start, bytes.size(), key);
    return out;
}

// The stored length must equal what follows the header, so content cut short or added to is
// refused with bytes left as it was. The key itself is not judged: a wrong one gives true and
// other bytes.
bool OpenContent(const std::vector<uint8_t>& sealed, std::string_view key, std::vector<uint8_t>& bytes) {
    Reader r(sealed.data(), sealed.size());
    char magic[8];
    uint64_t size = 0;
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kContentMagic, sizeof magic) != 0 ||
        !r.U64(size) || size != r.left())
        return false;
    bytes.assign(r.here(), r.here() + r.left());
    Transform(bytes.data(), bytes.size(), key);
    return true;
}

// Accepts either case. 9F becomes 9 * 16 + 15 = 159. On a bad digit out may already be partly
// written, so it counts only after true.
bool FingerprintBytes(const std::string& text, uint8_t out[16]) {
    if (text.size() != 32) return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < 16; ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The inverse, in capitals: 159 gives 159 >> 4 = 9 and 159 & 15 = 15, hence 9F.
std::string FingerprintText(const uint8_t bytes[16]) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (size_t i = 0; i < 16; ++i) {
        text[2 * i] = kHex[bytes[i] >> 4];
        text[2 * i + 1] = kHex[bytes[i] & 15];
    }
    return text;
}

// The kinds recorded with a size and a fingerprint. A Folder has a path and attributes but neither
// of these.
bool HoldsFile(ItemKind kind) {
    return kind == ItemKind::File || kind == ItemKind::Hosts || kind == ItemKind::Autorun;
}

const wchar_t* KindText(ItemKind kind) {
    switch (kind) {
        case ItemKind::File:
            return L"File";
        case ItemKind::RegistryValue:
            return L"Registry";
        case ItemKind::Hosts:
            return L"Hosts";
        case ItemKind::Autorun:
            return L"autorun.inf";
        case ItemKind::Service:
            return L"Service";
        case ItemKind::Task:
            return L"Task";
        case ItemKind::Folder:
            return L"Folder";
    }
    return L"";
}

}  // namespace purgex::quarantine
