// The strong lock: a key from PBKDF2-HMAC-SHA256 and the HE3 form of the file
// sealed with AES-256-GCM in chunks (FORMAT.md, "Strong lock"). The core only
// lays out and checks the bytes; the cryptography comes from the platform
// through StrongAead, so this stays free of any platform header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lockcore/bag.h"
#include "lockcore/parallel.h"
#include "lockcore/work.h"

namespace lockcore {

constexpr int16_t kStrongMarker = 2;  // value of CMHFHK
inline constexpr uint8_t kStrongHeadMagic[4] = {'S', 'D', 'S', '1'};
constexpr char kStrongHeadEntry[] = "sStrongHead";
constexpr char kStrongDataEntry[] = "sStrongData";

constexpr uint32_t kStrongIterations = 600000;  // what a lock stores
constexpr uint32_t kStrongMinIterations = 100000;
constexpr uint32_t kStrongMaxIterations = 10000000;
constexpr uint32_t kStrongChunkBytes = 1u << 20;  // what a lock stores
constexpr uint32_t kStrongMinChunkBytes = 16;
constexpr uint32_t kStrongMaxChunkBytes = 16u << 20;
constexpr size_t kStrongSaltBytes = 16;
constexpr size_t kStrongPrefixBytes = 8;
constexpr size_t kStrongNonceBytes = 12;
constexpr size_t kStrongTagBytes = 16;
constexpr size_t kStrongKeyBytes = 32;
// The key check: 16 zero bytes sealed under the key check's nonce, their
// ciphertext then their tag. Opening it proves the key, nothing more.
constexpr size_t kStrongCheckBytes = 16 + kStrongTagBytes;
// The key check's nonce ends in this index, which no chunk can have.
constexpr uint32_t kStrongCheckIndex = 0xFFFFFFFFu;
constexpr uint32_t kStrongLastChunkFlag = 0x80000000u;

// AES-256-GCM under one key, 12-byte nonces and 16-byte tags, in place.
class StrongAead {
public:
    virtual ~StrongAead() = default;
    bool Seal(const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data, size_t bytes,
              uint8_t* tag) {
        return Run(true, nonce, aad, aadBytes, data, bytes, tag);
    }
    // False when the tag does not match; `data` is then unspecified.
    bool Open(const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data, size_t bytes,
              const uint8_t* tag) {
        return Run(false, nonce, aad, aadBytes, data, bytes, const_cast<uint8_t*>(tag));
    }
    // Another AEAD under the same key, for another thread to use at the same
    // time as this one; null when there is none, and the chunks are then
    // worked on by this one alone.
    virtual std::unique_ptr<StrongAead> Twin() { return nullptr; }

protected:
    // One entry for both ways: the stub, which only opens, links one function.
    virtual bool Run(bool seal, const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data,
                     size_t bytes, uint8_t* tag) = 0;
};

struct StrongHead {
    uint32_t iterations = kStrongIterations;
    uint8_t salt[kStrongSaltBytes] = {};
    uint8_t prefix[kStrongPrefixBytes] = {};
    uint32_t chunkBytes = kStrongChunkBytes;
    uint64_t formBytes = 0;  // the HE3 form's length
    std::string name;        // UTF-8, the original file's name
    std::string hint;        // UTF-8
    uint8_t keyCheck[kStrongCheckBytes] = {};
    // The bound fields as stored: the chunks' authenticated data. A reader
    // keeps them from the file; a writer sets them with StrongBoundFields.
    std::vector<uint8_t> bound;

    uint64_t ChunkCount() const;
    uint64_t DataBytes() const { return formBytes + ChunkCount() * kStrongTagBytes; }
    // Where chunk `index` lies in the sealed data (its tag right after its
    // bytes), and its count of bytes.
    size_t ChunkAt(uint64_t index, size_t& bytes) const {
        const uint64_t from = index * chunkBytes;
        bytes = static_cast<size_t>(formBytes - from < chunkBytes ? formBytes - from : chunkBytes);
        return static_cast<size_t>(from + index * kStrongTagBytes);
    }
};

// The head's bytes: the bound fields (the chunks' authenticated data), the
// key check, and the MD5 of all before it.
std::vector<uint8_t> ComposeStrongHead(const StrongHead& head);
// The bound fields alone: the authenticated data of every chunk.
std::vector<uint8_t> StrongBoundFields(const StrongHead& head);
// Every length, count and bound checked; false on any fault.
bool ParseStrongHead(const uint8_t* data, size_t size, StrongHead& head);

// The nonce of chunk `index` of `count`, or of the key check.
void StrongNonce(const StrongHead& head, uint32_t index, bool last, uint8_t (&nonce)[kStrongNonceBytes]);

// Sets head.bound from the fields, then fills head.keyCheck under the derived key.
bool SealKeyCheck(StrongHead& head, StrongAead& aead);
// True when the key check opens to its 16 zero bytes: the key (so the
// password) is right. It says nothing of the head's other fields.
bool KeyCheckPasses(const StrongHead& head, StrongAead& aead);
// True when chunk 0 opens (a copy; `data` stays as it is). Its authenticated
// data is the whole of the bound fields, so only this proves the name, hint
// and lengths: nothing may act on them before.
bool FirstChunkOpens(const StrongHead& head, const std::vector<uint8_t>& data, StrongAead& aead);

enum class StrongOpen { Ok, Tampered, Stopped };

// The HE3 form, sealed chunk by chunk: each chunk's bytes then its tag.
// `work` may stop it (nothing then). With `parallel`, the chunks are sealed
// on its parts: the same bytes.
std::optional<std::vector<uint8_t>> SealStrongData(const StrongHead& head, const std::vector<uint8_t>& form,
                                                   StrongAead& aead, Work& work,
                                                   Parallel* parallel = nullptr);
// The same in place: `form` becomes the sealed data, its chunks moved apart
// for their tags; with StrongTagRoom reserved beforehand, it is not copied
// at all. False (the form then lost) when stopped or failed.
bool SealStrongForm(const StrongHead& head, std::vector<uint8_t>& form, StrongAead& aead, Work& work,
                    Parallel* parallel = nullptr);
// The room the tags of a form of at most `formBytes` take.
size_t StrongTagRoom(uint64_t formBytes, uint32_t chunkBytes);

// Opens every chunk of `data` in place, each chunk's bytes left where they
// lie (head.ChunkAt); any chunk that does not open, or a length that does
// not fit the head, is Tampered.
StrongOpen OpenStrongChunks(const StrongHead& head, std::vector<uint8_t>& data, StrongAead& aead, Work& work,
                            Parallel* parallel = nullptr);
// The same, then the chunks closed up over their tags: the HE3 form is left
// in `data`, which is cleared when Tampered.
StrongOpen OpenStrongData(const StrongHead& head, std::vector<uint8_t>& data, StrongAead& aead, Work& work,
                          Parallel* parallel = nullptr);

// Pending events before each chunk and progress over the chunks; false to stop.
bool StrongPace(Work& work, uint64_t index, uint64_t count);

// A strong lock's description: CMHFHK, the head, the sealed data and the icon.
LockedFileDescription BuildStrongDescription(const StrongHead& head, std::vector<uint8_t> data, Picture icon);

// The head of a strong description, checked against its data's length;
// false when the head or data is missing or does not hold, or the entries are
// not exactly the writer's, in its order.
struct StrongLocated {
    StrongHead head;
    const std::vector<uint8_t>* data = nullptr;
};
bool IsStrongDescription(const LockedFileDescription& description);
bool LocateStrong(const LockedFileDescription& description, StrongLocated& located);

// A strong lock's head found where it lies in a whole locked file's bytes,
// its own checks passed, without reading the rest of the description: enough
// to start deriving the key while the rest is read and checked (which may
// still refuse the file).
bool PeekStrongHead(const uint8_t* file, size_t size, StrongHead& head);

}  // namespace lockcore
