#include "cleaner/quarantine/quarantine_store.h"

#include <shlobj.h>

#include <algorithm>

#include "cleaner/quarantine/quarantine_settings.h"
#include "cleaner/scan/registry_read.h"
#include "common/file_beside.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/native_path.h"
#include "common/whole_file.h"

namespace purgex::quarantine {

namespace {

// Content larger than this is not kept (the removal never matches such a
// file; a hosts file or autorun.inf that large is not one).
constexpr uint64_t kMaxContent = 64ull << 20;
// An index or journal larger than this is not read; the store takes no
// item that would bring its records past the second, which leaves room for
// the journal's frames around the same records.
constexpr uint64_t kMaxStoreFileBytes = 256ull << 20;
constexpr uint64_t kMaxRecordedBytes = 192ull << 20;
constexpr DWORD kLockRetryMs = 50;
// Names tried for a file set aside before giving up (each taken one is an
// earlier one's).
constexpr int kAsideNames = 100;

uint64_t Ticks(const FILETIME& t) {
    return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

FILETIME FileTimeOf(uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The store keeps a value's hive as its number.
HKEY HiveKeyOf(uint8_t hive) {
    return HiveKey(static_cast<Hive>(hive));
}

// Every folder on the way to `path`'s own folder.
void MakeFoldersFor(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each "%s" of the pattern in turn.
std::wstring Formatted(const wchar_t* pattern, std::initializer_list<std::wstring> details) {
    std::wstring text(pattern);
    size_t from = 0;
    for (const std::wstring& detail : details) {
        const size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos) break;
        text.replace(at, 2, detail);
        from = at + detail.size();
    }
    return text;
}

std::wstring ProgramDataFolder() {
    PWSTR known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known)) && known) folder = known;
    CoTaskMemFree(known);
    return folder;
}

// The attributes a program can give a folder; the others (a folder, a
// reparse point, compressed) are the file system's own.
constexpr DWORD kFolderSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                  FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

std::wstring DefaultFolder() {
    const std::wstring data = ProgramDataFolder();
    return data.empty() ? data : data + L"\\Purgex\\Quarantine";
}

Store::Store(std::wstring folder, StoreAccess* access)
    : folder_(folder.empty() ? DefaultFolder() : std::move(folder)),
      access_(access ? *access : PlatformAccess()) {
    // The machine's store owns its Purgex folder too; a store elsewhere
    // (tests, benchmarks) only its own.
    const size_t slash = folder_.rfind(L'\\');
    if (folder_ == DefaultFolder() && slash != std::wstring::npos)
        ownFolders_.push_back(folder_.substr(0, slash));
    ownFolders_.push_back(folder_);
}

Store::~Store() {
    Flush();
}

std::wstring Store::IndexPath() const {
    return folder_ + L"\\index.pqx";
}

std::wstring Store::JournalPath() const {
    return folder_ + L"\\journal.pqj";
}

std::wstring Store::KeyPath() const {
    return folder_ + L"\\key.pqk";
}

std::wstring Store::ContentPath(const std::string& fingerprint) const {
    return folder_ + L"\\" + std::wstring(fingerprint.begin(), fingerprint.end()) + L".pqc";
}

bool Store::Refuse(OpenProblem problem, const std::wstring& place, Trust trust) {
    problem_ = problem;
    problemPlace_ = place;
    problemTrust_ = trust;
    lock_.reset();
    return false;
}

std::wstring Store::ProblemText() const {
    switch (problem_) {
        case OpenProblem::None:
            break;
        case OpenProblem::NoFolder:
            return Formatted(kNoStoreMessage, {problemPlace_});
        case OpenProblem::Busy:
            return kStoreBusyMessage;
        case OpenProblem::Untrusted:
            return Formatted(kUntrustedMessage, {problemPlace_, TrustText(problemTrust_)});
        case OpenProblem::NeedsAdministrator:
            return Formatted(kNeedsAdministratorMessage, {problemPlace_});
    }
    return {};
}

std::wstring Store::RefusalMessage() const {
    std::wstring text;
    if (refusal_ != Refusal::None) text = Formatted(kRefusedMessage, {RefusalText(refusal_), setAside_});
    if (!tail_.empty()) text += (text.empty() ? L"" : L"\n\n") + Formatted(kDamagedTailMessage, {tail_});
    return text;
}

std::wstring Store::SetAside(const std::wstring& path) {
    for (int n = 0; n < kAsideNames; ++n) {
        const std::wstring aside = path + L"." + std::to_wstring(n) + L".bad";
        if (MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return aside;
    }
    return {};
}

bool Store::MakeFolders() {
    if (ownFolders_.size() == 1) MakeFoldersFor(folder_);
    for (const std::wstring& folder : ownFolders_) {
        if (!Exists(folder) && !access_.MakeFolder(folder) && !Exists(folder))
            return Refuse(OpenProblem::NoFolder, folder);
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Refuse(OpenProblem::NoFolder, folder);
    }
    return true;
}

bool Store::JudgeAll(const std::vector<std::wstring>& paths, bool ownerOnly) {
    for (const std::wstring& path : paths) {
        if (!Exists(path)) continue;
        const Trust trust = JudgeObject(access_.Query(path), viewer_, ownerOnly);
        if (trust != Trust::Trusted) return Refuse(OpenProblem::Untrusted, path, trust);
    }
    return true;
}

// A lock file opened without sharing: a second Purgex waits for it.
bool Store::TakeLock(const std::function<bool()>& whileWaiting) {
    const std::wstring path = folder_ + L"\\lock.pql";
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        lock_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, StoreFileSecurity(),
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (lock_) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return Refuse(OpenProblem::NoFolder, path);
        if (GetTickCount64() - start >= kStoreWaitMs || (whileWaiting && !whileWaiting()))
            return Refuse(OpenProblem::Busy, folder_);
        Sleep(kLockRetryMs);
    }
}

// An old store's folders and files, first judged by their owners alone
// (their rights were inherited), then given the store's rights and judged
// whole. A file someone else owns is not taken over.
bool Store::TakeOver() {
    if (!viewer_.administrator) return Refuse(OpenProblem::NeedsAdministrator, folder_);
    const std::vector<std::wstring> records = {IndexPath(), JournalPath(), KeyPath()};
    if (!JudgeAll(records, true)) return false;
    for (const std::wstring& folder : ownFolders_) access_.Protect(folder);
    for (const suite::FoundEntry& entry : suite::FindEntries(folder_ + L"\\*"))
        if (!entry.folder()) access_.Protect(folder_ + L"\\" + entry.name);
    std::vector<std::wstring> all = ownFolders_;
    all.insert(all.end(), records.begin(), records.end());
    return JudgeAll(all, false);
}

bool Store::LoadKey(bool& takingOver) {
    uint8_t secret[kKeyBytes] = {};
    KeyState state = KeyState::TakingOver;
    const bool have = Exists(KeyPath());
    if (have) {
        const suite::FileContent content = suite::ReadFileContent(KeyPath(), 64);
        if (!content.complete || !ParseKeyFile(content.bytes.data(), content.bytes.size(), state, secret))
            return Refuse(OpenProblem::NoFolder, KeyPath());
    }
    takingOver = !have || state == KeyState::TakingOver;
    if (takingOver && !TakeOver()) return false;
    if (!takingOver) {
        std::vector<std::wstring> all = ownFolders_;
        all.insert(all.end(), {IndexPath(), JournalPath(), KeyPath()});
        if (!JudgeAll(all, false)) return false;
    }
    if (!have) {
        // Made once, by the store that holds the lock, readable by SYSTEM
        // and Administrators only.
        const std::vector<uint8_t> bytes =
            StoreKey::NewSecret(secret) ? KeyFileBytes(KeyState::TakingOver, secret) : std::vector<uint8_t>();
        suite::UniqueHandle file(CreateFileW(KeyPath().c_str(), GENERIC_WRITE, 0, StoreFileSecurity(),
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        const bool made = !bytes.empty() && file && suite::WriteAll(file.get(), bytes) &&
                          FlushFileBuffers(file.get()) && CloseHandle(file.release());
        if (!made) {
            if (file) {
                file.reset();
                DeleteFileW(KeyPath().c_str());
            }
            return Refuse(OpenProblem::NoFolder, KeyPath());
        }
    }
    const bool set = key_.Set(secret);
    SecureZeroMemory(secret, sizeof secret);
    return set || Refuse(OpenProblem::NoFolder, KeyPath());
}

// Everything signed under the key, then the key marked in use: from then on
// only signed files are read.
bool Store::FinishTakeOver() {
    if (!Compact()) return false;
    uint8_t secret[kKeyBytes] = {};
    KeyState state = KeyState::TakingOver;
    const suite::FileContent content = suite::ReadFileContent(KeyPath(), 64);
    if (!content.complete || !ParseKeyFile(content.bytes.data(), content.bytes.size(), state, secret))
        return false;
    suite::FileBeside file(KeyPath(), StoreFileSecurity());
    const bool done = file.Create() && file.Write(KeyFileBytes(KeyState::InUse, secret)) &&
                      file.Place(MOVEFILE_REPLACE_EXISTING);
    SecureZeroMemory(secret, sizeof secret);
    return done;
}

bool Store::ReadIndex(bool takingOver, IndexContent& index) {
    index = IndexContent{};
    if (!Exists(IndexPath())) return true;
    const suite::FileContent content = suite::ReadFileContent(IndexPath(), kMaxStoreFileBytes);
    // One that cannot be read is not damaged: the store cannot be opened.
    if (!content.complete) return Refuse(OpenProblem::NoFolder, IndexPath());
    const uint8_t* data = content.bytes.data();
    const size_t size = content.bytes.size();
    index = takingOver && IsUnsignedForm(data, size) ? ParseUnsignedIndex(data, size)
                                                     : ParseIndex(data, size, key_);
    if (index.refusal != Refusal::None) {
        refusal_ = index.refusal;
        setAside_ = SetAside(IndexPath());
        index = IndexContent{};
        return true;
    }
    recordBytes_ = size;
    return true;
}

// The tail after the last good frame, copied into a file of its own beside
// the journal; then the journal cut back to its good frames.
bool Store::KeepDamagedTail(const std::vector<uint8_t>& bytes, size_t goodBytes) {
    std::wstring kept;
    for (int n = 0; n < kAsideNames && kept.empty(); ++n) {
        const std::wstring aside = JournalPath() + L"." + std::to_wstring(n) + L".tail";
        suite::UniqueHandle file(CreateFileW(aside.c_str(), GENERIC_WRITE, 0, StoreFileSecurity(), CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        if (suite::WriteAll(file.get(), bytes.data() + goodBytes, bytes.size() - goodBytes) &&
            FlushFileBuffers(file.get()) && CloseHandle(file.release())) {
            kept = aside;
            break;
        }
        file.reset();
        DeleteFileW(aside.c_str());
        return false;
    }
    if (kept.empty()) return false;
    tail_ = kept;
    suite::UniqueHandle journal(CreateFileW(JournalPath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(goodBytes);
    return journal && SetFilePointerEx(journal.get(), at, nullptr, FILE_BEGIN) &&
           SetEndOfFile(journal.get()) && FlushFileBuffers(journal.get());
}

bool Store::ReadJournal(bool takingOver, JournalContent& journal) {
    journal = JournalContent{};
    if (!Exists(JournalPath())) return true;
    const suite::FileContent content = suite::ReadFileContent(JournalPath(), kMaxStoreFileBytes);
    // Locked, too large, unreadable: not damaged, and nothing is set aside.
    if (!content.complete) return Refuse(OpenProblem::NoFolder, JournalPath());
    const uint8_t* data = content.bytes.data();
    const size_t size = content.bytes.size();
    journal = takingOver && IsUnsignedForm(data, size) ? ParseUnsignedJournal(data, size)
                                                       : ParseJournal(data, size, key_);
    if (journal.refusal != Refusal::None) {
        if (refusal_ == Refusal::None) {
            refusal_ = journal.refusal;
            setAside_ = SetAside(JournalPath());
        } else {
            SetAside(JournalPath());
        }
        journal = JournalContent{};
        return true;
    }
    // Appends behind damage would be lost to the next reader.
    if (journal.tail() && !KeepDamagedTail(content.bytes, journal.goodBytes))
        return Refuse(OpenProblem::NoFolder, JournalPath());
    recordBytes_ += journal.goodBytes;
    return true;
}

bool Store::Open(const std::function<bool()>& whileWaiting) {
    if (opened_) return true;
    if (problem_ != OpenProblem::None) return false;
    if (folder_.empty()) return Refuse(OpenProblem::NoFolder, L"%ProgramData%\\Purgex\\Quarantine");
    viewer_ = access_.Who();
    // Nothing is made or read in a folder that leads elsewhere or that
    // someone else owns.
    if (!MakeFolders() || !JudgeAll(ownFolders_, true) || !TakeLock(whileWaiting)) return false;
    bool takingOver = false;
    if (!LoadKey(takingOver)) return false;
    IndexContent index;
    JournalContent journal;
    if (!ReadIndex(takingOver, index) || !ReadJournal(takingOver, journal)) return false;
    items_ = MergeItems(std::move(index), std::move(journal), nextId_);
    opened_ = true;
    if (takingOver) {
        if (!FinishTakeOver()) {
            opened_ = false;
            items_.clear();
            return Refuse(OpenProblem::NoFolder, IndexPath());
        }
        return true;
    }
    // A journal left by a kill that did not end: into the index now.
    if (Exists(JournalPath())) Compact();
    return true;
}

uint64_t Store::TotalBytes() const {
    uint64_t total = 0;
    for (const suite::FoundEntry& entry : suite::FindEntries(folder_ + L"\\*"))
        if (!entry.folder()) total += entry.size;
    return total;
}

uint32_t Store::Add(Item item) {
    if (!opened_ || items_.size() >= kMaxRecords || nextId_ > kLastId) return 0;
    if (killTime_ == 0) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        killTime_ = Ticks(now);
    }
    item.id = nextId_;
    item.killTime = killTime_;
    const std::vector<uint8_t> frame = JournalItemFrame(item, key_);
    if (frame.empty() || recordBytes_ + frame.size() > kMaxRecordedBytes) return 0;
    ++nextId_;
    recordBytes_ += frame.size();
    pending_.insert(pending_.end(), frame.begin(), frame.end());
    pendingIds_.push_back(item.id);
    // At the end: a kill of many copies must not move every item per copy.
    items_.push_back(std::move(item));
    return items_.back().id;
}

std::string Store::Digest(const std::vector<uint8_t>& bytes) const {
    if (!provider_) provider_ = suite::OpenDigestProvider();
    return provider_ ? suite::DigestText(provider_, bytes) : suite::DigestText(bytes);
}

// Whether the kept content of `fingerprint` is whole: the store's own file,
// its header and length, and the fingerprint of what it opens to.
bool Store::ContentHolds(const std::string& fingerprint, uint64_t size, std::vector<uint8_t>* bytes) const {
    const std::wstring path = ContentPath(fingerprint);
    if (!Exists(path) || JudgeObject(access_.Query(path), viewer_) != Trust::Trusted) return false;
    const suite::FileContent sealed = suite::ReadFileContent(path, kMaxContent + kSealHeaderBytes);
    std::vector<uint8_t> opened;
    if (!sealed.complete || !OpenContent(sealed.bytes, settings::kContentKey, opened) ||
        opened.size() != size || Digest(opened) != fingerprint)
        return false;
    if (bytes) *bytes = std::move(opened);
    return true;
}

// The content of a file of `size` bytes open for reading, kept once per
// fingerprint. An empty `fingerprint` is taken from the content; a given one
// must be the content's. A content file already there is trusted only when
// it holds; otherwise it is written again.
bool Store::KeepContent(HANDLE file, std::string& fingerprint, uint64_t size) {
    if (!fingerprint.empty() && contentKept_.count(fingerprint)) return true;
    if (size > kMaxContent) return false;
    const suite::FileContent content = suite::ReadOpenFile(file, kMaxContent);
    if (!content.complete || content.bytes.size() != size) return false;
    const std::string digest = Digest(content.bytes);
    if (digest.empty() || (!fingerprint.empty() && digest != fingerprint)) return false;
    fingerprint = digest;
    if (contentKept_.count(digest)) return true;
    if (!ContentHolds(digest, size, nullptr) &&
        !suite::ReplaceWholeFile(ContentPath(digest), SealContent(content.bytes, settings::kContentKey)))
        return false;
    contentKept_.insert(digest);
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
    if (!Open()) return 0;
    Item item;
    item.kind = ItemKind::RegistryValue;
    item.value = value;
    return Add(std::move(item));
}

uint32_t Store::RecordService(const ServiceFacts& service) {
    if (!Open()) return 0;
    Item item;
    item.kind = ItemKind::Service;
    item.service = service;
    return Add(std::move(item));
}

uint32_t Store::RecordTask(const TaskFacts& task) {
    if (!Open()) return 0;
    Item item;
    item.kind = ItemKind::Task;
    item.task = task;
    return Add(std::move(item));
}

uint32_t Store::RecordFolder(const std::wstring& path, uint32_t attributes) {
    if (!Open()) return 0;
    Item item;
    item.kind = ItemKind::Folder;
    item.file.path = path;
    item.file.attributes = attributes;
    return Add(std::move(item));
}

bool Store::OpenJournal() {
    if (journal_) return true;
    if (!Exists(JournalPath())) {
        // Made here, never taken over from anyone.
        journal_.reset(CreateFileW(JournalPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!journal_) return false;
        if (!suite::WriteAll(journal_.get(), JournalHeader())) {
            journal_.reset();
            DeleteFileW(JournalPath().c_str());
            return false;
        }
        return true;
    }
    // Read, and cut back to its good frames, when the store opened.
    journal_.reset(CreateFileW(JournalPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(journal_);
}

bool Store::Flush() {
    if (pending_.empty()) return true;
    const bool written = opened_ && OpenJournal() && suite::WriteAll(journal_.get(), pending_) &&
                         FlushFileBuffers(journal_.get());
    if (!written) {
        // Not on the disk: those items are not kept, and a journal that may
        // hold part of them is closed; the next Open keeps what came before.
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
    const std::vector<uint8_t> frame = JournalForgetFrame(id, key_);
    pending_.insert(pending_.end(), frame.begin(), frame.end());
}

bool Store::Compact() {
    if (!opened_) return true;
    Flush();
    const std::vector<uint8_t> index = IndexBytes(nextId_, items_, key_);
    if (index.empty() || !suite::ReplaceWholeFile(IndexPath(), index)) return false;
    journal_.reset();
    DeleteFileW(JournalPath().c_str());
    recordBytes_ = index.size();
    return true;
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
        case ItemKind::Folder:
            return RestoreFolder(item);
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
    if (!ContentHolds(f.fingerprint, f.size, &bytes)) return PutBack::Mismatch;
    const bool hosts = item.kind == ItemKind::Hosts;
    const bool exists = suite::FileExists(f.path);
    if (exists && !replaceExisting && !hosts) return PutBack::Exists;
    if (exists && hosts) {
        // The hosts file in place now is kept before the old one returns.
        if (!RecordPath(f.path, ItemKind::Hosts) || !Flush()) return PutBack::Failed;
    }
    const std::wstring target = suite::NativePath(f.path);
    MakeFoldersFor(target);
    suite::FileBeside file(f.path);
    const FILETIME created = FileTimeOf(f.creationTime), accessed = FileTimeOf(f.accessTime),
                   written = FileTimeOf(f.writeTime);
    if (!file.Create() || !file.Write(bytes) || !SetFileTime(file.handle(), &created, &accessed, &written))
        return PutBack::Failed;
    // A file that appeared since the caller looked is not replaced.
    const DWORD replace = exists && (replaceExisting || hosts) ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!file.Place(replace, true))
        return file.error() == ERROR_ALREADY_EXISTS || file.error() == ERROR_FILE_EXISTS ? PutBack::Exists
                                                                                         : PutBack::Failed;
    SetFileAttributesW(target.c_str(), f.attributes ? f.attributes : FILE_ATTRIBUTE_NORMAL);
    return PutBack::Done;
}

PutBack Store::RestoreValue(const Item& item) {
    const ValueFacts& v = *item.value;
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

// Hidden again as it was; never through a link to elsewhere.
PutBack Store::RestoreFolder(const Item& item) {
    const std::wstring folder = suite::NativePath(item.file.path);
    const DWORD now = GetFileAttributesW(folder.c_str());
    if (now == INVALID_FILE_ATTRIBUTES || !(now & FILE_ATTRIBUTE_DIRECTORY) ||
        (now & FILE_ATTRIBUTE_REPARSE_POINT))
        return PutBack::Failed;
    const DWORD attributes = item.file.attributes & kFolderSettable;
    return SetFileAttributesW(folder.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL)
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
