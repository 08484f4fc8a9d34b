// What the lock's source files share, and nothing a caller uses:
// lock_operation.cpp is the flow (check, open, one of three ways, the
// settling), lock_operation_write.cpp writes a locked file in blocks,
// lock_operation_read_back.cpp reads it back as the stub does, and
// lock_operation_strong.cpp derives and seals a strong lock.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/strong_crypto.h"
#include "common/thread.h"
#include "common/work_host.h"
#include "lockcore/bag.h"
#include "lockcore/md5.h"
#include "lockcore/strong.h"
#include "locker/lock_operation.h"
#include "stub/unlock.h"

namespace sealdex::lock_parts {

constexpr DWORD kBlock = 1u << 20;

inline constexpr wchar_t kUnchanged[] = L"\r\nThe original file is unchanged.";
inline constexpr wchar_t kNotReadBack[] =
    L"The locked file did not read back as the original file, so it was removed.";

LockOutcome Outcome(LockResult result, std::wstring message = {}, DWORD error = 0);
LockOutcome Refuse(std::wstring message);
LockOutcome Fail(std::wstring message, DWORD error = 0);
// A failed system call: its number and text, and that nothing was lost.
LockOutcome FailWithPlatformError(DWORD error, const wchar_t* what = nullptr);

bool ReadAll(HANDLE file, uint8_t* data, size_t size);

// ---- lock_operation_write.cpp ----

// Writes to the file in blocks, each through the test probe first; gives the
// platform's error code, 0 when all was written.
DWORD WriteToFile(HANDLE file, const uint8_t* data, size_t size);

// Writes the locked file (lockcore/FORMAT.md) to a new file that nothing else
// may have, streaming the description instead of joining it in memory; the
// stub's reader checks the result before it counts. `made` names the file
// once it exists: the caller removes it unless the lock succeeds. Gives the
// platform's error code, 0 on success. Without `flush`, the caller puts it
// on the disk (FlushOnThread) before the original may go.
DWORD WriteNewLockedFile(const std::wstring& path, const std::vector<uint8_t>& stub,
                         const lockcore::LockedFileDescription& description, std::wstring& made,
                         bool flush = true);

// A written file put on the disk on a thread of its own while the caller
// reads it back.
class FlushOnThread {
public:
    explicit FlushOnThread(const std::wstring& path);
    ~FlushOnThread() { thread_.Join(); }
    FlushOnThread(const FlushOnThread&) = delete;
    FlushOnThread& operator=(const FlushOnThread&) = delete;
    // Waits for it while the host's events run: the platform's error code, 0
    // once the file is on the disk.
    DWORD Wait(suite::WorkHost& host);

    void operator()();  // the flushing thread

private:
    suite::UniqueHandle file_;
    DWORD error_ = 0;
    suite::Thread thread_;  // last: joined before the rest goes
};

// Called once the locked file is complete and in place (a test seam).
void ProbePlaced(const std::wstring& lockedPath);

// ---- lock_operation_read_back.cpp ----

// What the stub's reading of a locked file must find there.
struct Expected {
    const std::vector<uint8_t>* stub;
    std::string password;         // as stored; empty for a strong lock, whose key is given instead
    std::wstring hint, fileName;  // as the stub will show and restore them
    bool enciphered;
    HANDLE original;
    suite::AesGcm* strongKey = nullptr;  // a strong lock's derived key, used again
};

// The original file read again from its start, a stretch at a time, against
// what a read-back decodes: a sink of the stub's restore, so that a strong
// lock's content is compared as it expands and never held whole.
class OriginalComparison : public latchkin::ContentSink {
public:
    OriginalComparison(HANDLE original, uint64_t bytes) : original_(original), bytes_(bytes) {}

    bool Rewind();
    // The original's next bytes equal `bytes`.
    bool GoesOn(const std::vector<uint8_t>& bytes);
    bool Put(std::vector<uint8_t>& stretch) override;
    // Every byte of the original was matched.
    bool Whole() const { return compared_ == bytes_; }

private:
    const HANDLE original_;
    const uint64_t bytes_;
    uint64_t compared_ = 0;
    std::vector<uint8_t> block_;
};

// Each stretch compared with the original on a thread of its own while the
// next one expands, as the stub writes them; a stretch that differs stops it.
class ComparisonOnThread : public latchkin::ContentSink {
public:
    explicit ComparisonOnThread(OriginalComparison& original);
    ~ComparisonOnThread() override;
    ComparisonOnThread(const ComparisonOnThread&) = delete;
    ComparisonOnThread& operator=(const ComparisonOnThread&) = delete;

    bool Put(std::vector<uint8_t>& stretch) override;
    // Once every stretch is in: whether all of them matched.
    bool Same();

    void operator()();  // the comparing thread

private:
    // Waits for the stretch being compared; false once one differed.
    bool Settle();

    OriginalComparison& original_;
    std::vector<uint8_t> comparing_;
    suite::UniqueHandle more_, done_;
    bool busy_ = false, ending_ = false;
    std::atomic<bool> same_{true};
    suite::Thread thread_;  // last: joined before the rest goes
};

// Reads the locked file back with the stub's own reading, and its content
// restored to exactly the original's bytes.
bool ReadsBackAsTheOriginal(const std::wstring& lockedPath, const Expected& expected, LockHost& host);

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
                    HANDLE original, uint64_t originalBytes);
    ~ContentReadBack();
    ContentReadBack(const ContentReadBack&) = delete;
    ContentReadBack& operator=(const ContentReadBack&) = delete;

    bool Start();
    // The file now holds this many bytes, on the disk.
    void Written(uint64_t fileBytes);
    void Abort();
    // Waits for the end while the host's events run; false when the program
    // closes meanwhile.
    bool Wait(suite::WorkHost& host);
    // After Wait: whether all of it decoded to the original, and the MD5 of
    // what was read.
    bool ok() const { return ok_; }
    const uint8_t (&digest() const)[16] { return digest_; }
    // Where the content lies in the file, and its length.
    uint64_t offset() const { return offset_; }
    uint64_t bytes() const { return bytes_; }

    // The reading thread.
    void operator()();

private:
    uint64_t ReadyAfter(uint64_t at);
    bool ReadBack();

    suite::UniqueHandle file_;
    const uint64_t offset_, bytes_;
    const std::string key_;
    OriginalComparison original_;
    suite::UniqueHandle more_;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> abort_{false};
    bool ok_ = false;
    uint8_t digest_[16] = {};
    suite::Thread thread_;  // last: joined before the rest goes
};

// The stub's reading of the placed file must find there, where it was read
// back, the content the read-back thread saw.
bool FoundInPlace(const std::wstring& lockedPath, const Expected& expected, const std::string& key,
                  const ContentReadBack& readBack, suite::WorkHost& host);

// ---- lock_operation_strong.cpp ----

// Starts deriving a strong lock's key under a new salt, on its own thread:
// it takes longer than reading and compressing the file, which run meanwhile.
bool StartKeyUnderNewSalt(const std::string& password, lockcore::StrongHead& head,
                          suite::KeyDerivation& derivation);

// A strong lock's content: the file compressed while its key is derived,
// then the HE3 form sealed chunk by chunk. Locked on success; `content` is
// used up.
LockResult SealStrong(std::vector<uint8_t>& content, suite::KeyDerivation& derivation,
                      lockcore::StrongHead& head, suite::AesGcm& aead, std::vector<uint8_t>& sealed,
                      LockHost& host);

}  // namespace sealdex::lock_parts
