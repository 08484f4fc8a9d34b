#include "locker/lock_operation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <ostream>
#include <streambuf>

#include "common/handles.h"
#include "common/mapped_file.h"
#include "common/scope.h"
#include "common/strong_crypto.h"
#include "common/text.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/md5.h"
#include "lockcore/strong.h"
#include "locker/path_parts.h"
#include "stub/unlock.h"
#include "uniui/single_byte.h"

namespace sealdex {

namespace {

WriteProbe g_writeProbe = nullptr;
PlacedProbe g_placedProbe = nullptr;
uint32_t g_strongIterations = lockcore::kStrongIterations;

constexpr DWORD kBlock = 1u << 20;

const wchar_t kUnchanged[] = L"\r\nThe original file is unchanged.";

LockOutcome Outcome(LockResult result, std::wstring message = {}, DWORD error = 0) {
    LockOutcome outcome;
    outcome.result = result;
    outcome.message = std::move(message);
    outcome.platformError = error;
    return outcome;
}

LockOutcome Refuse(std::wstring message) {
    return Outcome(LockResult::Refused, std::move(message));
}

LockOutcome Fail(std::wstring message, DWORD error = 0) {
    return Outcome(LockResult::Failed, std::move(message), error);
}

// A failed system call: its number and text, and that nothing was lost.
LockOutcome FailWithPlatformError(DWORD error, const wchar_t* what = nullptr) {
    std::wstring message = PlatformErrorText(error);
    if (what) message += std::wstring(L"\r\n") + what;
    return Fail(message + kUnchanged, error);
}

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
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

// Writes to the file in blocks, each through the test probe first; gives the
// platform's error code, 0 when all was written.
DWORD WriteToFile(HANDLE file, const uint8_t* data, size_t size) {
    std::vector<uint8_t> probed;
    while (size > 0) {
        const DWORD count = static_cast<DWORD>(std::min<size_t>(size, kBlock));
        const uint8_t* block = data;
        if (g_writeProbe) {
            probed.assign(data, data + count);
            if (const DWORD error = g_writeProbe(probed.data(), count)) return error;
            block = probed.data();
        }
        DWORD written = 0;
        if (!WriteFile(file, block, count, &written, nullptr)) return GetLastError();
        if (written != count) return ERROR_HANDLE_DISK_FULL;
        data += count;
        size -= count;
    }
    return 0;
}

// Passes what is written to a file handle in blocks, through the test probe;
// keeps the first error and writes nothing after it. A failure thrown inside
// (out of memory) is kept too: the stream would swallow it and leave a
// silently shortened file, so RethrowFailure hands it on afterwards.
class FileSink : public std::streambuf {
public:
    explicit FileSink(HANDLE file) : file_(file), buffer_(kBlock) {
        setp(buffer_.data(), buffer_.data() + kBlock);
    }
    DWORD error() const { return error_; }
    void RethrowFailure() const {
        if (thrown_) std::rethrow_exception(thrown_);
    }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }
    // Large pieces (the content) go straight to the file, not through the buffer.
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (static_cast<size_t>(size) < kBlock) return std::streambuf::xsputn(data, size);
        return Put(data, static_cast<size_t>(size)) ? size : 0;
    }

private:
    bool Drain() {
        const size_t size = static_cast<size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + kBlock);
        return Write(buffer_.data(), size);
    }
    bool Put(const char* data, size_t size) { return Drain() && Write(data, size); }
    bool Write(const char* data, size_t size) {
        try {
            WriteBlocks(data, size);
        } catch (...) {
            thrown_ = std::current_exception();
            error_ = ERROR_NOT_ENOUGH_MEMORY;
        }
        return error_ == 0;
    }
    void WriteBlocks(const char* data, size_t size) {
        if (error_ == 0) error_ = WriteToFile(file_, reinterpret_cast<const uint8_t*>(data), size);
    }

    HANDLE file_;
    std::vector<char> buffer_;
    std::exception_ptr thrown_;
    DWORD error_ = 0;
};

// Writes the locked file (lockcore/FORMAT.md) to a new file that nothing else
// may have, streaming the description instead of joining it in memory; the
// stub's reader checks the result before it counts. `made` names the file
// once it exists: the caller removes it unless the lock succeeds. Gives the
// platform's error code, 0 on success.
DWORD WriteNewLockedFile(const std::wstring& path, const std::vector<uint8_t>& stub,
                         const lockcore::LockedFileDescription& description, std::wstring& made) {
    if (!lockcore::LockedFileFits(stub.size(), description.SerializedSize())) return ERROR_FILE_TOO_LARGE;
    suite::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    made = path;
    DWORD error = 0;
    {
        FileSink sink(file.get());
        std::ostream out(&sink);
        lockcore::EmitLockedFile(out, stub, description);
        out.flush();
        sink.RethrowFailure();
        error = sink.error();
    }
    // On the disk before the original may go.
    if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
    return error;
}

// A name beside P that does not exist yet, for building the locked file.
std::wstring TemporaryName(const std::wstring& path) {
    std::wstring name = path + L".kvr";
    for (int n = 1; GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
        name = path + L"." + std::to_wstring(n) + L".kvr";
    return name;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The original file read again from its start, a stretch at a time, against
// what a read-back decodes: a sink of the stub's restore, so that a strong
// lock's content is compared as it expands and never held whole.
class OriginalComparison : public latchkin::ContentSink {
public:
    OriginalComparison(HANDLE original, uint64_t bytes) : original_(original), bytes_(bytes) {}

    bool Rewind() {
        compared_ = 0;
        LARGE_INTEGER start{};
        return SetFilePointerEx(original_, start, nullptr, FILE_BEGIN) != 0;
    }
    // The original's next bytes equal `bytes`.
    bool GoesOn(const std::vector<uint8_t>& bytes) {
        if (bytes.size() > bytes_ - compared_) return false;
        for (size_t at = 0; at < bytes.size();) {
            const size_t count = std::min<size_t>(kBlock, bytes.size() - at);
            block_.resize(count);
            if (!ReadAll(original_, block_.data(), count) ||
                !std::equal(block_.begin(), block_.end(), bytes.begin() + static_cast<ptrdiff_t>(at)))
                return false;
            at += count;
        }
        compared_ += bytes.size();
        return true;
    }
    bool Put(std::vector<uint8_t>& stretch) override {
        const bool same = GoesOn(stretch);
        stretch.clear();
        return same;
    }
    // Every byte of the original was matched.
    bool Whole() const { return compared_ == bytes_; }

private:
    const HANDLE original_;
    const uint64_t bytes_;
    uint64_t compared_ = 0;
    std::vector<uint8_t> block_;
};

struct Expected {
    const std::vector<uint8_t>* stub;
    std::string password;
    std::wstring hint, fileName;  // as the stub will show and restore them
    bool enciphered;
    HANDLE original;
    suite::AesGcm* strongKey = nullptr;  // a strong lock's derived key, used again
};

// The stub's own reading of the locked file, mapped as the stub maps itself:
// the stub image, then the intact description with the right check value,
// name, hint and form. Nothing when any differs.
std::optional<latchkin::OpenedLock> ReadLockedFile(const suite::MappedFile& file, const Expected& expected) {
    const size_t stubPart = expected.stub->size() - 1;
    if (file.size() < stubPart || !std::equal(file.data(), file.data() + stubPart, expected.stub->begin()))
        return std::nullopt;
    latchkin::OpenedLock opened = latchkin::OpenLock(file.data(), file.size());
    const latchkin::LockInfo& info = opened.info;
    const bool strong = expected.strongKey != nullptr;
    const auto shown = [&info, strong](const std::string& text) {
        return strong ? suite::FromCodePage(text, CP_UTF8) : uniui::FromSingleByte(text);
    };
    if (opened.status != latchkin::LoadStatus::Loaded || info.strong != strong ||
        !(strong ? lockcore::KeyCheckPasses(info.strongHead, *expected.strongKey)
                 : latchkin::PasswordAccepted(info, expected.password)) ||
        shown(info.fileName) != expected.fileName || shown(info.hint) != expected.hint ||
        info.enciphered != expected.enciphered)
        return std::nullopt;
    return opened;
}

// Reads the locked file back with the stub's own reading, and its content
// restored to exactly the original's bytes.
bool ReadsBackAsTheOriginal(const std::wstring& lockedPath, const Expected& expected, LockHost& host) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(expected.original, &size)) return false;
    OriginalComparison original(expected.original, static_cast<uint64_t>(size.QuadPart));
    latchkin::RecoveredContent recovered;
    {
        // The description goes at the end of this block, its content taken
        // rather than copied.
        std::optional<latchkin::OpenedLock> opened;
        {
            suite::MappedFile file;
            if (file.Open(lockedPath, lockcore::kMaxLockedFileBytes)) opened = ReadLockedFile(file, expected);
        }
        if (!opened) return false;
        // The window runs meanwhile; Stop counted for the enciphering only.
        lockcore::Work work(&host.Work(), lockcore::Work::Use::EventsOnly);
        if (!original.Rewind()) return false;
        recovered = latchkin::RecoverContent(*opened->description, opened->info, expected.password, work,
                                             expected.strongKey, expected.strongKey ? &original : nullptr);
    }
    // A strong lock's content was compared as it expanded; the others' whole.
    return recovered.ok && (expected.strongKey || original.GoesOn(recovered.bytes)) && original.Whole();
}

// The content of an enciphered locked file read back from the disk while the
// file is written, on a thread of its own: each stretch as soon as it is
// there, deciphered and expanded by the stub's own decoder and compared with
// the original as it goes. What it read is summed up in an MD5, which the
// stub's reading of the finished file must find again.
class ContentReadBack {
public:
    // `file` reads the file being written, whose content will lie at
    // `offset`; `original` is the original file's, for this object alone
    // until Wait returned.
    ContentReadBack(suite::UniqueHandle file, uint64_t offset, uint64_t bytes, std::string key,
                    HANDLE original, uint64_t originalBytes)
        : file_(std::move(file)),
          offset_(offset),
          bytes_(bytes),
          key_(std::move(key)),
          original_(original, originalBytes) {}
    ~ContentReadBack() {
        Abort();
        if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    }
    ContentReadBack(const ContentReadBack&) = delete;
    ContentReadBack& operator=(const ContentReadBack&) = delete;

    bool Start() {
        more_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (more_) thread_.reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
        return static_cast<bool>(thread_);
    }
    // The file now holds this many bytes, on the disk.
    void Written(uint64_t fileBytes) {
        written_ = fileBytes;
        SetEvent(more_.get());
    }
    void Abort() {
        abort_ = true;
        if (more_) SetEvent(more_.get());
    }
    // Waits for the end while the host's events run; false when the program
    // closes meanwhile.
    bool Wait(suite::WorkHost& host) {
        do {
            if (!host.PumpEvents()) return false;
        } while (WaitForSingleObject(thread_.get(), 10) == WAIT_TIMEOUT);
        return true;
    }
    // After Wait: whether all of it decoded to the original, and the MD5 of
    // what was read.
    bool ok() const { return ok_; }
    const uint8_t (&digest() const)[16] { return digest_; }
    // Where the content lies in the file, and its length.
    uint64_t offset() const { return offset_; }
    uint64_t bytes() const { return bytes_; }

private:
    // Stops the decoder when the lock gives up.
    class Abandoned : public suite::WorkHost {
    public:
        explicit Abandoned(const std::atomic<bool>& abort) : abort_(abort) {}
        bool StopRequested() const override { return abort_; }

    private:
        const std::atomic<bool>& abort_;
    };

    static DWORD WINAPI Run(void* self) {
        auto* readBack = static_cast<ContentReadBack*>(self);
        try {
            readBack->ok_ = readBack->ReadBack();
        } catch (...) {
            readBack->ok_ = false;
        }
        return 0;
    }

    // The content's bytes on the disk up to `at` and beyond it; 0 once the
    // lock gave up.
    uint64_t ReadyAfter(uint64_t at) {
        for (;;) {
            if (abort_) return 0;
            const uint64_t written = written_;
            if (written > offset_ + at) return std::min(written - offset_, bytes_) - at;
            WaitForSingleObject(more_.get(), INFINITE);
        }
    }

    bool ReadBack() {
        Abandoned abandoned(abort_);
        lockcore::Work work(&abandoned);
        lockcore::ImageDecoder decoder(bytes_, key_, work);
        lockcore::Md5 md5;
        std::vector<uint8_t> block(kBlock);
        if (!original_.Rewind()) return false;
        LARGE_INTEGER start{};
        start.QuadPart = static_cast<LONGLONG>(offset_);
        if (!SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN)) return false;
        for (uint64_t at = 0; at < bytes_;) {
            const uint64_t ready = ReadyAfter(at);
            if (ready == 0) return false;
            const size_t count = static_cast<size_t>(std::min<uint64_t>(ready, kBlock));
            if (!ReadAll(file_.get(), block.data(), count)) return false;
            md5.Update(block.data(), count);
            if (!decoder.Feed(block.data(), count) || !original_.GoesOn(decoder.Output())) return false;
            decoder.DropOutput();
            at += count;
        }
        if (!decoder.Finish().ok() || !original_.GoesOn(decoder.Output()) || !original_.Whole()) return false;
        md5.Final(digest_);
        return true;
    }

    suite::UniqueHandle file_;
    const uint64_t offset_, bytes_;
    const std::string key_;
    OriginalComparison original_;
    suite::UniqueHandle more_;
    suite::UniqueHandle thread_;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> abort_{false};
    bool ok_ = false;
    uint8_t digest_[16] = {};
};

// The MD5 of bytes in memory, taken on a thread of its own while the caller
// goes on (on the caller's when no thread starts). The bytes stay until it ends.
class DigestOnThread {
public:
    DigestOnThread(const uint8_t* data, size_t size) : data_(data), size_(size) {
        thread_.reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
        if (!thread_) Run(this);
    }
    ~DigestOnThread() {
        if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    }
    DigestOnThread(const DigestOnThread&) = delete;
    DigestOnThread& operator=(const DigestOnThread&) = delete;

    // Waits for it while the host's events run.
    bool Matches(const uint8_t (&digest)[16], suite::WorkHost& host) {
        while (thread_ && WaitForSingleObject(thread_.get(), 10) == WAIT_TIMEOUT) host.PumpEvents();
        return std::memcmp(digest, digest_, sizeof digest) == 0;
    }

private:
    static DWORD WINAPI Run(void* self) {
        auto* job = static_cast<DigestOnThread*>(self);
        lockcore::Md5 md5;
        md5.Update(job->data_, job->size_);
        md5.Final(job->digest_);
        return 0;
    }

    const uint8_t* data_;
    size_t size_;
    uint8_t digest_[16] = {};
    suite::UniqueHandle thread_;
};

// The stub's reading of the placed file must find there, where it was read
// back, the content the read-back thread saw: its bytes as they lie in the
// file are summed on a second thread while the stub's reading copies them.
bool FoundInPlace(const std::wstring& lockedPath, const Expected& expected, const std::string& key,
                  const ContentReadBack& readBack, suite::WorkHost& host) {
    suite::MappedFile file;
    if (!file.Open(lockedPath, lockcore::kMaxLockedFileBytes) || file.size() < readBack.offset() ||
        file.size() - readBack.offset() < readBack.bytes())
        return false;
    const uint8_t* const content = file.data() + readBack.offset();
    const size_t bytes = static_cast<size_t>(readBack.bytes());
    DigestOnThread digest(content, bytes);
    std::optional<latchkin::OpenedLock> opened = ReadLockedFile(file, expected);
    const std::vector<uint8_t>* stored =
        opened ? opened->description->FindBytes(opened->info.contentEntryName) : nullptr;
    return stored && stored->size() == bytes && std::equal(stored->begin(), stored->end(), content) &&
           lockcore::ContentKey(expected.password, opened->info.hint, opened->info.fileName) == key &&
           digest.Matches(readBack.digest(), host);
}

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

// Shows a key derivation's progress from `from` up to 99 % by the time it
// has taken against the time it should take, never reaching the end early.
class DerivationProgress : public suite::WorkHost {
public:
    DerivationProgress(suite::WorkHost& host, ULONGLONG expectedMs, int from)
        : host_(host),
          expectedMs_(expectedMs ? expectedMs : 1),
          from_(from),
          shown_(from),
          start_(GetTickCount64()) {}
    bool StopRequested() const override { return host_.StopRequested(); }
    bool PumpEvents() override {
        const ULONGLONG passed = std::min<ULONGLONG>(GetTickCount64() - start_, expectedMs_);
        const int percent = from_ + static_cast<int>((99 - from_) * passed / expectedMs_);
        if (percent > shown_) host_.SetProgress(shown_ = percent);
        return host_.PumpEvents();
    }

private:
    suite::WorkHost& host_;
    ULONGLONG expectedMs_;
    int from_, shown_;
    ULONGLONG start_;
};

// How long the stored count takes here, timed on a short run of the same kind.
ULONGLONG ExpectedDerivationMs(uint32_t iterations) {
    constexpr uint32_t kTimed = 10000;
    uint8_t salt[lockcore::kStrongSaltBytes] = {}, key[lockcore::kStrongKeyBytes];
    const ULONGLONG start = GetTickCount64();
    suite::Pbkdf2Sha256("x", 1, salt, sizeof salt, kTimed, key, sizeof key);
    return (GetTickCount64() - start + 1) * iterations / kTimed;
}

// Starts deriving a strong lock's key under a new salt, on its own thread:
// it takes longer than reading and compressing the file, which run meanwhile.
bool StartKeyUnderNewSalt(const std::string& password, lockcore::StrongHead& head,
                          suite::KeyDerivation& derivation) {
    head.iterations = g_strongIterations;
    head.chunkBytes = lockcore::kStrongChunkBytes;
    return suite::SystemRandom(head.salt, sizeof head.salt) &&
           suite::SystemRandom(head.prefix, sizeof head.prefix) &&
           derivation.Start(password, head.salt, head.iterations);
}

// A strong lock's content: the file compressed while its key is derived,
// then the HE3 form sealed chunk by chunk. Locked on success; `content` is
// used up.
LockResult SealStrong(std::vector<uint8_t>& content, suite::KeyDerivation& derivation,
                      lockcore::StrongHead& head, suite::AesGcm& aead, std::vector<uint8_t>& sealed,
                      LockHost& host) {
    host.SetStopEnabled(true);
    suite::ScopeExit stopOff([&host] { host.SetStopEnabled(false); });
    {
        const ULONGLONG expectedMs = ExpectedDerivationMs(head.iterations);
        lockcore::Work work(&host.Work());
        const lockcore::He3Status packed = lockcore::HuffmanEncode(content, work);
        if (packed == lockcore::He3Status::Aborted) return LockResult::Stopped;
        if (packed != lockcore::He3Status::Ok) return LockResult::Failed;
        // The key, when the compression did not outlast it.
        DerivationProgress progress(host.Work(), expectedMs, 50);
        uint8_t key[lockcore::kStrongKeyBytes];
        const suite::KeyDerivation::Outcome derived = derivation.Wait(progress, true, key);
        if (derived == suite::KeyDerivation::Outcome::Stopped) return LockResult::Stopped;
        const bool keyed = derived == suite::KeyDerivation::Outcome::Derived && aead.SetKey(key);
        SecureZeroMemory(key, sizeof key);
        if (!keyed) return LockResult::Failed;
    }
    head.formBytes = content.size();
    if (!lockcore::SealKeyCheck(head, aead)) return LockResult::Failed;
    // Sealing runs at memory speed: its events run, the bar stays where it is.
    lockcore::Work work(&host.Work(), lockcore::Work::Use::EventsOnly);
    std::optional<std::vector<uint8_t>> data = lockcore::SealStrongData(head, content, aead, work);
    if (!data) return LockResult::Failed;
    content = {};
    sealed = std::move(*data);
    return LockResult::Locked;
}

const wchar_t kNotReadBack[] = L"The locked file did not read back as the original file, so it was removed.";

// Asks what becomes of the original once the enciphering has ended; Refused
// when it is to be kept and its backup's name is taken.
LockOutcome ChooseOriginalFile(LockHost& host, const std::wstring& backupPath, bool& keep) {
    OriginalFile choice = host.OriginalFileChoice();
    if (choice == OriginalFile::Ask)
        choice = host.AskDeleteOriginal() ? OriginalFile::Delete : OriginalFile::Keep;
    keep = choice == OriginalFile::Keep;
    if (keep && Exists(backupPath))
        return Refuse(L"A file named " + Quoted(GetFileName(backupPath)) +
                      L" is already there, so the original file cannot be kept under that name. Please "
                      L"move or rename it, then lock again." +
                      kUnchanged);
    return Outcome(LockResult::Locked);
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

// An enciphered lock, its read-back overlapped with the writing: the file is
// compressed, then enciphered a block at a time straight into the locked
// file, while a second thread reads each block back from the disk and
// decodes it with the stub's decoder against the original. Once the file is
// complete and in place, the stub's reading of it must find there the
// content the second thread read. Locked when the original may be settled.
LockOutcome LockEnciphered(const LockRequest& request, const Expected& expected, lockcore::LockInputs& inputs,
                           std::vector<uint8_t>& content, const std::string& extension,
                           const std::string& key, uint64_t originalBytes, std::wstring& made,
                           std::optional<ContentReadBack>& readBack, LockHost& host) {
    const std::wstring& path = request.path;
    const std::wstring lockedPath = path + L".exe";
    const std::wstring backupPath = path + L".bak";
    const std::wstring temporary = TemporaryName(path);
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
        const lockcore::CipherResult started = encoding.Start(content, extension, key, work);
        if (!started.ok()) return encryptFailure(started);

        // The description is written around its content, which is enciphered
        // as it goes.
        std::string why;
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

        suite::UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return FailWithPlatformError(GetLastError());
        made = temporary;
        suite::UniqueHandle reading(CreateFileW(temporary.c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!reading) return FailWithPlatformError(GetLastError());
        const uint64_t offset = frame->before.size();
        readBack.emplace(std::move(reading), offset, image.size(), key, expected.original, originalBytes);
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
    const LockOutcome refused = ChooseOriginalFile(host, backupPath, keep);
    if (refused.result == LockResult::Refused) return refused;
    host.Work().PumpEvents();
    if (!MoveFileExW(temporary.c_str(), lockedPath.c_str(), MOVEFILE_WRITE_THROUGH))
        return FailWithPlatformError(GetLastError());
    made = lockedPath;
    std::vector<uint8_t>().swap(image);

    // The window runs meanwhile; Stop counted for the enciphering only.
    if (!readBack->Wait(host.Work()) || !readBack->ok()) return Fail(kNotReadBack + std::wstring(kUnchanged));
    if (g_placedProbe) g_placedProbe(lockedPath);
    if (!FoundInPlace(lockedPath, expected, key, *readBack, host.Work()))
        return Fail(kNotReadBack + std::wstring(kUnchanged));

    LockOutcome locked = Outcome(LockResult::Locked);
    locked.lockedPath = lockedPath;
    if (keep) locked.backupPath = backupPath;
    return locked;
}

LockOutcome Lock(const LockRequest& request, LockHost& host) {
    const std::wstring& path = request.path;
    const std::wstring fileName = GetFileName(path);
    if (path.empty() || fileName.empty()) return Refuse(L"Please select file!");
    if (request.password.empty()) return Refuse(L"Password error!");

    // The description holds single-byte texts: a name or password the code
    // page cannot keep would give a file that never opens again, or a
    // password weaker than the one typed; a hint would be shown changed.
    // A strong lock keeps them as UTF-8, which holds every character.
    const bool strong = request.strong;
    const auto exact = [strong](const std::wstring& text) {
        return strong ? std::optional<std::string>(suite::ToCodePage(text, CP_UTF8))
                      : uniui::ToSingleByteExact(text);
    };
    const std::optional<std::string> password = exact(request.password);
    if (!password)
        return Refuse(
            L"The password holds characters that the system's code page cannot keep, so it would "
            L"be weaker than typed. Please use other characters.");
    const std::optional<std::string> name = exact(fileName);
    if (!name)
        return Refuse(L"The file name " + Quoted(fileName) +
                      L" holds characters that the system's code page cannot keep, so the locked file could "
                      L"not give it back. Please rename the file, then lock it.");
    const std::wstring hintText = request.hint.empty() ? std::wstring(L"No hint!") : request.hint;
    const std::optional<std::string> hint = exact(hintText);
    if (!hint)
        return Refuse(
            L"The hint holds characters that the system's code page cannot keep, so the locked file would "
            L"show it changed. Please use other characters.");
    if (strong && (name->size() > 0xFFFF || hint->size() > 0xFFFF))
        return Refuse(L"The file name or the hint is too long for a locked file.");
    if (request.stub.empty() || request.stub.back() != 0) return Fail(L"The unlock program is missing.");

    lockcore::LockInputs inputs;
    inputs.passwordDigest = lockcore::PasswordDigest(*password);
    inputs.hint = *hint;
    inputs.fileName = *name;
    inputs.enciphered = request.encipher || strong;
    inputs.icon = request.icon;
    const std::string extension = lockcore::FileExtensionOf(uniui::ToSingleByte(path));

    // Held open while the lock runs: no other program may change or delete
    // it meanwhile, and one that holds it now is found before anything is written.
    suite::UniqueHandle original(CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!original) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return Refuse(L"The file " + Quoted(fileName) +
                          L" is in use by another program. Please close it there, then lock it.");
        return FailWithPlatformError(error);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(original.get(), &size)) return FailWithPlatformError(GetLastError());
    if (size.QuadPart == 0)
        return Refuse(L"The file " + Quoted(fileName) + L" is empty: there is nothing to lock.");
    // Before a byte is read: the largest content this file can give, in its
    // description, against the writer's own limit.
    const uint64_t contentBound = request.encipher
                                      ? lockcore::MaxCipherImageBytes(size.QuadPart, extension.size())
                                      : static_cast<uint64_t>(size.QuadPart);
    std::optional<uint64_t> descriptionBound = lockcore::DescriptionBytes(inputs, contentBound);
    lockcore::StrongHead head;
    if (strong) {
        head.name = *name;
        head.hint = *hint;
        head.formBytes = lockcore::MaxHe3FormBytes(size.QuadPart);
        descriptionBound =
            lockcore::BuildStrongDescription(head, {}, request.icon).SerializedSize() + head.DataBytes();
    }
    if (descriptionBound && !lockcore::LockedFileFits(request.stub.size(), *descriptionBound))
        return Refuse(L"The file " + Quoted(fileName) +
                      L" is too large to lock: with the unlock program, its locked file would pass 2 GB, "
                      L"the most a locked file can hold.");

    const std::wstring lockedPath = path + L".exe";
    const std::wstring backupPath = path + L".bak";
    if (Exists(lockedPath))
        return Refuse(L"A file named " + Quoted(GetFileName(lockedPath)) +
                      L" is already there. Please move or rename it, then lock again.");

    suite::KeyDerivation derivation;
    if (strong && !StartKeyUnderNewSalt(*password, head, derivation))
        return Fail(std::wstring(L"The file could not be encrypted.") + kUnchanged);

    std::vector<uint8_t> content(static_cast<size_t>(size.QuadPart));
    if (!ReadAll(original.get(), content.data(), content.size()))
        return FailWithPlatformError(GetLastError());

    const std::string key = lockcore::ContentKey(*password, *hint, *name);
    const Expected expected{&request.stub,  *password, hintText, fileName, request.encipher || strong,
                            original.get(), nullptr};
    // The file this lock made and has not kept yet: the temporary file, then
    // the locked file until it read back and the original was settled.
    // Removed on every way out but success, a thrown failure included.
    std::wstring made;
    suite::ScopeExit removeMade([&made] {
        if (!made.empty()) DeleteFileW(made.c_str());
    });
    if (request.encipher && !strong) {
        // Ends before the file it reads is removed.
        std::optional<ContentReadBack> readBack;
        LockOutcome locked = LockEnciphered(request, expected, inputs, content, extension, key,
                                            static_cast<uint64_t>(size.QuadPart), made, readBack, host);
        if (locked.result != LockResult::Locked) return locked;
        readBack.reset();
        original.reset();
        locked = SettledOriginal(std::move(locked), path);
        if (locked.result == LockResult::Locked) removeMade.Dismiss();
        return locked;
    }

    bool keep = false;
    suite::AesGcm strongKey;
    std::vector<uint8_t> sealed;
    if (strong) {
        const LockResult sealing = SealStrong(content, derivation, head, strongKey, sealed, host);
        if (sealing == LockResult::Stopped) return Outcome(LockResult::Stopped);
        if (sealing != LockResult::Locked)
            return Fail(std::wstring(L"The file could not be encrypted.") + kUnchanged);
        const LockOutcome refused = ChooseOriginalFile(host, backupPath, keep);
        if (refused.result == LockResult::Refused) return refused;
    }
    host.Work().PumpEvents();

    {
        inputs.content = std::move(content);
        std::string why;
        const auto description =
            strong ? std::optional<lockcore::LockedFileDescription>(
                         lockcore::BuildStrongDescription(head, std::move(sealed), request.icon))
                   : lockcore::BuildDescription(std::move(inputs), &why);
        if (!description)
            return Fail(L"The locked file could not be made: " + suite::FromAnsi(why) + L"." + kUnchanged);
        const std::wstring temporary = TemporaryName(path);
        if (const DWORD error = WriteNewLockedFile(temporary, request.stub, *description, made))
            return FailWithPlatformError(error);
        if (!MoveFileExW(temporary.c_str(), lockedPath.c_str(), MOVEFILE_WRITE_THROUGH))
            return FailWithPlatformError(GetLastError());
        made = lockedPath;
    }

    if (g_placedProbe) g_placedProbe(lockedPath);
    Expected readBack = expected;
    if (strong) readBack.strongKey = &strongKey;
    if (!ReadsBackAsTheOriginal(lockedPath, readBack, host))
        return Fail(kNotReadBack + std::wstring(kUnchanged));

    original.reset();
    LockOutcome locked = Outcome(LockResult::Locked);
    locked.lockedPath = lockedPath;
    if (keep) locked.backupPath = backupPath;
    locked = SettledOriginal(std::move(locked), path);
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

WriteProbe SetWriteProbe(WriteProbe probe) {
    const WriteProbe before = g_writeProbe;
    g_writeProbe = probe;
    return before;
}

PlacedProbe SetPlacedProbe(PlacedProbe probe) {
    const PlacedProbe before = g_placedProbe;
    g_placedProbe = probe;
    return before;
}

uint32_t SetStrongIterations(uint32_t iterations) {
    const uint32_t before = g_strongIterations;
    g_strongIterations =
        std::clamp(iterations, lockcore::kStrongMinIterations, lockcore::kStrongMaxIterations);
    return before;
}

}  // namespace sealdex
