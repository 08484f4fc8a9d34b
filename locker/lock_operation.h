// The lock: turns the file at P into the locked executable P + ".exe" without
// ever risking the user's file. The locked file is built under a temporary
// name, renamed into place without replacing anything, read back and decoded
// to exactly the original bytes (an enciphered content as it is written, on
// a second thread); only then is the original deleted or kept as P + ".bak".
// Every failure leaves the original untouched and nothing behind.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/work_host.h"
#include "lockcore/bag.h"

namespace sealdex {

// What becomes of the original after an enciphered lock.
enum class OriginalFile { Delete, Keep, Ask };

struct LockRequest {
    std::wstring path;      // P, the file to lock
    std::wstring password;  // T: as typed, or the key file's fingerprint
    std::wstring hint;      // H; empty is stored and keyed as "No hint!"
    bool encipher = true;
    // Compressed and sealed with AES-256-GCM under a PBKDF2-HMAC-SHA256 key
    // (lockcore/strong.h); `encipher` is then not looked at. The password,
    // name and hint are kept as UTF-8, so no code page limits them.
    bool strong = false;
    lockcore::Picture icon;     // the file's icon as shown
    std::vector<uint8_t> stub;  // the unlock stub's image, ending in a zero byte
};

// What a lock needs from the window around it. The defaults are those of a
// lock without a window; tests answer through overrides.
class LockHost {
public:
    virtual ~LockHost() = default;
    // Progress, pending events and Stop while the file is enciphered; only
    // the events while the locked file is read back.
    virtual suite::WorkHost& Work() { return idle_; }
    virtual void SetStopEnabled(bool enabled) { (void)enabled; }
    // Read once the enciphering has ended.
    virtual OriginalFile OriginalFileChoice() { return OriginalFile::Ask; }
    // "Ask user": true when the user wants the original deleted.
    virtual bool AskDeleteOriginal() { return false; }

private:
    suite::WorkHost idle_;
};

enum class LockResult {
    Locked,   // P + ".exe" holds the file; P is deleted or P + ".bak"
    Stopped,  // by the user; nothing changed
    Refused,  // the input cannot be locked; nothing changed
    Failed,   // a step failed; nothing changed
};

struct LockOutcome {
    LockResult result = LockResult::Failed;
    std::wstring message;             // for Refused and Failed
    unsigned long platformError = 0;  // the platform's error code, when a system call failed
    std::wstring lockedPath;          // P + ".exe" once locked
    std::wstring backupPath;          // P + ".bak" when the original was kept
};

LockOutcome LockSelectedFile(const LockRequest& request, LockHost& host);

// True when `path` is a locked file made by this program: its description
// reads back and holds a check value, or is a strong lock's.
bool IsLockedBefore(const std::wstring& path);

// "Error: 112 - There is not enough space on the disk."
std::wstring PlatformErrorText(unsigned long code);

// Test seam: called with each block before it is written to the locked
// file; may change the block, or give a platform error code to fail the write.
using WriteProbe = unsigned long (*)(uint8_t* block, size_t size);
WriteProbe SetWriteProbe(WriteProbe probe);

// Test seam: called with the locked file's path once the file is complete
// and in place (and an enciphered content was read back as it was written),
// before the stub's reading checks it; may change the file.
using PlacedProbe = void (*)(const std::wstring& lockedPath);
PlacedProbe SetPlacedProbe(PlacedProbe probe);

// Benchmark seam: the key derivation's rounds a strong lock stores, kept
// within what the format allows (the benchmarks also lock at its lowest);
// gives the count before.
uint32_t SetStrongIterations(uint32_t iterations);

}  // namespace sealdex
