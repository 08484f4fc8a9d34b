// What the stub reads from its locked file and the steps of a restore that
// need no window and no platform: portable, so they are tested natively.
// Texts from the description are single-byte texts (the ANSI code page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lockcore/bag.h"
#include "lockcore/strong.h"
#include "lockcore/work.h"

namespace latchkin {

enum class LoadStatus {
    Loaded,
    NotLocked,  // no well-formed record or a missing entry: the window shows no icon and no hint
    Tampered,   // the description check failed: "Nice try! ;)" and the stub ends
};

// What the window keeps from load to unlock: small values only, the content
// is read again when a restore starts.
struct LockInfo {
    bool enciphered = false;       // CMHFHK is not 0
    std::string contentEntryName;  // the SizeEntry's value, which passed the check
    std::string checkValue;        // sPassword as stored ("xxxxx" when missing)
    std::string hint;              // H'
    std::string fileName;          // F' as stored: never a path to trust
    lockcore::Picture icon;        // empty when missing or malformed
    // A strong lock (CMHFHK 2): its head, which passed its checks. The hint
    // and file name are then UTF-8 and kept above, not in the head; there is
    // no check value.
    bool strong = false;
    lockcore::StrongHead strongHead;
};

struct OpenedLock {
    LoadStatus status = LoadStatus::NotLocked;
    LockInfo info;                                               // when Loaded
    std::optional<lockcore::LockedFileDescription> description;  // when Loaded; holds the content
};

// Reads the locked file's bytes: the record at its end, the entries, and the
// description check.
OpenedLock OpenLock(const uint8_t* data, size_t size);
// The same for a description already read: the check and the entries.
OpenedLock OpenLock(lockcore::LockedFileDescription description);

// T' against the stored check value; false for a strong lock, which has none.
bool PasswordAccepted(const LockInfo& info, std::string_view passwordText);

// Whether the head a strong lock's texts come from is the one its chunks were
// sealed under: chunk 0 opens under `aead`, whose key passed its check. The
// key check binds no name, hint or length, so nothing may act on them before
// this holds. True for the other locks, whose description check came at load.
bool HeadProven(const lockcore::LockedFileDescription& description, const LockInfo& info,
                lockcore::StrongAead& aead);

struct RecoveredContent {
    bool ok = false;
    bool tampered = false;       // a strong lock's chunk did not open under a key that passed its check
    std::vector<uint8_t> bytes;  // the original file when ok
    std::string error;           // why not, when not ok
};

// Takes the original file's bytes in order, a stretch at a time, as a strong
// lock's content expands.
class ContentSink {
public:
    virtual ~ContentSink() = default;
    // Takes the stretch's bytes, leaving `stretch` a buffer to fill again;
    // false to stop.
    virtual bool Put(std::vector<uint8_t>& stretch) = 0;
};

// The original bytes: the stored content, deciphered with the content key
// when the lock enciphered it, or for a strong lock every chunk opened under
// `aead` (whose key passed its check) and the HE3 form expanded. The content
// is moved out of `description` and worked on in place. `work` reports
// progress and may stop it. With a `sink`, a strong lock's bytes go there as
// they expand, once every chunk opened, and none are kept; a sink that
// refuses stops it, as the window's closing does. With `parallel`, a strong
// lock's chunks are opened on its parts at once.
RecoveredContent RecoverContent(lockcore::LockedFileDescription& description, const LockInfo& info,
                                std::string_view passwordText, lockcore::Work& work,
                                lockcore::StrongAead* aead = nullptr, ContentSink* sink = nullptr,
                                lockcore::Parallel* parallel = nullptr);

}  // namespace latchkin
