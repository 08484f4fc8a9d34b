#include "cleaner/removal/file_removal.h"

#include <windows.h>

#include "common/file_find.h"
#include "common/handles.h"
#include "common/native_path.h"

namespace purgex {

namespace {

// Clears the attributes (a read-only file cannot be deleted) and marks the
// file for deletion when the handle closes.
bool DeleteThrough(HANDLE file) {
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic));
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
}

// No write sharing: while the handle is open nobody can change the file, so
// what was judged is what gets deleted. Deletion is shared so that a program
// that runs from the file (its image mapped) does not keep it from being
// judged.
constexpr DWORD kJudgeSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

suite::UniqueHandle OpenToJudge(const std::wstring& path, DWORD access) {
    return suite::UniqueHandle(CreateFileW(suite::NativePath(path).c_str(), access, kJudgeSharing, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The fingerprint of a file judged a copy: that of the one sample of its
// size, or empty when several samples share it (the store then takes it
// from the content).
std::string FingerprintOfCopy(HANDLE file, const SampleMatcher& matcher) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return {};
    std::string found;
    for (const Sample& sample : matcher.samples()) {
        if (!sample.contentRead || sample.size != static_cast<uint64_t>(size.QuadPart)) continue;
        if (!found.empty() && found != sample.fingerprint) return {};
        found = sample.fingerprint;
    }
    return found;
}

// Judges the file through the handle it is deleted with and keeps it in the
// store; 0 with `outcome` set when it is not to be deleted.
uint32_t JudgeAndKeep(HANDLE file, const std::wstring& path, const SampleMatcher& matcher,
                      quarantine::Store& store, FileOutcome& outcome) {
    switch (matcher.CheckOpenFile(file)) {
        case Verdict::NotACopy:
            outcome = FileOutcome::Changed;
            return 0;
        case Verdict::Unreadable:
            outcome = FileOutcome::Failed;
            return 0;
        case Verdict::Copy:
            break;
    }
    const uint32_t id =
        store.RecordOpenFile(file, path, FingerprintOfCopy(file, matcher), quarantine::ItemKind::File);
    // Not kept: not deleted, as a file that could not be.
    outcome = FileOutcome::Failed;
    return id;
}

// The processes running from a kept copy ended, and the copy deleted; a
// copy that stays leaves the store again.
FileOutcome DeleteKept(HANDLE file, uint32_t id, const std::wstring& path, RunningImages& images,
                       suite::WorkHost& host, quarantine::Store& store) {
    KillProcessesRunningFrom(path, images, host);
    if (DeleteThrough(file)) return FileOutcome::Deleted;
    // Something that started since the snapshot may run from it.
    images.Refresh();
    if (KillProcessesRunningFrom(path, images, host) && DeleteThrough(file)) return FileOutcome::Deleted;
    store.Forget(id);
    return FileOutcome::Failed;
}

FileOutcome DeleteIfCopy(HANDLE file, const std::wstring& path, const SampleMatcher& matcher,
                         RunningImages& images, suite::WorkHost& host, quarantine::Store& store) {
    FileOutcome outcome = FileOutcome::Failed;
    const uint32_t id = JudgeAndKeep(file, path, matcher, store, outcome);
    if (id == 0) return outcome;
    if (!store.Flush()) return FileOutcome::Failed;
    return DeleteKept(file, id, path, images, host, store);
}

}  // namespace

bool KillAndDeleteFile(const std::wstring& path, suite::WorkHost& host, quarantine::Store* store,
                       quarantine::ItemKind kind) {
    if (!host.PumpEvents()) return !suite::FileExists(path);
    // A folder of that name is left as it is, attributes included.
    if (!suite::FileExists(path)) return true;
    uint32_t id = 0;
    if (store && (!(id = store->RecordPath(path, kind)) || !store->Flush())) return false;
    KillProcessesRunningFrom(path, RunningImages(), host);
    const std::wstring target = suite::NativePath(path);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(target.c_str());
    const bool gone = !suite::FileExists(path);
    if (!gone && store) store->Forget(id);
    return gone;
}

FileOutcome DeleteCopy(const std::wstring& path, const SampleMatcher& matcher, RunningImages& images,
                       suite::WorkHost& host, quarantine::Store& store) {
    for (int attempt = 0;; ++attempt) {
        suite::UniqueHandle file = OpenToJudge(path, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES);
        if (file) return DeleteIfCopy(file.get(), path, matcher, images, host, store);
        // Held without delete sharing, or deletion denied: still judged,
        // through a handle that needs read access only, so that a file that
        // is no longer a copy says so.
        suite::UniqueHandle reader = OpenToJudge(path, GENERIC_READ);
        if (!reader) return suite::FileExists(path) ? FileOutcome::Failed : FileOutcome::Missing;
        const Verdict verdict = matcher.CheckOpenFile(reader.get());
        if (verdict == Verdict::NotACopy) return FileOutcome::Changed;
        if (verdict == Verdict::Unreadable || attempt > 0) return FileOutcome::Failed;
        // A copy: a process running from it may be what holds it. Once it
        // is ended, the file is opened, judged and deleted as one act again.
        reader.reset();
        images.Refresh();
        if (!KillProcessesRunningFrom(path, images, host)) return FileOutcome::Failed;
    }
}

bool DeleteCopies(const std::vector<std::wstring>& paths, const SampleMatcher& matcher, RunningImages& images,
                  suite::WorkHost& host, quarantine::Store& store, std::vector<FileOutcome>& outcomes) {
    outcomes.assign(paths.size(), FileOutcome::Failed);
    struct Kept {
        size_t index;
        suite::UniqueHandle file;
        uint32_t id;
    };
    std::vector<Kept> kept;
    kept.reserve(paths.size());
    bool goOn = true;
    for (size_t i = 0; i < paths.size() && goOn; ++i) {
        if (!host.PumpEvents()) {
            goOn = false;
            break;
        }
        suite::UniqueHandle file = OpenToJudge(paths[i], GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES);
        if (!file) {
            // Held by someone, or gone: the one-file way, which sorts it out.
            outcomes[i] = DeleteCopy(paths[i], matcher, images, host, store);
            continue;
        }
        const uint32_t id = JudgeAndKeep(file.get(), paths[i], matcher, store, outcomes[i]);
        if (id) kept.push_back({i, std::move(file), id});
    }
    // One flush for the batch, before any of it is deleted.
    if (!store.Flush()) return goOn;
    if (!goOn) {
        for (const Kept& k : kept) store.Forget(k.id);
        return false;
    }
    for (Kept& k : kept) {
        outcomes[k.index] = DeleteKept(k.file.get(), k.id, paths[k.index], images, host, store);
        k.file.reset();  // the deletion takes effect as the handle closes
    }
    return true;
}

}  // namespace purgex
