// The quarantine's files as bytes: the records of what a kill removed, the
// index that holds them all (written whole, then renamed into place), the
// journal a kill appends one record to before each deletion, and the
// content kept once per fingerprint in a form nothing mistakes for a
// program. The index and every journal frame carry a MAC under the
// machine's key (the caller's Signer), so that only Purgex's own records
// are read; the earlier, unsigned form is read only to take an old store
// over. Every reader distrusts every length and count of what it is given.
// FORMAT.md beside this file describes the bytes. Portable: no Windows
// headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace purgex::quarantine {

enum class ItemKind : uint8_t {
    File = 1,           // a found copy
    RegistryValue = 2,  // a start-up value deleted, or a logon value written back
    Hosts = 3,          // the hosts file before it was replaced
    Autorun = 4,        // an autorun.inf deleted from a drive's root
    Service = 5,        // a service deleted: its configuration, to create it again
    Task = 6,           // a scheduled task deleted: its definition, to register it again
    Folder = 7,         // a folder shown again: the attributes that hid it
};

// A file as it stood before it was removed; times are the platform's file
// times (100 ns since 1601). A Folder item has only its path and attributes.
struct FileFacts {
    std::wstring path;
    uint32_t attributes = 0;
    uint64_t creationTime = 0, accessTime = 0, writeTime = 0;
    uint64_t size = 0;
    std::string fingerprint;  // 32 upper-case hexadecimal digits
};

// A registry value as it stood before it was deleted or written over.
struct ValueFacts {
    uint8_t hive = 0;  // 1 classes root, 2 current user, 3 local machine
    uint8_t view = 0;  // 64 or 32: the registry view it was read in
    uint32_t type = 0;
    std::wstring key, name;
    std::vector<uint8_t> data;
};

// A service as its configuration stood before it was deleted; the numbers
// are the platform's service type, start type and error control.
struct ServiceFacts {
    std::wstring name;  // the key name under Services
    std::wstring displayName;
    std::wstring imagePath;     // the command line as configured
    std::wstring group;         // load order group
    std::wstring dependencies;  // names, each ended by a NUL, as the platform lists them
    std::wstring account;       // the account it runs as
    std::wstring description;
    uint32_t type = 0, start = 0, errorControl = 0;
};

// A scheduled task as it stood before it was deleted.
struct TaskFacts {
    std::wstring path;        // "\Folder\Name", as the task scheduler names it
    std::wstring definition;  // the task's XML, which registers it again
};

// The facts of the rarer kinds, held apart from the item so that the many
// file items of a large store carry none of their room. Reading an absent
// one gives empty facts; writing makes them. Copies are deep.
template <typename Facts>
class KindFacts {
public:
    KindFacts() = default;
    KindFacts(const Facts& facts) : p_(std::make_unique<Facts>(facts)) {}  // implicit: set as its facts
    KindFacts(const KindFacts& other) : p_(other.p_ ? std::make_unique<Facts>(*other.p_) : nullptr) {}
    KindFacts(KindFacts&&) noexcept = default;
    KindFacts& operator=(const KindFacts& other) {
        p_ = other.p_ ? std::make_unique<Facts>(*other.p_) : nullptr;
        return *this;
    }
    KindFacts& operator=(KindFacts&&) noexcept = default;
    KindFacts& operator=(const Facts& facts) {
        p_ = std::make_unique<Facts>(facts);
        return *this;
    }
    const Facts* operator->() const { return p_ ? p_.get() : &None(); }
    const Facts& operator*() const { return *operator->(); }
    Facts* operator->() { return &operator*(); }
    Facts& operator*() {
        if (!p_) p_ = std::make_unique<Facts>();
        return *p_;
    }

private:
    static const Facts& None() {
        static const Facts none;
        return none;
    }
    std::unique_ptr<Facts> p_;
};

struct Item {
    uint32_t id = 0;  // unique in the store, growing
    ItemKind kind = ItemKind::File;
    uint64_t killTime = 0;            // file time of the kill that removed it
    FileFacts file;                   // File, Hosts, Autorun, Folder
    KindFacts<ValueFacts> value;      // RegistryValue
    KindFacts<ServiceFacts> service;  // Service
    KindFacts<TaskFacts> task;        // Task
};

// Bounds no honest record comes near; a length beyond them is forged.
constexpr size_t kMaxPathUnits = 32767;
constexpr size_t kMaxValueData = 1 << 20;
constexpr size_t kMaxDefinitionUnits = kMaxValueData / 2;  // a task's XML
constexpr size_t kServiceTexts = 7;
// A record's payload: what one record may take on disk and, a small fixed
// part aside, in memory.
constexpr size_t kMaxRecordBytes = kMaxValueData + 2 * (kServiceTexts + 1) * kMaxPathUnits + 64;
// Records one index or journal may hold; the store takes no more items.
constexpr size_t kMaxRecords = 1000000;
// The last id an item may get: ids never wrap to 0.
constexpr uint32_t kLastId = 0xFFFFFFFEu;

enum class Refusal {
    None,
    Foreign,    // not a quarantine file of Purgex (or of another version)
    Truncated,  // ends inside its header or a record
    Damaged,    // a record's MAC, length or count does not hold
    Unsigned,   // the earlier form without a MAC, found where only signed files may be
};

// The text the quarantine window shows for a refusal.
std::wstring RefusalText(Refusal refusal);

// HMAC-SHA256 under the store's key, given by the caller (the platform's
// on Windows). Parts are taken in order as one message.
constexpr size_t kMacBytes = 32;
struct Bytes {
    const uint8_t* data;
    size_t size;
};
class Signer {
public:
    virtual ~Signer() = default;
    virtual bool Sign(const Bytes* parts, size_t count, uint8_t (&mac)[kMacBytes]) const = 0;
};

// Whether an item can be recorded and read back as it is: a known kind, an
// id in 1..kLastId, every length within its bound, no NUL inside a text
// (a service's dependencies: names each ended by one NUL), the fields its
// kind needs present. Readers refuse any record that is not.
bool Recordable(const Item& item);

struct IndexContent {
    Refusal refusal = Refusal::None;
    uint32_t nextId = 1;
    std::vector<Item> items;  // by id
};

// The index: every item the store holds, and the id the next one gets.
// Empty when the signer fails or an item is not Recordable.
std::vector<uint8_t> IndexBytes(uint32_t nextId, const std::vector<Item>& items, const Signer& signer);
// Only a signed index whose MAC holds is read; the earlier form is Unsigned.
IndexContent ParseIndex(const uint8_t* data, size_t size, const Signer& signer);

// The journal: a header, then one frame per item recorded (or forgotten: a
// record whose file could not be deleted after all) since the last
// compaction, each with its own MAC. A reader keeps every frame up to the
// first one that does not hold; what follows it is the damaged tail.
std::vector<uint8_t> JournalHeader();
std::vector<uint8_t> JournalItemFrame(const Item& item, const Signer& signer);
std::vector<uint8_t> JournalForgetFrame(uint32_t id, const Signer& signer);

struct JournalContent {
    Refusal refusal = Refusal::None;  // of the header: nothing was read
    std::vector<Item> items;
    std::vector<uint32_t> forgotten;
    size_t size = 0;       // of what was read
    size_t goodBytes = 0;  // the header and the frames that held, from the start
    bool tail() const { return goodBytes < size; }
};
JournalContent ParseJournal(const uint8_t* data, size_t size, const Signer& signer);

// The earlier, unsigned form (a CRC per record), read once when an old
// store is taken over; the same rules for records, lengths and tails.
IndexContent ParseUnsignedIndex(const uint8_t* data, size_t size);
JournalContent ParseUnsignedJournal(const uint8_t* data, size_t size);
// Whether the bytes begin as a file of the earlier form does.
bool IsUnsignedForm(const uint8_t* data, size_t size);

// The items of an index with its journal applied: journal items whose id
// the index already holds (a compaction cut short before the journal went)
// are not taken twice; forgotten ids leave. Newest kill first, then by id.
std::vector<Item> MergeItems(IndexContent index, JournalContent journal, uint32_t& nextId);

// The key file: the store's secret, and whether the store is still being
// taken over from the earlier, unsigned form (whose files are then still
// read, once).
constexpr size_t kKeyBytes = 32;
enum class KeyState : uint8_t { InUse = 0, TakingOver = 1 };
std::vector<uint8_t> KeyFileBytes(KeyState state, const uint8_t (&secret)[kKeyBytes]);
bool ParseKeyFile(const uint8_t* data, size_t size, KeyState& state, uint8_t (&secret)[kKeyBytes]);

// Stored content: a header and the bytes through a keyed, reversible
// transform, so that no program starts it and no scanner takes it for a
// program. It is no protection against anyone who can read the store: the
// store's rights are. `key` is the build's quarantine key.
std::vector<uint8_t> SealContent(const std::vector<uint8_t>& bytes, std::string_view key);
// The original bytes; false for anything not sealed content or whose
// length disagrees with its header.
bool OpenContent(const std::vector<uint8_t>& sealed, std::string_view key, std::vector<uint8_t>& bytes);
constexpr size_t kSealHeaderBytes = 16;

// 32 hexadecimal digits to 16 bytes and back (upper case); false for
// anything else.
bool FingerprintBytes(const std::string& text, uint8_t out[16]);
std::string FingerprintText(const uint8_t bytes[16]);

// Whether items of the kind keep a file's content (File, Hosts, Autorun).
bool HoldsFile(ItemKind kind);

// The name of a kind as the quarantine window lists it.
const wchar_t* KindText(ItemKind kind);

}  // namespace purgex::quarantine
