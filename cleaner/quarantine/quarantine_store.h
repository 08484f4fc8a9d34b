// The quarantine on disk: %ProgramData%\Purgex\Quarantine, made on first
// use with rights for SYSTEM and Administrators only. A kill records what
// it is about to remove and flushes the record before the removal; the
// quarantine window puts items back or deletes them for good. Content is
// kept once per fingerprint, sealed; the index is written beside itself and
// renamed into place, and between two such rewrites each record goes to an
// append-only journal, so a kill of many copies costs one small record each
// and never rewrites the index per copy. The index and every journal frame
// carry a MAC under the store's key; one Purgex at a time holds the store.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cleaner/quarantine/quarantine_format.h"
#include "cleaner/quarantine/store_access.h"
#include "cleaner/quarantine/store_key.h"
#include "common/handles.h"

namespace purgex::quarantine {

// %ProgramData%\Purgex\Quarantine through the platform's known folder;
// empty when that folder cannot be found.
std::wstring DefaultFolder();

// How long a second Purgex waits for the store before it says so.
constexpr DWORD kStoreWaitMs = 10000;

// Why a store could not be opened; nothing of it is then read, kept or
// put back, and a kill deletes nothing.
enum class OpenProblem {
    None,
    NoFolder,            // it cannot be made, or a file in it cannot be read
    Busy,                // another Purgex holds it
    Untrusted,           // a folder or file of it has rights only administrators may have
    NeedsAdministrator,  // a store of the earlier form, which only an administrator takes over
};

// The messages, "%s" the place they name.
constexpr wchar_t kStoreBusyMessage[] = L"Kho cach ly dang duoc dung. Hay thu lai sau.";
constexpr wchar_t kNoStoreMessage[] = L"Khong mo duoc kho cach ly:\n%s";
constexpr wchar_t kUntrustedMessage[] =
    L"Kho cach ly khong an toan, khong dung den:\n%s\n(%s). Chi SYSTEM va Administrators duoc co quyen ghi o "
    L"day.";
constexpr wchar_t kNeedsAdministratorMessage[] =
    L"Kho cach ly cu can duoc mo mot lan boi quan tri vien (Administrators) de chuyen sang dang moi:\n%s";
constexpr wchar_t kRefusedMessage[] =
    L"Kho cach ly: %s. Danh sach nay da duoc de rieng ra, khong dung den:\n%s";
constexpr wchar_t kDamagedTailMessage[] =
    L"Kho cach ly: nhat ky bi hong. Cac ban ghi truoc cho hong van duoc giu; phan hong da duoc chep ra:\n%s";

// What became of an item the window tried to put back.
enum class PutBack {
    Done,      // in place; the item may leave the store
    Exists,    // a file stands there and replacing it was not allowed
    Mismatch,  // the kept content no longer has the recorded fingerprint
    Failed,    // it could not be written
};

class Store {
public:
    // `folder` empty: DefaultFolder(), whose Purgex folder gets the store's
    // rights too. `access`: the platform's when null.
    explicit Store(std::wstring folder = {}, StoreAccess* access = nullptr);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::wstring& folder() const { return folder_; }

    // Makes the folders when missing, takes the store (waiting up to
    // kStoreWaitMs while another Purgex holds it, `whileWaiting` called
    // between tries: false gives up), checks the rights of its folders and
    // files, and reads the index and the journal once. A store of the
    // earlier form, unsigned and with inherited rights, is taken over once
    // by an administrator: rights set, records checked, signed. An index
    // that is refused is never trusted: it is set aside (renamed "*.bad")
    // and the store goes on from what remains; of a journal, every frame
    // before the first bad one is kept and the rest copied aside, and the
    // journal is cut back to them. False, with problem() saying why, when
    // the store cannot be used at all.
    bool Open(const std::function<bool()>& whileWaiting = {});
    OpenProblem problem() const { return problem_; }
    // The message for problem(), naming the place.
    std::wstring ProblemText() const;
    // A refused index or journal, and a journal's damaged tail: the
    // message, naming where each was set aside; empty when nothing was.
    std::wstring RefusalMessage() const;
    // Where the damaged tail went; empty when there was none.
    const std::wstring& damagedTail() const { return tail_; }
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
    // A folder about to be shown again, with the attributes that hid it.
    uint32_t RecordFolder(const std::wstring& path, uint32_t attributes);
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
    // again from its definition; a folder's attributes). A file is put back
    // over one standing there only with `replaceExisting`, and never over
    // one that appeared after the caller looked.
    PutBack Restore(const Item& item, bool replaceExisting);
    // Whether a file stands where the item goes back.
    bool TargetExists(const Item& item) const;
    // The items leave, content no item uses any more is deleted, and the
    // index is compacted.
    bool Remove(const std::vector<uint32_t>& ids);

private:
    std::wstring IndexPath() const;
    std::wstring JournalPath() const;
    std::wstring KeyPath() const;
    std::wstring ContentPath(const std::string& fingerprint) const;
    bool Refuse(OpenProblem problem, const std::wstring& place, Trust trust = Trust::Trusted);
    bool MakeFolders();
    bool TakeLock(const std::function<bool()>& whileWaiting);
    bool JudgeAll(const std::vector<std::wstring>& paths, bool ownerOnly);
    bool TakeOver();
    bool LoadKey(bool& takingOver);
    bool FinishTakeOver();
    bool ReadIndex(bool takingOver, IndexContent& index);
    bool ReadJournal(bool takingOver, JournalContent& journal);
    bool KeepDamagedTail(const std::vector<uint8_t>& bytes, size_t goodBytes);
    std::wstring SetAside(const std::wstring& path);
    bool KeepContent(HANDLE file, std::string& fingerprint, uint64_t size);
    bool ContentHolds(const std::string& fingerprint, uint64_t size, std::vector<uint8_t>* bytes) const;
    std::string Digest(const std::vector<uint8_t>& bytes) const;
    uint32_t Add(Item item);
    bool OpenJournal();
    PutBack RestoreFile(const Item& item, bool replaceExisting);
    PutBack RestoreValue(const Item& item);
    PutBack RestoreFolder(const Item& item);
    PutBack RestoreService(const Item& item);  // quarantine_service.cpp
    PutBack RestoreTask(const Item& item);     // quarantine_task.cpp

    std::wstring folder_;
    std::vector<std::wstring> ownFolders_;  // made with the store's rights, outermost first
    StoreAccess& access_;
    Viewer viewer_;
    bool opened_ = false;
    OpenProblem problem_ = OpenProblem::None;
    std::wstring problemPlace_;
    Trust problemTrust_ = Trust::Trusted;
    Refusal refusal_ = Refusal::None;
    std::wstring setAside_;  // where a refused index or journal went
    std::wstring tail_;      // where a journal's damaged tail went
    suite::UniqueHandle lock_;
    StoreKey key_;
    std::vector<Item> items_;
    uint32_t nextId_ = 1;
    uint64_t killTime_ = 0;
    uint64_t recordBytes_ = 0;                     // of every item's record, bounding the index
    std::unordered_set<std::string> contentKept_;  // fingerprints whose content is on disk and holds
    suite::UniqueHandle journal_;
    std::vector<uint8_t> pending_;      // frames not yet on the disk
    std::vector<uint32_t> pendingIds_;  // their items
    mutable suite::CryptContext provider_;
};

}  // namespace purgex::quarantine
