// The quarantine's files as bytes: the records of what a kill removed, the
// index that holds them all (written whole, then renamed into place), the
// journal a kill appends one record to before each deletion, and the
// content kept once per fingerprint in a form nothing mistakes for a
// program. Every reader distrusts every length and count of what it is
// given. Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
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
};

// A file as it stood before it was removed; times are the platform's file
// times (100 ns since 1601).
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

struct Item {
    uint32_t id = 0;  // unique in the store, growing
    ItemKind kind = ItemKind::File;
    uint64_t killTime = 0;  // file time of the kill that removed it
    FileFacts file;         // File, Hosts, Autorun
    ValueFacts value;       // RegistryValue
    ServiceFacts service;   // Service
    TaskFacts task;         // Task
};

// Bounds no honest record comes near; a length beyond them is forged.
constexpr size_t kMaxPathUnits = 32767;
constexpr size_t kMaxValueData = 1 << 20;
constexpr size_t kMaxDefinitionUnits = kMaxValueData / 2;  // a task's XML
constexpr size_t kServiceTexts = 7;
constexpr size_t kMaxFrame = kMaxValueData + 2 * (kServiceTexts + 1) * kMaxPathUnits + 64;

enum class Refusal {
    None,
    Foreign,    // not a quarantine file of Purgex (or of another version)
    Truncated,  // ends inside its header or a record
    Damaged,    // a record's check, length or count does not hold
};

// The text the quarantine window shows for a refusal.
std::wstring RefusalText(Refusal refusal);

struct IndexContent {
    Refusal refusal = Refusal::None;
    uint32_t nextId = 1;
    std::vector<Item> items;
};

// The index: every item the store holds, and the id the next one gets.
std::vector<uint8_t> IndexBytes(uint32_t nextId, const std::vector<Item>& items);
IndexContent ParseIndex(const uint8_t* data, size_t size);

// The journal: a header, then one frame per item recorded (or forgotten:
// a record whose file could not be deleted after all) since the last
// compaction. A crash may cut its last frame short; that tail is dropped,
// not refused. Anything else that does not hold is refused.
std::vector<uint8_t> JournalHeader();
std::vector<uint8_t> JournalItemFrame(const Item& item);
std::vector<uint8_t> JournalForgetFrame(uint32_t id);

struct JournalContent {
    Refusal refusal = Refusal::None;
    std::vector<Item> items;
    std::vector<uint32_t> forgotten;
    bool tornTail = false;  // a cut-short last frame was dropped
};
JournalContent ParseJournal(const uint8_t* data, size_t size);

// A frame (length, check) around a payload, as both files hold them.
std::vector<uint8_t> FrameBytes(const std::vector<uint8_t>& payload);

// The items of an index with its journal applied: journal items whose id
// the index already holds (a compaction cut short before the journal went)
// are not taken twice; forgotten ids leave. Newest kill first, then by id.
std::vector<Item> MergeItems(const IndexContent& index, const JournalContent& journal, uint32_t& nextId);

// Stored content: a header and the bytes through a keyed, reversible
// transform, so that no program starts it and no scanner takes it for a
// program. `key` is the build's quarantine key.
std::vector<uint8_t> SealContent(const std::vector<uint8_t>& bytes, std::string_view key);
// The original bytes; false for anything not sealed content or whose
// length disagrees with its header.
bool OpenContent(const std::vector<uint8_t>& sealed, std::string_view key, std::vector<uint8_t>& bytes);

// 32 hexadecimal digits to 16 bytes and back (upper case); false for
// anything else.
bool FingerprintBytes(const std::string& text, uint8_t out[16]);
std::string FingerprintText(const uint8_t bytes[16]);

// Whether items of the kind keep a file's content (File, Hosts, Autorun).
bool HoldsFile(ItemKind kind);

// The name of a kind as the quarantine window lists it.
const wchar_t* KindText(ItemKind kind);

}  // namespace purgex::quarantine
