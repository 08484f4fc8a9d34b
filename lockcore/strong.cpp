#include "lockcore/strong.h"

#include <algorithm>
#include <cstring>

#include "lockcore/endian.h"
#include "lockcore/locked_file.h"
#include "lockcore/locked_file_parts.h"
#include "lockcore/md5.h"
#include "lockcore/strong_chunks.h"

// The reading half, which the stub links: kept small, since every locked
// file carries it.
namespace lockcore {

namespace {

constexpr size_t kFixedFieldBytes = 4 + 4 + kStrongSaltBytes + kStrongPrefixBytes + 4 + 8;  // up to the name
constexpr size_t kMd5Bytes = 16;

}  // namespace

uint64_t StrongHead::ChunkCount() const {
    if (formBytes == 0) return 1;  // an empty form is one empty chunk; chunkBytes is never 0
    return (formBytes + chunkBytes - 1) / chunkBytes;
}

bool ParseStrongHead(const uint8_t* data, size_t size, StrongHead& head) {
    // The digest first: a changed byte anywhere is a changed head, whatever
    // the field it fell in.
    if (size < kFixedFieldBytes + 2 + 2 + kStrongCheckBytes + kMd5Bytes) return false;
    const size_t digested = size - kMd5Bytes;
    Md5 md5;
    md5.Update(data, digested);
    uint8_t digest[kMd5Bytes];
    md5.Final(digest);
    if (std::memcmp(digest, data + digested, kMd5Bytes) != 0 || std::memcmp(data, kStrongHeadMagic, 4) != 0)
        return false;

    head.iterations = LoadLe<uint32_t>(data + 4);
    std::memcpy(head.salt, data + 8, kStrongSaltBytes);
    std::memcpy(head.prefix, data + 24, kStrongPrefixBytes);
    head.chunkBytes = LoadLe<uint32_t>(data + 32);
    head.formBytes = LoadLe<uint64_t>(data + 36);
    if (head.iterations < kStrongMinIterations || head.iterations > kStrongMaxIterations ||
        head.chunkBytes < kStrongMinChunkBytes || head.chunkBytes > kStrongMaxChunkBytes ||
        head.formBytes > kMaxLockedFileBytes)
        return false;
    // Two texts, each a 16-bit length and its bytes, then the key check.
    size_t at = kFixedFieldBytes;
    const size_t boundEnd = digested - kStrongCheckBytes;
    for (std::string* text : {&head.name, &head.hint}) {
        if (boundEnd - at < 2) return false;
        const size_t length = LoadLe<uint16_t>(data + at);
        at += 2;
        if (boundEnd - at < length) return false;
        *text = std::string(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    if (at != boundEnd || head.name.empty()) return false;
    std::memcpy(head.keyCheck, data + boundEnd, kStrongCheckBytes);
    head.bound = std::vector<uint8_t>(data, data + boundEnd);
    return true;
}

void StrongNonce(const StrongHead& head, uint32_t index, bool last, uint8_t (&nonce)[kStrongNonceBytes]) {
    std::memcpy(nonce, head.prefix, kStrongPrefixBytes);
    const uint32_t value = last ? (index | kStrongLastChunkFlag) : index;
    // Big-endian, as a counter reads.
    for (int i = 0; i < 4; ++i) nonce[8 + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

bool KeyCheckPasses(const StrongHead& head, StrongAead& aead) {
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(head, kStrongCheckIndex, false, nonce);
    uint8_t check[kStrongCheckBytes];
    std::memcpy(check, head.keyCheck, sizeof check);
    if (!aead.Open(nonce, nullptr, 0, check, 16, check + 16)) return false;
    // The plaintext is fixed: anything but 16 zero bytes was not sealed by a lock.
    uint8_t any = 0;
    for (size_t i = 0; i < 16; ++i) any |= check[i];
    return any == 0;
}

bool FirstChunkOpens(const StrongHead& head, const std::vector<uint8_t>& data, StrongAead& aead) {
    if (data.size() != head.DataBytes()) return false;
    // A copy, so that the content's own opening later finds it as stored.
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(head.chunkBytes, head.formBytes));
    std::vector<uint8_t> chunk(bytes);
    if (bytes) std::memcpy(chunk.data(), data.data(), bytes);
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(head, 0, head.ChunkCount() == 1, nonce);
    return aead.Open(nonce, head.bound.data(), head.bound.size(), chunk.data(), bytes, data.data() + bytes);
}

bool StrongPace(Work& work, uint64_t index, uint64_t count) {
    work.Progress(static_cast<int>(index * 100 / count));
    return !work.ProcessEventsAndCheckAbort();
}

StrongChunks::StrongChunks(const StrongHead& head, uint8_t* data, const uint8_t* aad, size_t aadBytes,
                           bool seal)
    : head_(head),
      data_(data),
      aad_(aad),
      aadBytes_(aadBytes),
      seal_(seal),
      count_(static_cast<uint32_t>(head.ChunkCount())) {}

bool StrongChunks::Chunk(StrongAead& aead, uint32_t index) {
    size_t bytes = 0;
    uint8_t* const at = data_ + head_.ChunkAt(index, bytes);
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(head_, index, index + 1 == count_, nonce);
    return seal_ ? aead.Seal(nonce, aad_, aadBytes_, at, bytes, at + bytes)
                 : aead.Open(nonce, aad_, aadBytes_, at, bytes, at + bytes);
}

void StrongChunks::RunPart(unsigned part) {
    StrongAead& aead = *aeads_[part];
    while (!stop) {
        const uint32_t index = next_++;
        if (index >= count_) return;
        if (!Chunk(aead, index)) {
            failed_ = true;
            stop = true;
        }
    }
}

StrongOpen StrongChunks::Run(StrongAead& aead, Work& work, Parallel* parallel) {
    // A twin for each part past the first; as many parts as twins come.
    std::unique_ptr<StrongAead> twins[kMaxParts];
    aeads_[0] = &aead;
    const unsigned width = parallel ? std::min(parallel->Width(), kMaxParts) : 1;
    unsigned parts = 1;
    while (parts < width && parts < count_ && (twins[parts] = aead.Twin())) {
        aeads_[parts] = twins[parts].get();
        ++parts;
    }
    if (parts > 1) {
        if (!parallel->Run(*this, parts, work)) return StrongOpen::Stopped;
        return failed_ ? StrongOpen::Tampered : StrongOpen::Ok;
    }
    for (uint32_t index = 0; index < count_; ++index) {
        if (!StrongPace(work, index, count_)) return StrongOpen::Stopped;
        if (!Chunk(aead, index)) return StrongOpen::Tampered;
    }
    return StrongOpen::Ok;
}

StrongOpen OpenStrongChunks(const StrongHead& head, std::vector<uint8_t>& data, StrongAead& aead, Work& work,
                            Parallel* parallel) {
    if (data.size() != head.DataBytes()) return StrongOpen::Tampered;
    return StrongChunks(head, data.data(), head.bound.data(), head.bound.size()).Run(aead, work, parallel);
}

StrongOpen OpenStrongData(const StrongHead& head, std::vector<uint8_t>& data, StrongAead& aead, Work& work,
                          Parallel* parallel) {
    const StrongOpen result = OpenStrongChunks(head, data, aead, work, parallel);
    if (result == StrongOpen::Tampered) data.clear();
    if (result != StrongOpen::Ok) return result;
    // Closed up over the tags, in order: each chunk moves onto the tags before it.
    for (uint64_t i = 1; i < head.ChunkCount(); ++i) {
        size_t bytes = 0;
        const size_t at = head.ChunkAt(i, bytes);
        std::memmove(data.data() + static_cast<size_t>(i * head.chunkBytes), data.data() + at, bytes);
    }
    data.resize(static_cast<size_t>(head.formBytes));
    return result;
}

bool PeekStrongHead(const uint8_t* file, size_t size, StrongHead& head) {
    const auto place = locked_file_parts::LocateRecordIn(file, size, nullptr);
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    return place &&
           LockedFileDescription::FindSerializedBytes(file + place->offset, place->length, kStrongHeadEntry,
                                                      bytes, length) &&
           ParseStrongHead(bytes, length, head);
}

bool IsStrongDescription(const LockedFileDescription& description) {
    return description.ReadInteger(kEncipheredEntry) == kStrongMarker;
}

// Exactly the writer's entries in the writer's order: the marker, the head,
// the data, then the icon when there is one. Anything else was not written
// by a lock, so it is refused rather than read around.
bool HasStrongEntriesOnly(const LockedFileDescription& description) {
    const std::vector<BagEntry>& entries = description.entries();
    if (entries.size() != 3 && entries.size() != 4) return false;
    const std::string icon = EntryName(kFileIconEntry);
    const char* const names[] = {kEncipheredEntry, kStrongHeadEntry, kStrongDataEntry, icon.c_str()};
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name != names[i]) return false;
    return true;
}

bool LocateStrong(const LockedFileDescription& description, StrongLocated& located) {
    const std::vector<uint8_t>* head = description.FindBytes(kStrongHeadEntry);
    located.data = description.FindBytes(kStrongDataEntry);
    return IsStrongDescription(description) && HasStrongEntriesOnly(description) && head && located.data &&
           ParseStrongHead(head->data(), head->size(), located.head) &&
           located.data->size() == located.head.DataBytes();
}

}  // namespace lockcore
