#include "cleaner/quarantine/quarantine_store.h"

#include <shlobj.h>

#include <algorithm>

#include "cleaner/quarantine/quarantine_settings.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/native_path.h"

namespace purgex::quarantine {

namespace {

// Content larger than this is not kept (the removal never matches such a
// file; a hosts file or autorun.inf that large is not one).
constexpr uint64_t kMaxContent = 64ull << 20;

uint64_t Ticks(const FILETIME& t) {
    return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

FILETIME FileTimeOf(uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const auto ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, ask, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

std::vector<uint8_t> ReadAllFrom(HANDLE file, uint64_t size, bool& ok) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    LARGE_INTEGER start{};
    ok = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
    size_t got = 0;
    while (ok && got < bytes.size()) {
        DWORD chunk = 0;
        ok = ReadFile(file, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &chunk, nullptr) &&
             chunk > 0;
        got += chunk;
    }
    return bytes;
}

HKEY HiveKeyOf(uint8_t hive) {
    switch (hive) {
        case 1:
            return HKEY_CLASSES_ROOT;
        case 2:
            return HKEY_CURRENT_USER;
        case 3:
            return HKEY_LOCAL_MACHINE;
        default:
            return nullptr;
    }
}

// Every folder on the way to `path`'s own folder.
void MakeFoldersFor(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
}

}  // namespace

std::wstring DefaultFolder() {
    PWSTR known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known)) && known)
        folder = std::wstring(known) + L"\\Purgex\\Quarantine";
    CoTaskMemFree(known);
    return folder;
}

Store::Store(std::wstring folder) : folder_(folder.empty() ? DefaultFolder() : std::move(folder)) {}

Store::~Store() {
    Flush();
}

std::wstring Store::IndexPath() const {
    return folder_ + L"\\index.pqx";
}

std::wstring Store::JournalPath() const {
    return folder_ + L"\\journal.pqj";
}

std::wstring Store::ContentPath(const std::string& fingerprint) const {
    return folder_ + L"\\" + std::wstring(fingerprint.begin(), fingerprint.end()) + L".pqc";
}

void Store::SetAside(const std::wstring& path) {
    for (int n = 0; n < 100; ++n) {
        const std::wstring aside = path + L"." + std::to_wstring(n) + L".bad";
        if (MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return;
    }
}

bool Store::Open() {
    if (opened_) return true;
    if (folder_.empty()) return false;
    MakeFoldersFor(folder_ + L"\\");
    const DWORD attributes = GetFileAttributesW(folder_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;

    IndexContent index;
    const suite::FileContent indexBytes = suite::ReadFileContent(IndexPath(), kMaxContent);
    const bool hasIndex = suite::FileExists(IndexPath());
    if (hasIndex) {
        if (!indexBytes.complete && indexBytes.error != ERROR_FILE_TOO_LARGE) return false;
        index = indexBytes.complete ? ParseIndex(indexBytes.bytes.data(), indexBytes.bytes.size())
                                    : IndexContent{Refusal::Damaged, 1, {}};
        if (index.refusal != Refusal::None) {
            refusal_ = index.refusal;
            SetAside(IndexPath());
            index = IndexContent{};
        }
    }
    JournalContent journal;
    const bool hasJournal = suite::FileExists(JournalPath());
    if (hasJournal) {
        const suite::FileContent bytes = suite::ReadFileContent(JournalPath(), kMaxContent);
        journal = bytes.complete ? ParseJournal(bytes.bytes.data(), bytes.bytes.size())
                                 : JournalContent{Refusal::Damaged, {}, {}, false};
        if (journal.refusal != Refusal::None) {
            if (refusal_ == Refusal::None) refusal_ = journal.refusal;
            SetAside(JournalPath());
            journal = JournalContent{};
        }
    }
    items_ = MergeItems(index, journal, nextId_);
    opened_ = true;
    // A journal left by a kill that did not end (or a cut-short tail): into
    // the index now, so that appends start from a sound journal.
    if (suite::FileExists(JournalPath())) Compact();
    return true;
}

uint64_t Store::TotalBytes() const {
    uint64_t total = 0;
    for (const suite::FoundEntry& entry : suite::FindEntries(folder_ + L"\\*"))
        if (!entry.folder()) total += entry.size;
    return total;
}

uint32_t Store::Add(Item item) {
    if (killTime_ == 0) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        killTime_ = Ticks(now);
    }
    item.id = nextId_++;
    item.killTime = killTime_;
    const std::vector<uint8_t> frame = JournalItemFrame(item);
    pending_.insert(pending_.end(), frame.begin(), frame.end());
    pendingIds_.push_back(item.id);
    // At the end: a kill of many copies must not move every item per copy.
    items_.push_back(std::move(item));
    return items_.back().id;
}

// The content of a file of `size` bytes open for reading, kept once per
// fingerprint. An empty `fingerprint` is taken from the content; a given one
// must be the content's.
bool Store::KeepContent(HANDLE file, std::string& fingerprint, uint64_t size) {
    if (!fingerprint.empty() && contentKept_.count(fingerprint)) return true;
    if (!fingerprint.empty()) {
        // Already there from an earlier kill: whole when its length holds.
        const std::optional<uint64_t> stored = suite::FileSize(ContentPath(fingerprint));
        if (stored && *stored == size + 16) {
            contentKept_.insert(fingerprint);
            return true;
        }
    }
    if (size > kMaxContent) return false;
    bool read = false;
    const std::vector<uint8_t> bytes = ReadAllFrom(file, size, read);
    if (!read) return false;
    if (!provider_) provider_ = suite::OpenDigestProvider();
    const std::string digest = provider_ ? suite::DigestText(provider_, bytes) : suite::DigestText(bytes);
    if (digest.empty() || (!fingerprint.empty() && digest != fingerprint)) return false;
    fingerprint = digest;
    if (!contentKept_.count(digest)) {
        const std::optional<uint64_t> stored = suite::FileSize(ContentPath(digest));
        if (!(stored && *stored == size + 16) &&
            !suite::ReplaceWholeFile(ContentPath(digest), SealContent(bytes, settings::kContentKey)))
            return false;
        contentKept_.insert(digest);
    }
    return true;
}

uint32_t Store::RecordOpenFile(HANDLE file, const std::wstring& path, const std::string& fingerprint,
                               ItemKind kind) {
    if (!Open()) return 0;
    // The basic facts and the size: far cheaper than the whole-file query,
    // which also asks for the name (this runs once per copy of a kill).
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileSizeEx(file, &size))
        return 0;
    Item item;
    item.kind = kind;
    item.file.path = path;
    item.file.attributes = basic.FileAttributes;
    item.file.creationTime = static_cast<uint64_t>(basic.CreationTime.QuadPart);
    item.file.accessTime = static_cast<uint64_t>(basic.LastAccessTime.QuadPart);
    item.file.writeTime = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
    item.file.size = static_cast<uint64_t>(size.QuadPart);
    item.file.fingerprint = fingerprint;
    if (!KeepContent(file, item.file.fingerprint, item.file.size)) return 0;
    return Add(std::move(item));
}

uint32_t Store::RecordPath(const std::wstring& path, ItemKind kind) {
    suite::UniqueHandle file(CreateFileW(suite::NativePath(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? RecordOpenFile(file.get(), path, {}, kind) : 0;
}

uint32_t Store::RecordValue(const ValueFacts& value) {
    if (!Open() || value.data.size() > kMaxValueData) return 0;
    Item item;
    item.kind = ItemKind::RegistryValue;
    item.value = value;
    return Add(std::move(item));
}

uint32_t Store::RecordService(const ServiceFacts& service) {
    if (!Open() || service.name.empty()) return 0;
    Item item;
    item.kind = ItemKind::Service;
    item.service = service;
    return Add(std::move(item));
}

uint32_t Store::RecordTask(const TaskFacts& task) {
    if (!Open() || task.path.empty() || task.definition.size() > kMaxDefinitionUnits) return 0;
    Item item;
    item.kind = ItemKind::Task;
    item.task = task;
    return Add(std::move(item));
}

bool Store::OpenJournal() {
    if (journal_) return true;
    const bool fresh = !suite::FileExists(JournalPath());
    journal_.reset(CreateFileW(JournalPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!journal_) return false;
    if (fresh && !WriteAll(journal_.get(), JournalHeader())) {
        journal_.reset();
        DeleteFileW(JournalPath().c_str());
        return false;
    }
    return true;
}

bool Store::Flush() {
    if (pending_.empty()) return true;
    const bool written =
        OpenJournal() && WriteAll(journal_.get(), pending_) && FlushFileBuffers(journal_.get());
    if (!written) {
        // Not on the disk: those items are not kept, and a journal that may
        // hold part of them is closed; the next Open drops a torn tail.
        const std::unordered_set<uint32_t> lost(pendingIds_.begin(), pendingIds_.end());
        items_.erase(std::remove_if(items_.begin(), items_.end(),
                                    [&](const Item& item) { return lost.count(item.id) != 0; }),
                     items_.end());
        journal_.reset();
    }
    pending_.clear();
    pendingIds_.clear();
    return written;
}

void Store::Forget(uint32_t id) {
    if (id == 0) return;
    items_.erase(
        std::remove_if(items_.begin(), items_.end(), [&](const Item& item) { return item.id == id; }),
        items_.end());
    const std::vector<uint8_t> frame = JournalForgetFrame(id);
    pending_.insert(pending_.end(), frame.begin(), frame.end());
}

bool Store::Compact() {
    if (!opened_) return true;
    Flush();
    if (!suite::ReplaceWholeFile(IndexPath(), IndexBytes(nextId_, items_))) return false;
    journal_.reset();
    DeleteFileW(JournalPath().c_str());
    return true;
}

bool Store::ReadContent(const std::string& fingerprint, std::vector<uint8_t>& bytes) const {
    const suite::FileContent sealed = suite::ReadFileContent(ContentPath(fingerprint), kMaxContent + 16);
    return sealed.complete && OpenContent(sealed.bytes, settings::kContentKey, bytes);
}

bool Store::TargetExists(const Item& item) const {
    return HoldsFile(item.kind) && suite::FileExists(item.file.path);
}

PutBack Store::Restore(const Item& item, bool replaceExisting) {
    if (!Open()) return PutBack::Failed;
    switch (item.kind) {
        case ItemKind::RegistryValue:
            return RestoreValue(item);
        case ItemKind::Service:
            return RestoreService(item);
        case ItemKind::Task:
            return RestoreTask(item);
        case ItemKind::File:
        case ItemKind::Hosts:
        case ItemKind::Autorun:
            break;
    }
    return RestoreFile(item, replaceExisting);
}

PutBack Store::RestoreFile(const Item& item, bool replaceExisting) {
    const FileFacts& f = item.file;
    std::vector<uint8_t> bytes;
    if (!ReadContent(f.fingerprint, bytes)) return PutBack::Mismatch;
    if (!provider_) provider_ = suite::OpenDigestProvider();
    const std::string digest = provider_ ? suite::DigestText(provider_, bytes) : suite::DigestText(bytes);
    if (bytes.size() != f.size || digest != f.fingerprint) return PutBack::Mismatch;
    const bool exists = suite::FileExists(f.path);
    if (exists && !replaceExisting && item.kind != ItemKind::Hosts) return PutBack::Exists;
    if (exists && item.kind == ItemKind::Hosts) {
        // The hosts file in place now is kept before the old one returns.
        if (!RecordPath(f.path, ItemKind::Hosts) || !Flush()) return PutBack::Failed;
    }
    const std::wstring target = suite::NativePath(f.path);
    MakeFoldersFor(target);
    const std::wstring temp = target + L".pqr";
    {
        suite::UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return PutBack::Failed;
        bool written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
        const FILETIME created = FileTimeOf(f.creationTime), accessed = FileTimeOf(f.accessTime),
                       writtenAt = FileTimeOf(f.writeTime);
        written = written && SetFileTime(file.get(), &created, &accessed, &writtenAt);
        if (!written) {
            file.reset();
            DeleteFileW(temp.c_str());
            return PutBack::Failed;
        }
    }
    if (exists) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return PutBack::Failed;
    }
    SetFileAttributesW(target.c_str(), f.attributes ? f.attributes : FILE_ATTRIBUTE_NORMAL);
    return PutBack::Done;
}

PutBack Store::RestoreValue(const Item& item) {
    const ValueFacts& v = item.value;
    HKEY root = HiveKeyOf(v.hive);
    if (!root) return PutBack::Failed;
    const REGSAM view = v.view == 32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    suite::RegKey key;
    if (RegCreateKeyExW(root, v.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return PutBack::Failed;
    return RegSetValueExW(key.get(), v.name.c_str(), 0, v.type, v.data.data(),
                          static_cast<DWORD>(v.data.size())) == ERROR_SUCCESS
               ? PutBack::Done
               : PutBack::Failed;
}

bool Store::Remove(const std::vector<uint32_t>& ids) {
    if (!Open()) return false;
    const std::unordered_set<uint32_t> gone(ids.begin(), ids.end());
    std::unordered_set<std::string> dropped;
    for (const Item& item : items_)
        if (gone.count(item.id) && HoldsFile(item.kind)) dropped.insert(item.file.fingerprint);
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const Item& item) { return gone.count(item.id) != 0; }),
                 items_.end());
    if (!Compact()) return false;
    // Content goes only once the index no longer names it.
    for (const Item& item : items_)
        if (HoldsFile(item.kind)) dropped.erase(item.file.fingerprint);
    for (const std::string& fingerprint : dropped) {
        DeleteFileW(ContentPath(fingerprint).c_str());
        contentKept_.erase(fingerprint);
    }
    return true;
}

}  // namespace purgex::quarantine
