#include "cleaner/quarantine/quarantine_format.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace purgex::quarantine {

namespace {

constexpr char kIndexMagic[8] = {'P', 'X', 'Q', 'I', 'N', 'D', 'E', 'X'};
constexpr char kJournalMagic[8] = {'P', 'X', 'Q', 'J', 'O', 'U', 'R', 'N'};
constexpr char kContentMagic[8] = {'P', 'X', 'Q', 'C', 'O', 'N', 'T', '1'};
constexpr uint32_t kVersion = 1;
constexpr uint8_t kForgetTag = 0x10;
constexpr size_t kFrameHead = 8;  // length, check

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
    // UTF-16 code units, a 16-bit count first (longer texts are cut: no
    // honest path or name is).
    void Text(const std::wstring& text) {
        const size_t n = std::min(text.size(), kMaxPathUnits);
        U16(static_cast<uint16_t>(n));
        Units(text, n);
    }
    // A text that may be longer: a 32-bit count first.
    void LongText(const std::wstring& text, size_t maxUnits) {
        const size_t n = std::min(text.size(), maxUnits);
        U32(static_cast<uint32_t>(n));
        Units(text, n);
    }

private:
    void Units(const std::wstring& text, size_t n) {
        for (size_t i = 0; i < n; ++i) U16(static_cast<uint16_t>(text[i]));
    }
    void Le(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

// Reads inside [data, data + size); every read says whether it fitted.
class Reader {
public:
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
    bool Units(std::wstring& text, size_t n, size_t maxUnits) {
        if (n > maxUnits || n > left_ / 2) return false;
        text.resize(n);
        for (auto& c : text) {
            uint16_t unit = 0;
            U16(unit);
            c = static_cast<wchar_t>(unit);
        }
        return true;
    }
    template <typename T>
    bool Le(T& v) {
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
    for (auto* t :
         {&s.name, &s.displayName, &s.imagePath, &s.group, &s.dependencies, &s.account, &s.description})
        text(*t);
}
static_assert(kServiceTexts == 7, "the service texts kept, as EachServiceText lists them");

void WriteItemPayload(Writer& w, const Item& item) {
    w.U8(static_cast<uint8_t>(item.kind));
    w.U32(item.id);
    w.U64(item.killTime);
    if (item.kind == ItemKind::Service) {
        const ServiceFacts& s = item.service;
        w.U32(s.type);
        w.U32(s.start);
        w.U32(s.errorControl);
        EachServiceText(s, [&](const std::wstring& text) { w.Text(text); });
        return;
    }
    if (item.kind == ItemKind::Task) {
        w.Text(item.task.path);
        w.LongText(item.task.definition, kMaxDefinitionUnits);
        return;
    }
    if (item.kind == ItemKind::RegistryValue) {
        const ValueFacts& v = item.value;
        w.U8(v.hive);
        w.U8(v.view);
        w.U32(v.type);
        w.Text(v.key);
        w.Text(v.name);
        const size_t n = std::min(v.data.size(), kMaxValueData);
        w.U32(static_cast<uint32_t>(n));
        w.Bytes(v.data.data(), n);
        return;
    }
    const FileFacts& f = item.file;
    w.U32(f.attributes);
    w.U64(f.creationTime);
    w.U64(f.accessTime);
    w.U64(f.writeTime);
    w.U64(f.size);
    uint8_t digest[16] = {};
    FingerprintBytes(f.fingerprint, digest);
    w.Bytes(digest, sizeof digest);
    w.Text(f.path);
}

bool KnownKind(uint8_t tag) {
    return tag >= static_cast<uint8_t>(ItemKind::File) && tag <= static_cast<uint8_t>(ItemKind::Task);
}

// The payload after its tag; the whole payload must be used.
bool ReadItemPayload(Reader& r, ItemKind kind, Item& item) {
    item.kind = kind;
    if (!r.U32(item.id) || item.id == 0 || !r.U64(item.killTime)) return false;
    if (kind == ItemKind::Service) {
        ServiceFacts& s = item.service;
        bool ok = r.U32(s.type) && r.U32(s.start) && r.U32(s.errorControl);
        EachServiceText(s, [&](std::wstring& text) { ok = ok && r.Text(text, kMaxPathUnits); });
        return ok && !s.name.empty() && r.left() == 0;
    }
    if (kind == ItemKind::Task) {
        TaskFacts& t = item.task;
        return r.Text(t.path, kMaxPathUnits) && !t.path.empty() &&
               r.LongText(t.definition, kMaxDefinitionUnits) && r.left() == 0;
    }
    if (kind == ItemKind::RegistryValue) {
        ValueFacts& v = item.value;
        uint32_t n = 0;
        if (!r.U8(v.hive) || v.hive < 1 || v.hive > 3 || !r.U8(v.view) || (v.view != 32 && v.view != 64) ||
            !r.U32(v.type) || !r.Text(v.key, kMaxPathUnits) || !r.Text(v.name, kMaxPathUnits) || !r.U32(n) ||
            n > kMaxValueData || n > r.left())
            return false;
        v.data.assign(r.here(), r.here() + n);
        r.Skip(n);
        return r.left() == 0;
    }
    FileFacts& f = item.file;
    uint8_t digest[16];
    if (!r.U32(f.attributes) || !r.U64(f.creationTime) || !r.U64(f.accessTime) || !r.U64(f.writeTime) ||
        !r.U64(f.size) || !r.Bytes(digest, sizeof digest) || !r.Text(f.path, kMaxPathUnits) || f.path.empty())
        return false;
    f.fingerprint = FingerprintText(digest);
    return r.left() == 0;
}

}  // namespace

std::vector<uint8_t> FrameBytes(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(payload.size() + kFrameHead);
    Writer w(out);
    w.U32(static_cast<uint32_t>(payload.size()));
    w.U32(Crc32(payload.data(), payload.size()));
    w.Bytes(payload.data(), payload.size());
    return out;
}

namespace {

enum class FrameRead { Ok, End, Cut, Bad };

// One frame's payload; Cut when the bytes end inside it.
FrameRead NextFrame(Reader& r, const uint8_t*& payload, size_t& length) {
    if (r.left() == 0) return FrameRead::End;
    uint32_t n = 0, check = 0;
    if (!r.U32(n) || !r.U32(check)) return FrameRead::Cut;
    if (n == 0 || n > kMaxFrame) return FrameRead::Bad;
    if (n > r.left()) return FrameRead::Cut;
    payload = r.here();
    length = n;
    r.Skip(n);
    return Crc32(payload, n) == check ? FrameRead::Ok : FrameRead::Bad;
}

bool ReadHeader(Reader& r, const char (&magic)[8], Refusal& refusal) {
    char seen[8];
    uint32_t version = 0;
    if (r.left() < sizeof seen) {
        // The start of our magic and no more is ours cut short.
        const bool ours = r.left() == 0 || std::memcmp(r.here(), magic, r.left()) == 0;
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
    if (version != kVersion) {
        refusal = Refusal::Foreign;
        return false;
    }
    return true;
}

// The smallest item frame: head, tag, id, time and a file item's fixed part.
constexpr size_t kMinItemFrame = kFrameHead + 1 + 4 + 8 + 1 + 1 + 4 + 2 + 2 + 4;

}  // namespace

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
    }
    return {};
}

std::vector<uint8_t> IndexBytes(uint32_t nextId, const std::vector<Item>& items) {
    std::vector<uint8_t> out;
    Writer w(out);
    w.Bytes(kIndexMagic, sizeof kIndexMagic);
    w.U32(kVersion);
    w.U32(nextId);
    w.U32(static_cast<uint32_t>(items.size()));
    std::vector<uint8_t> payload;
    for (const Item& item : items) {
        payload.clear();
        Writer p(payload);
        WriteItemPayload(p, item);
        const std::vector<uint8_t> frame = FrameBytes(payload);
        w.Bytes(frame.data(), frame.size());
    }
    return out;
}

IndexContent ParseIndex(const uint8_t* data, size_t size) {
    IndexContent content;
    Reader r(data, data ? size : 0);
    if (!ReadHeader(r, kIndexMagic, content.refusal)) return content;
    uint32_t count = 0;
    if (!r.U32(content.nextId) || !r.U32(count)) {
        content.refusal = Refusal::Truncated;
        return content;
    }
    // A count the bytes cannot hold is forged: nothing is reserved for it.
    if (content.nextId == 0 || count > r.left() / kMinItemFrame) {
        content.refusal = count > r.left() / kMinItemFrame ? Refusal::Truncated : Refusal::Damaged;
        return content;
    }
    content.items.reserve(count);
    std::unordered_set<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* payload = nullptr;
        size_t length = 0;
        const FrameRead read = NextFrame(r, payload, length);
        if (read != FrameRead::Ok) {
            content.refusal = read == FrameRead::Bad ? Refusal::Damaged : Refusal::Truncated;
            content.items.clear();
            return content;
        }
        Reader p(payload, length);
        uint8_t tag = 0;
        Item item;
        if (!p.U8(tag) || !KnownKind(tag) || !ReadItemPayload(p, static_cast<ItemKind>(tag), item) ||
            item.id >= content.nextId || !ids.insert(item.id).second) {
            content.refusal = Refusal::Damaged;
            content.items.clear();
            return content;
        }
        content.items.push_back(std::move(item));
    }
    if (r.left() != 0) {
        content.refusal = Refusal::Damaged;
        content.items.clear();
    }
    return content;
}

std::vector<uint8_t> JournalHeader() {
    std::vector<uint8_t> out;
    Writer w(out);
    w.Bytes(kJournalMagic, sizeof kJournalMagic);
    w.U32(kVersion);
    return out;
}

std::vector<uint8_t> JournalItemFrame(const Item& item) {
    std::vector<uint8_t> payload;
    Writer p(payload);
    WriteItemPayload(p, item);
    return FrameBytes(payload);
}

std::vector<uint8_t> JournalForgetFrame(uint32_t id) {
    std::vector<uint8_t> payload;
    Writer p(payload);
    p.U8(kForgetTag);
    p.U32(id);
    return FrameBytes(payload);
}

JournalContent ParseJournal(const uint8_t* data, size_t size) {
    JournalContent content;
    Reader r(data, data ? size : 0);
    if (!ReadHeader(r, kJournalMagic, content.refusal)) return content;
    for (;;) {
        const uint8_t* payload = nullptr;
        size_t length = 0;
        const FrameRead read = NextFrame(r, payload, length);
        if (read == FrameRead::End) break;
        if (read == FrameRead::Cut) {
            content.tornTail = true;
            break;
        }
        // A bad frame with nothing after it is a write cut short by a crash.
        if (read == FrameRead::Bad) {
            if (r.left() == 0) {
                content.tornTail = true;
                break;
            }
            content.refusal = Refusal::Damaged;
            break;
        }
        Reader p(payload, length);
        uint8_t tag = 0;
        p.U8(tag);
        if (tag == kForgetTag) {
            uint32_t id = 0;
            if (!p.U32(id) || p.left() != 0) {
                content.refusal = Refusal::Damaged;
                break;
            }
            content.forgotten.push_back(id);
            continue;
        }
        Item item;
        if (!KnownKind(tag) || !ReadItemPayload(p, static_cast<ItemKind>(tag), item)) {
            content.refusal = Refusal::Damaged;
            break;
        }
        content.items.push_back(std::move(item));
    }
    if (content.refusal != Refusal::None) {
        content.items.clear();
        content.forgotten.clear();
    }
    return content;
}

std::vector<Item> MergeItems(const IndexContent& index, const JournalContent& journal, uint32_t& nextId) {
    std::vector<Item> items = index.items;
    nextId = index.nextId;
    std::unordered_set<uint32_t> ids;
    for (const Item& item : items) ids.insert(item.id);
    for (const Item& item : journal.items) {
        if (!ids.insert(item.id).second) continue;
        items.push_back(item);
        if (item.id >= nextId) nextId = item.id + 1;
    }
    if (!journal.forgotten.empty()) {
        const std::unordered_set<uint32_t> gone(journal.forgotten.begin(), journal.forgotten.end());
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const Item& item) { return gone.count(item.id) != 0; }),
                    items.end());
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.killTime != b.killTime ? a.killTime > b.killTime : a.id < b.id;
    });
    return items;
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
    out.reserve(bytes.size() + 16);
    Writer w(out);
    w.Bytes(kContentMagic, sizeof kContentMagic);
    w.U64(bytes.size());
    const size_t start = out.size();
    out.insert(out.end(), bytes.begin(), bytes.end());
    Transform(out.data() + start, bytes.size(), key);
    return out;
}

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

std::string FingerprintText(const uint8_t bytes[16]) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (size_t i = 0; i < 16; ++i) {
        text[2 * i] = kHex[bytes[i] >> 4];
        text[2 * i + 1] = kHex[bytes[i] & 15];
    }
    return text;
}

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
    }
    return L"";
}

}  // namespace purgex::quarantine
