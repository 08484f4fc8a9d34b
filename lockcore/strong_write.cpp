// The writing half of the strong lock, which the stub does without.
#include <algorithm>
#include <cstring>

#include "lockcore/endian.h"
#include "lockcore/locked_file.h"
#include "lockcore/md5.h"
#include "lockcore/strong.h"
#include "lockcore/strong_chunks.h"

namespace lockcore {

namespace {

// The bytes are copied as they lie in memory, so this suits byte arrays and text; integers go
// through PutLe.
void Put(std::vector<uint8_t>& out, const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + count);
}

template <typename T>
void PutLe(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof value];
    StoreLe(bytes, value);
    Put(out, bytes, sizeof bytes);
}

}  // namespace

std::vector<uint8_t> StrongBoundFields(const StrongHead& head) {
    std::vector<uint8_t> out;
    Put(out, kStrongHeadMagic, sizeof kStrongHeadMagic);
    // The template argument is spelled out to fix the stored width, here four bytes, whatever type
    // the field or expression has.
    PutLe<uint32_t>(out, head.iterations);
    Put(out, head.salt, sizeof head.salt);
    Put(out, head.prefix, sizeof head.prefix);
    PutLe<uint32_t>(out, head.chunkBytes);
    PutLe<uint64_t>(out, head.formBytes);
    // The length field holds 16 bits, so the caller keeps the name to at most 65535 bytes for the
    // length to match the bytes after it. The hint follows the same rule.
    PutLe<uint16_t>(out, static_cast<uint16_t>(head.name.size()));
    Put(out, head.name.data(), head.name.size());
    PutLe<uint16_t>(out, static_cast<uint16_t>(head.hint.size()));
    Put(out, head.hint.data(), head.hint.size());
    return out;
}

std::vector<uint8_t> ComposeStrongHead(const StrongHead& head) {
    // The fields are laid out anew here and head.bound is not read, but keyCheck is taken as it
    // stands, so SealKeyCheck must have run first.
    std::vector<uint8_t> out = StrongBoundFields(head);
    Put(out, head.keyCheck, sizeof head.keyCheck);
    Md5 md5;
    md5.Update(out.data(), out.size());
    uint8_t digest[16];
    md5.Final(digest);
    Put(out, digest, sizeof digest);
    return out;
}

bool SealKeyCheck(StrongHead& head, StrongAead& aead) {
    head.bound = StrongBoundFields(head);
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(head, kStrongCheckIndex, false, nonce);
    // Sealing works in place: the first 16 bytes are the zero plaintext and become the ciphertext,
    // and the tag fills the 16 after them.
    std::memset(head.keyCheck, 0, sizeof head.keyCheck);
    return aead.Seal(nonce, nullptr, 0, head.keyCheck, 16, head.keyCheck + 16);
}

size_t StrongTagRoom(uint64_t formBytes, uint32_t chunkBytes) {
    // One tag for each whole chunk and one for a shorter last chunk: 40 bytes in chunks of 16 give
    // 40 / 16 + 1 = 3 tags, 48 bytes. A form that divides evenly gets one tag more than it needs.
    // `chunkBytes` must not be zero.
    return static_cast<size_t>((formBytes / chunkBytes + 1) * kStrongTagBytes);
}

bool SealStrongForm(const StrongHead& head, std::vector<uint8_t>& form, StrongAead& aead, Work& work,
                    Parallel* parallel) {
    // The chunk offsets come from head.formBytes, not from the vector, so a different size would
    // move and seal the wrong bytes.
    if (form.size() != head.formBytes) return false;
    const std::vector<uint8_t> aad = StrongBoundFields(head);
    // Each chunk moved to its place, the last first, so that none lands on
    // bytes not yet moved.
    form.resize(static_cast<size_t>(head.DataBytes()));
    // Chunk 0 already lies in its place, so the loop ends at 1. With 40 bytes in chunks of 16,
    // chunk 2 moves from 32 to 64 and then chunk 1 from 16 to 32, where chunk 2 began.
    for (uint64_t i = head.ChunkCount(); i-- > 1;) {
        size_t bytes = 0;
        const size_t at = head.ChunkAt(i, bytes);
        // Chunk i moves by only i tags, so its old and new places can overlap and memcpy would not
        // do.
        std::memmove(form.data() + at, form.data() + static_cast<size_t>(i * head.chunkBytes), bytes);
    }
    return StrongChunks(head, form.data(), aad.data(), aad.size(), true).Run(aead, work, parallel) ==
           StrongOpen::Ok;
}

std::optional<std::vector<uint8_t>> SealStrongData(const StrongHead& head, const std::vector<uint8_t>& form,
                                                   StrongAead& aead, Work& work, Parallel* parallel) {
    std::vector<uint8_t> data;
    // Assigning keeps the reserved capacity, so SealStrongForm can grow the copy for the tags
    // without moving it to new memory.
    data.reserve(form.size() + StrongTagRoom(form.size(), head.chunkBytes));
    data = form;
    if (!SealStrongForm(head, data, aead, work, parallel)) return std::nullopt;
    return data;
}

LockedFileDescription BuildStrongDescription(const StrongHead& head, std::vector<uint8_t> data,
                                             Picture icon) {
    LockedFileDescription description;
    description.Write(kEncipheredEntry, kStrongMarker);
    description.Write(kStrongHeadEntry, ComposeStrongHead(head));
    description.Write(kStrongDataEntry, std::move(data));
    // With an empty Picture as the default, a lock without an icon gets no icon entry at all.
    description.Write(EntryName(kFileIconEntry), std::move(icon), Picture{});
    return description;
}

}  // namespace lockcore
