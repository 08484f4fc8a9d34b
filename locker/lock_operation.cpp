// The lock's flow: the inputs checked, the original opened and held, one of
// three ways to a locked file in place and read back (stored, enciphered,
// strong), then one settling of the original. The ways' parts are in
// lock_operation_write.cpp, lock_operation_read_back.cpp and
// lock_operation_strong.cpp.
#include "locker/lock_operation.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "common/handles.h"
#include "common/scope.h"
#include "common/strong_crypto.h"
#include "common/text.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "locker/lock_operation_parts.h"
#include "locker/path_parts.h"
#include "uniui/single_byte.h"

namespace sealdex {

namespace lock_parts {

LockOutcome Outcome(LockResult result, std::wstring message, DWORD error) {
    LockOutcome outcome;
    outcome.result = result;
    outcome.message = std::move(message);
    outcome.platformError = error;
    return outcome;
}

LockOutcome Refuse(std::wstring message) {
    return Outcome(LockResult::Refused, std::move(message));
}

LockOutcome Fail(std::wstring message, DWORD error) {
    return Outcome(LockResult::Failed, std::move(message), error);
}

LockOutcome FailWithPlatformError(DWORD error, const wchar_t* what) {
    std::wstring message = PlatformErrorText(error);
    if (what) message += std::wstring(L"\r\n") + what;
    return Fail(message + kUnchanged, error);
}

bool ReadAll(HANDLE file, uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(file, data, static_cast<DWORD>(std::min<size_t>(size, kBlock)), &got, nullptr) ||
            got == 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

}  // namespace lock_parts

namespace {

using namespace lock_parts;

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One lock: its inputs as they will be stored, and its files.
struct LockJob {
    explicit LockJob(const LockRequest& r) : request(r) {}
    LockJob(const LockJob&) = delete;
    LockJob& operator=(const LockJob&) = delete;
    ~LockJob() { suite::WipeText(password); }

    const LockRequest& request;
    bool strong = false;
    std::string password, name, hint;  // single-byte texts, or UTF-8 in a strong lock
    std::wstring fileName, hintText;   // as the stub will show and restore them
    std::string extension;             // the path's, for the CipherImage
    // P + ".exe", P + ".bak", and P + ".kvr", under which the locked file is
    // built: none of them may exist, so none is ever replaced.
    std::wstring lockedPath, backupPath, temporary;
    suite::UniqueHandle original;  // held open while the lock runs
    uint64_t originalBytes = 0;
    // The file this lock made and has not kept yet: the temporary file, then
    // the locked file until it read back and the original was settled.
    std::wstring made;

    // What the stub's reading must find in the locked file.
    Expected ExpectedInFile(suite::AesGcm* strongKey = nullptr) const {
        return {&request.stub, strongKey ? std::string() : password, hintText,
                fileName,      request.encipher || strong,           original.get(),
                strongKey};
    }
    // The way's end: the locked file in place, read back; the original to settle.
    LockOutcome Placed(bool keep) const {
        LockOutcome locked = Outcome(LockResult::Locked);
        locked.lockedPath = lockedPath;
        if (keep) locked.backupPath = backupPath;
        return locked;
    }
};

// ---- check ----

// The texts as they will be stored; a refusal when the lock cannot keep them.
std::optional<LockOutcome> CheckInputs(LockJob& job) {
    const LockRequest& request = job.request;
    const std::wstring& path = request.path;
    job.fileName = GetFileName(path);
    if (path.empty() || job.fileName.empty()) return Refuse(L"Please select file!");
    if (request.password.empty()) return Refuse(L"Password error!");

    // The description holds single-byte texts: a name or password the code
    // page cannot keep would give a file that never opens again, or a
    // password weaker than the one typed; a hint would be shown changed.
    // A strong lock keeps them as UTF-8, which holds every character.
    const bool strong = job.strong = request.strong;
    const auto exact = [strong](const std::wstring& text) {
        return strong ? std::optional<std::string>(suite::ToCodePage(text, CP_UTF8))
                      : uniui::ToSingleByteExact(text);
    };
    std::optional<std::string> password = exact(request.password);
    if (!password)
        return Refuse(
            L"The password holds characters that the system's code page cannot keep, so it would "
            L"be weaker than typed. Please use other characters.");
    job.password.swap(*password);
    const std::optional<std::string> name = exact(job.fileName);
    if (!name)
        return Refuse(L"The file name " + Quoted(job.fileName) +
                      L" holds characters that the system's code page cannot keep, so the locked file could "
                      L"not give it back. Please rename the file, then lock it.");
    job.name = *name;
    job.hintText = request.hint.empty() ? std::wstring(L"No hint!") : request.hint;
    const std::optional<std::string> hint = exact(job.hintText);
    if (!hint)
        return Refuse(
            L"The hint holds characters that the system's code page cannot keep, so the locked file would "
            L"show it changed. Please use other characters.");
    job.hint = *hint;
    if (strong && (job.name.size() > 0xFFFF || job.hint.size() > 0xFFFF))
        return Refuse(L"The file name or the hint is too long for a locked file.");
    if (request.stub.empty() || request.stub.back() != 0) return Fail(L"The unlock program is missing.");
    job.extension = lockcore::FileExtensionOf(uniui::ToSingleByte(path));
    return std::nullopt;
}

// The description's inputs of a lock that is not strong.
lockcore::LockInputs DescriptionInputs(const LockJob& job) {
    lockcore::LockInputs inputs;
    inputs.passwordDigest = lockcore::PasswordDigest(job.password);
    inputs.hint = job.hint;
    inputs.fileName = job.name;
    inputs.enciphered = job.request.encipher;
    inputs.icon = job.request.icon;
    return inputs;
}

// ---- open ----

// The original held open, its size within what a locked file can hold, and
// none of the lock's own names taken.
std::optional<LockOutcome> OpenOriginal(LockJob& job) {
    const LockRequest& request = job.request;
    const std::wstring& path = request.path;
    // Held open while the lock runs: no other program may change or delete
    // it meanwhile, and one that holds it now is found before anything is written.
    job.original.reset(CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!job.original) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return Refuse(L"The file " + Quoted(job.fileName) +
                          L" is in use by another program. Please close it there, then lock it.");
        return FailWithPlatformError(error);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(job.original.get(), &size)) return FailWithPlatformError(GetLastError());
    if (size.QuadPart == 0)
        return Refuse(L"The file " + Quoted(job.fileName) + L" is empty: there is nothing to lock.");
    job.originalBytes = static_cast<uint64_t>(size.QuadPart);

    // Before a byte is read: the largest content this file can give, in its
    // description, against the writer's own limit.
    std::optional<uint64_t> descriptionBound;
    if (job.strong) {
        lockcore::StrongHead head;
        head.name = job.name;
        head.hint = job.hint;
        head.formBytes = lockcore::MaxHe3FormBytes(job.originalBytes);
        descriptionBound =
            lockcore::BuildStrongDescription(head, {}, request.icon).SerializedSize() + head.DataBytes();
    } else {
        const uint64_t contentBound =
            request.encipher ? lockcore::MaxCipherImageBytes(job.originalBytes, job.extension.size())
                             : job.originalBytes;
        descriptionBound = lockcore::DescriptionBytes(DescriptionInputs(job), contentBound);
    }
    if (descriptionBound && !lockcore::LockedFileFits(request.stub.size(), *descriptionBound))
        return Refuse(L"The file " + Quoted(job.fileName) +
                      L" is too large to lock: with the unlock program, its locked file would pass 2 GB, "
                      L"the most a locked file can hold.");

    job.lockedPath = path + L".exe";
    job.backupPath = path + L".bak";
    job.temporary = path + L".kvr";
    for (const std::wstring* taken : {&job.lockedPath, &job.temporary})
        if (Exists(*taken))
            return Refuse(L"A file named " + Quoted(GetFileName(*taken)) +
                          L" is already there. Please move or rename it, then lock again.");
    return std::nullopt;
}

// ---- the three ways ----

// Builds the locked file under the temporary name and renames it into place,
// never replacing a file. Without `flush`, the caller puts it on the disk.
std::optional<LockOutcome> PlaceLockedFile(LockJob& job, const lockcore::LockedFileDescription& description,
                                           bool flush = true) {
    if (const DWORD error = WriteNewLockedFile(job.temporary, job.request.stub, description, job.made, flush))
        return FailWithPlatformError(error);
    if (!MoveFileExW(job.temporary.c_str(), job.lockedPath.c_str(), MOVEFILE_WRITE_THROUGH))
        return FailWithPlatformError(GetLastError());
    job.made = job.lockedPath;
    ProbePlaced(job.lockedPath);
    return std::nullopt;
}

// The original's bytes stored as they are.
LockOutcome LockStored(LockJob& job, std::vector<uint8_t>& content, LockHost& host) {
    host.Work().PumpEvents();
    {
        lockcore::LockInputs inputs = DescriptionInputs(job);
        inputs.content = std::move(content);
        std::string why;
        const auto description = lockcore::BuildDescription(std::move(inputs), &why);
        if (!description)
            return Fail(L"The locked file could not be made: " + suite::FromAnsi(why) + L"." + kUnchanged);
        if (auto failed = PlaceLockedFile(job, *description)) return *failed;
    }
    if (!ReadsBackAsTheOriginal(job.lockedPath, job.ExpectedInFile(), host))
        return Fail(kNotReadBack + std::wstring(kUnchanged));
    return job.Placed(false);
}

// Asks what becomes of the original once the enciphering has ended; Refused
// when it is to be kept and its backup's name is taken.
std::optional<LockOutcome> ChooseOriginalFile(const LockJob& job, LockHost& host, bool& keep) {
    OriginalFile choice = host.OriginalFileChoice();
    if (choice == OriginalFile::Ask)
        choice = host.AskDeleteOriginal() ? OriginalFile::Delete : OriginalFile::Keep;
    keep = choice == OriginalFile::Keep;
    if (keep && Exists(job.backupPath))
        return Refuse(L"A file named " + Quoted(GetFileName(job.backupPath)) +
                      L" is already there, so the original file cannot be kept under that name. Please "
                      L"move or rename it, then lock again." +
                      kUnchanged);
    return std::nullopt;
}

// Compressed and sealed under a key derived on its own thread, started before
// the file was read.
LockOutcome LockStrong(LockJob& job, std::vector<uint8_t>& content, suite::KeyDerivation& derivation,
                       lockcore::StrongHead& head, LockHost& host) {
    suite::AesGcm key;
    std::vector<uint8_t> sealed;
    const LockResult sealing = SealStrong(content, derivation, head, key, sealed, host);
    if (sealing == LockResult::Stopped) return Outcome(LockResult::Stopped);
    if (sealing != LockResult::Locked)
        return Fail(std::wstring(L"The file could not be encrypted.") + kUnchanged);
    bool keep = false;
    if (auto refused = ChooseOriginalFile(job, host, keep)) return *refused;
    host.Work().PumpEvents();
    if (auto failed = PlaceLockedFile(
            job, lockcore::BuildStrongDescription(head, std::move(sealed), job.request.icon), false))
        return *failed;
    // On the disk while it is read back, and before the original may go.
    FlushOnThread flush(job.lockedPath);
    if (!ReadsBackAsTheOriginal(job.lockedPath, job.ExpectedInFile(&key), host))
        return Fail(kNotReadBack + std::wstring(kUnchanged));
    if (const DWORD error = flush.Wait(host.Work())) return FailWithPlatformError(error);
    return job.Placed(keep);
}

// Enciphered, its read-back overlapped with the writing: the file is
// compressed, then enciphered a block at a time straight into the locked
// file, while a second thread reads each block back from the disk and
// decodes it with the stub's decoder against the original. Once the file is
// complete and in place, the stub's reading of it must find there the
// content the second thread read.
LockOutcome LockEnciphered(LockJob& job, std::vector<uint8_t>& content, LockHost& host) {
    const LockRequest& request = job.request;
    const std::string key = lockcore::ContentKey(job.password, job.hint, job.name);
    std::optional<ContentReadBack> readBack;  // ends before the file it reads is removed
    std::vector<uint8_t> image;
    {
        lockcore::Work work(&host.Work());
        host.SetStopEnabled(true);
        suite::ScopeExit stopOff([&host, &work] {
            host.SetStopEnabled(false);
            work.Busy(false);
            work.ResetProgress();
        });
        lockcore::ImageEncoding encoding;
        const auto encryptFailure = [](const lockcore::CipherResult& result) {
            if (result.status == lockcore::CipherStatus::EncodeStopped) return Outcome(LockResult::Stopped);
            return Fail(L"The file could not be encrypted: " + suite::FromAnsi(result.errorText) + L"." +
                        kUnchanged);
        };
        const lockcore::CipherResult started = encoding.Start(content, job.extension, key, work);
        if (!started.ok()) return encryptFailure(started);

        // The description is written around its content, which is enciphered
        // as it goes.
        std::string why;
        lockcore::LockInputs inputs = DescriptionInputs(job);
        inputs.content = std::move(content);
        std::optional<lockcore::LockedFileDescription> description =
            lockcore::BuildDescription(std::move(inputs), &why);
        const auto located = description ? lockcore::LocateContent(*description) : std::nullopt;
        const std::string entry = located ? located->entryName : std::string();
        const auto frame =
            located ? lockcore::FrameLockedFile(request.stub, *description, entry, &why) : std::nullopt;
        if (!frame)
            return Fail(L"The locked file could not be made: " + suite::FromAnsi(why) + L"." + kUnchanged);
        image = std::move(*description->TakeBytes(entry));
        description.reset();

        suite::UniqueHandle file(CreateFileW(job.temporary.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return FailWithPlatformError(GetLastError());
        job.made = job.temporary;
        suite::UniqueHandle reading(CreateFileW(job.temporary.c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!reading) return FailWithPlatformError(GetLastError());
        const uint64_t offset = frame->before.size();
        readBack.emplace(std::move(reading), offset, image.size(), key, job.original.get(),
                         job.originalBytes);
        if (!readBack->Start()) return FailWithPlatformError(GetLastError());

        DWORD error = WriteToFile(file.get(), frame->before.data(), frame->before.size());
        for (size_t at = 0; error == 0 && at < image.size();) {
            const size_t end = std::min<size_t>(image.size(), at + kBlock);
            const lockcore::CipherResult enciphered = encoding.EncipherTo(image, end, work);
            if (!enciphered.ok()) return encryptFailure(enciphered);
            error = WriteToFile(file.get(), image.data() + at, end - at);
            if (error == 0) readBack->Written(offset + end);
            at = end;
        }
        if (error == 0) error = WriteToFile(file.get(), frame->after.data(), frame->after.size());
        // On the disk before the original may go.
        if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
        if (error != 0) return FailWithPlatformError(error);
    }

    bool keep = false;
    if (auto refused = ChooseOriginalFile(job, host, keep)) return *refused;
    host.Work().PumpEvents();
    if (!MoveFileExW(job.temporary.c_str(), job.lockedPath.c_str(), MOVEFILE_WRITE_THROUGH))
        return FailWithPlatformError(GetLastError());
    job.made = job.lockedPath;
    std::vector<uint8_t>().swap(image);

    // The window runs meanwhile; Stop counted for the enciphering only.
    if (!readBack->Wait(host.Work()) || !readBack->ok()) return Fail(kNotReadBack + std::wstring(kUnchanged));
    ProbePlaced(job.lockedPath);
    if (!FoundInPlace(job.lockedPath, job.ExpectedInFile(), key, *readBack, host.Work()))
        return Fail(kNotReadBack + std::wstring(kUnchanged));
    return job.Placed(keep);
}

// ---- settling ----

// Deletes P or renames it to P + ".bak", never replacing a file.
DWORD SettleOriginal(const std::wstring& path, const std::wstring& backup, bool keep) {
    if (keep) return MoveFileExW(path.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str())) return 0;
    const DWORD error = GetLastError();
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), attributes);
    return error;
}

// Deletes P or renames it to P + ".bak" (as `locked` says) once the locked
// file read back.
LockOutcome SettledOriginal(LockOutcome locked, const std::wstring& path) {
    const bool keep = !locked.backupPath.empty();
    if (const DWORD error = SettleOriginal(path, path + L".bak", keep))
        return FailWithPlatformError(error,
                                     keep ? L"The original file could not be renamed to .bak, so the "
                                            L"locked file was removed."
                                          : L"The original file could not be deleted, so the locked file "
                                            L"was removed.");
    return locked;
}

// ---- the flow ----

LockOutcome Lock(const LockRequest& request, LockHost& host) {
    LockJob job(request);
    if (auto refused = CheckInputs(job)) return *refused;
    if (auto refused = OpenOriginal(job)) return *refused;

    lockcore::StrongHead head;
    suite::KeyDerivation derivation;
    if (job.strong && !StartKeyUnderNewSalt(job.password, head, derivation))
        return Fail(std::wstring(L"The file could not be encrypted.") + kUnchanged);
    std::vector<uint8_t> content(static_cast<size_t>(job.originalBytes));
    if (!ReadAll(job.original.get(), content.data(), content.size()))
        return FailWithPlatformError(GetLastError());
    if (job.strong) {
        head.name = job.name;
        head.hint = job.hint;
    }

    // Removed on every way out but success, a thrown failure included.
    suite::ScopeExit removeMade([&job] {
        if (!job.made.empty()) DeleteFileW(job.made.c_str());
    });
    LockOutcome locked = job.strong         ? LockStrong(job, content, derivation, head, host)
                         : request.encipher ? LockEnciphered(job, content, host)
                                            : LockStored(job, content, host);
    if (locked.result != LockResult::Locked) return locked;
    job.original.reset();
    locked = SettledOriginal(std::move(locked), request.path);
    if (locked.result == LockResult::Locked) removeMade.Dismiss();
    return locked;
}

}  // namespace

LockOutcome LockSelectedFile(const LockRequest& request, LockHost& host) {
    try {
        return Lock(request, host);
    } catch (const std::bad_alloc&) {
        return Fail(std::wstring(L"There is not enough memory to lock this file.") + kUnchanged);
    } catch (const std::exception& e) {
        return Fail(L"The file could not be locked: " + suite::FromAnsi(e.what()) + L"." + kUnchanged);
    }
}

bool IsLockedBefore(const std::wstring& path) {
    const auto description = lockcore::ReadDescriptionFile(std::filesystem::path(path));
    return description && (!description->ReadText(lockcore::EntryName(lockcore::kPasswordEntry)).empty() ||
                           lockcore::IsStrongDescription(*description));
}

std::wstring PlatformErrorText(unsigned long code) {
    return L"Error: " + std::to_wstring(code) + L" - " + suite::SystemErrorText(code);
}

}  // namespace sealdex
