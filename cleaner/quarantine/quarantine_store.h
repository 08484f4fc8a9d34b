// The quarantine on disk: %ProgramData%\Purgex\Quarantine, made on first
// use. A kill records what it is about to remove and flushes the record
// before the removal; the quarantine window puts items back or deletes them
// for good. Content is kept once per fingerprint, sealed; the index is
// written beside itself and renamed into place, and between two such
// rewrites each record goes to an append-only journal, so a kill of many
// copies costs one small record each and never rewrites the index per copy.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "cleaner/quarantine/quarantine_format.h"
#include "common/handles.h"

namespace purgex::quarantine {

// %ProgramData%\Purgex\Quarantine through the platform's known folder;
// empty when that folder cannot be found.
std::wstring DefaultFolder();

// What became of an item the window tried to put back.
enum class PutBack {
    Done,      // in place; the item may leave the store
    Exists,    // a file stands there and replacing it was not allowed
    Mismatch,  // the kept content no longer has the recorded fingerprint
    Failed,    // it could not be written
};

class Store {
public:
    explicit Store(std::wstring folder = {});  // empty: DefaultFolder()
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::wstring& folder() const { return folder_; }

    // Makes the folder when missing and reads the index and the journal
    // once. An index or journal that is refused is never trusted: it is set
    // aside (renamed "*.bad") and the store goes on from what remains; the
    // refusal stays for the window to tell. False when the folder cannot
    // be made or read.
    bool Open();
    Refusal refusal() const { return refusal_; }
    // As read, newest kill first; items recorded since follow at the end.
    const std::vector<Item>& items() const { return items_; }
    // Every file of the folder, index and content included.
    uint64_t TotalBytes() const;

    // The kill's side. Each Record* notes an item (its content kept first)
    // and gives its id, 0 when it cannot be kept; nothing it names may be
    // removed until Flush has said true. The kill time is taken once per
    // store object.
    uint32_t RecordOpenFile(HANDLE file, const std::wstring& path, const std::string& fingerprint,
                            ItemKind kind);
    uint32_t RecordPath(const std::wstring& path, ItemKind kind);
    uint32_t RecordValue(const ValueFacts& value);
    uint32_t RecordService(const ServiceFacts& service);
    uint32_t RecordTask(const TaskFacts& task);
    // Puts what was recorded since the last flush on the disk. False: none
    // of it is kept, and none of it may be removed.
    bool Flush();
    // An item recorded whose removal failed after all leaves again.
    void Forget(uint32_t id);
    // The index rewritten with every item, the journal gone.
    bool Compact();

    // The window's side. Restore puts one item back (a file at its path
    // with attributes and times, making missing folders; a value with its
    // type and data in its view; the hosts file, the current one kept first;
    // a service created again from its configuration; a task registered
    // again from its definition).
    PutBack Restore(const Item& item, bool replaceExisting);
    // Whether a file stands where the item goes back.
    bool TargetExists(const Item& item) const;
    // The items leave, content no item uses any more is deleted, and the
    // index is compacted.
    bool Remove(const std::vector<uint32_t>& ids);

private:
    std::wstring IndexPath() const;
    std::wstring JournalPath() const;
    std::wstring ContentPath(const std::string& fingerprint) const;
    bool KeepContent(HANDLE file, std::string& fingerprint, uint64_t size);
    uint32_t Add(Item item);
    bool OpenJournal();
    void SetAside(const std::wstring& path);
    bool ReadContent(const std::string& fingerprint, std::vector<uint8_t>& bytes) const;
    PutBack RestoreFile(const Item& item, bool replaceExisting);
    PutBack RestoreValue(const Item& item);
    PutBack RestoreService(const Item& item);  // quarantine_service.cpp
    PutBack RestoreTask(const Item& item);     // quarantine_task.cpp

    std::wstring folder_;
    bool opened_ = false;
    Refusal refusal_ = Refusal::None;
    std::vector<Item> items_;
    uint32_t nextId_ = 1;
    uint64_t killTime_ = 0;
    std::unordered_set<std::string> contentKept_;  // fingerprints whose content is on disk
    suite::UniqueHandle journal_;
    std::vector<uint8_t> pending_;      // frames not yet on the disk
    std::vector<uint32_t> pendingIds_;  // their items
    suite::CryptContext provider_;
};

}  // namespace purgex::quarantine
