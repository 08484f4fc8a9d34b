#include "lockcore/strong.h"

#include <cstring>

#include "lockcore/endian.h"
#include "lockcore/locked_file.h"
#include "lockcore/md5.h"

namespace lockcore {

namespace {

constexpr uint8_t kHeadMagic[4] = {'S', 'D', 'S', '1'};
constexpr size_t kFixedFieldBytes = 4 + 4 + kStrongSaltBytes + kStrongPrefixBytes + 4 + 8;  // up to the name
constexpr size_t kMd5Bytes = 16;

void Fail(std::string* error, const char* why) {
    if (error) *error = why;
}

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

// Reads forward through a buffer and refuses to pass its end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    const uint8_t* Take(size_t count) {
        if (count > left_) return nullptr;
        const uint8_t* at = data_;
        data_ += count;
        left_ -= count;
        return at;
    }
    size_t left() const { return left_; }

private:
    const uint8_t* data_;
    size_t left_;
};

}  // namespace

uint64_t StrongHead::ChunkCount() const {
    if (chunkBytes == 0 || formBytes == 0) return 1;  // an empty form is one empty chunk
    return (formBytes + chunkBytes - 1) / chunkBytes;
}

std::vector<uint8_t> StrongBoundFields(const StrongHead& head) {
    std::vector<uint8_t> out;
    Put(out, kHeadMagic, sizeof kHeadMagic);
    PutLe<uint32_t>(out, head.iterations);
    Put(out, head.salt, sizeof head.salt);
    Put(out, head.prefix, sizeof head.prefix);
    PutLe<uint32_t>(out, head.chunkBytes);
    PutLe<uint64_t>(out, head.formBytes);
    PutLe<uint16_t>(out, static_cast<uint16_t>(head.name.size()));
    Put(out, head.name.data(), head.name.size());
    PutLe<uint16_t>(out, static_cast<uint16_t>(head.hint.size()));
    Put(out, head.hint.data(), head.hint.size());
    return out;
}

std::vector<uint8_t> ComposeStrongHead(const StrongHead& head) {
    std::vector<uint8_t> out = StrongBoundFields(head);
    Put(out, head.keyCheck, sizeof head.keyCheck);
    Md5 md5;
    md5.Update(out.data(), out.size());
    uint8_t digest[kMd5Bytes];
    md5.Final(digest);
    Put(out, digest, sizeof digest);
    return out;
}

std::optional<StrongHead> ParseStrongHead(const uint8_t* data, size_t size, std::string* error) {
    // The digest first: a changed byte anywhere is a changed head, whatever
    // the field it fell in.
    if (size < kFixedFieldBytes + 2 + 2 + kStrongTagBytes + kMd5Bytes)
        return Fail(error, "head too short"), std::nullopt;
    Md5 md5;
    md5.Update(data, size - kMd5Bytes);
    uint8_t digest[kMd5Bytes];
    md5.Final(digest);
    if (std::memcmp(digest, data + size - kMd5Bytes, kMd5Bytes) != 0)
        return Fail(error, "head digest differs"), std::nullopt;

    Reader in(data, size - kMd5Bytes);
    StrongHead head;
    if (std::memcmp(in.Take(4), kHeadMagic, 4) != 0) return Fail(error, "unknown head"), std::nullopt;
    head.iterations = LoadLe<uint32_t>(in.Take(4));
    if (head.iterations < kStrongMinIterations || head.iterations > kStrongMaxIterations)
        return Fail(error, "iteration count out of bounds"), std::nullopt;
    std::memcpy(head.salt, in.Take(kStrongSaltBytes), kStrongSaltBytes);
    std::memcpy(head.prefix, in.Take(kStrongPrefixBytes), kStrongPrefixBytes);
    head.chunkBytes = LoadLe<uint32_t>(in.Take(4));
    if (head.chunkBytes < kStrongMinChunkBytes || head.chunkBytes > kStrongMaxChunkBytes)
        return Fail(error, "chunk size out of bounds"), std::nullopt;
    head.formBytes = LoadLe<uint64_t>(in.Take(8));
    if (head.formBytes > kMaxLockedFileBytes) return Fail(error, "form length out of bounds"), std::nullopt;
    for (std::string* text : {&head.name, &head.hint}) {
        const uint8_t* length = in.Take(2);
        if (!length) return Fail(error, "head too short"), std::nullopt;
        const uint8_t* bytes = in.Take(LoadLe<uint16_t>(length));
        if (!bytes) return Fail(error, "text runs past the head"), std::nullopt;
        text->assign(reinterpret_cast<const char*>(bytes), LoadLe<uint16_t>(length));
    }
    if (head.name.empty()) return Fail(error, "no file name"), std::nullopt;
    const uint8_t* check = in.Take(kStrongTagBytes);
    if (!check || in.left() != 0) return Fail(error, "head length differs"), std::nullopt;
    std::memcpy(head.keyCheck, check, kStrongTagBytes);
    return head;
}

void StrongNonce(const StrongHead& head, uint32_t index, bool last, uint8_t (&nonce)[kStrongNonceBytes]) {
    std::memcpy(nonce, head.prefix, kStrongPrefixBytes);
    const uint32_t value = last ? (index | kStrongLastChunkFlag) : index;
    // Big-endian, as a counter reads.
    nonce[8] = static_cast<uint8_t>(value >> 24);
    nonce[9] = static_cast<uint8_t>(value >> 16);
    nonce[10] = static_cast<uint8_t>(value >> 8);
    nonce[11] = static_cast<uint8_t>(value);
}

bool SealKeyCheck(StrongHead& head, StrongAead& aead) {
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(head, kStrongCheckIndex, false, nonce);
    return aead.Seal(nonce, nullptr, 0, nullptr, 0, head.keyCheck);
}

bool KeyCheckPasses(const StrongHead& head, StrongAead& aead) {
    uint8_t nonce[kStrongNonceBytes];
    StrongNonce(head, kStrongCheckIndex, false, nonce);
    return aead.Open(nonce, nullptr, 0, nullptr, 0, head.keyCheck);
}

namespace {

// Pending events every few chunks; progress from 0 to 100 over the chunks.
bool Pace(Work& work, uint64_t index, uint64_t count) {
    work.Progress(static_cast<int>(index * 100 / count));
    return !work.ProcessEventsAndCheckAbort();
}

}  // namespace

std::optional<std::vector<uint8_t>> SealStrongData(const StrongHead& head, const std::vector<uint8_t>& form,
                                                   StrongAead& aead, Work& work) {
    if (form.size() != head.formBytes) return std::nullopt;
    const std::vector<uint8_t> aad = StrongBoundFields(head);
    const uint64_t count = head.ChunkCount();
    std::vector<uint8_t> data(static_cast<size_t>(head.DataBytes()));
    for (uint64_t i = 0; i < count; ++i) {
        if (!Pace(work, i, count)) return std::nullopt;
        const size_t from = static_cast<size_t>(i * head.chunkBytes);
        const size_t bytes = static_cast<size_t>(std::min<uint64_t>(head.chunkBytes, head.formBytes - from));
        uint8_t* out = data.data() + from + static_cast<size_t>(i) * kStrongTagBytes;
        if (bytes) std::memcpy(out, form.data() + from, bytes);
        uint8_t nonce[kStrongNonceBytes];
        StrongNonce(head, static_cast<uint32_t>(i), i + 1 == count, nonce);
        if (!aead.Seal(nonce, aad.data(), aad.size(), out, bytes, out + bytes)) return std::nullopt;
    }
    return data;
}

StrongOpen OpenStrongData(const StrongHead& head, std::vector<uint8_t>& data, StrongAead& aead, Work& work) {
    if (data.size() != head.DataBytes()) {
        data.clear();
        return StrongOpen::Tampered;
    }
    const std::vector<uint8_t> aad = StrongBoundFields(head);
    const uint64_t count = head.ChunkCount();
    for (uint64_t i = 0; i < count; ++i) {
        if (!Pace(work, i, count)) return StrongOpen::Stopped;
        const size_t from = static_cast<size_t>(i * head.chunkBytes);
        const size_t bytes = static_cast<size_t>(std::min<uint64_t>(head.chunkBytes, head.formBytes - from));
        uint8_t* at = data.data() + from + static_cast<size_t>(i) * kStrongTagBytes;
        uint8_t nonce[kStrongNonceBytes];
        StrongNonce(head, static_cast<uint32_t>(i), i + 1 == count, nonce);
        if (!aead.Open(nonce, aad.data(), aad.size(), at, bytes, at + bytes)) {
            data.clear();
            return StrongOpen::Tampered;
        }
        // Close up over the tags before it: the form ends up contiguous.
        if (i > 0) std::memmove(data.data() + from, at, bytes);
    }
    data.resize(static_cast<size_t>(head.formBytes));
    return StrongOpen::Ok;
}

LockedFileDescription BuildStrongDescription(const StrongHead& head, std::vector<uint8_t> data,
                                             Picture icon) {
    LockedFileDescription description;
    description.Write(kEncipheredEntry, kStrongMarker);
    description.Write(kStrongHeadEntry, ComposeStrongHead(head));
    description.Write(kStrongDataEntry, std::move(data));
    description.Write(EntryName(kFileIconEntry), std::move(icon), Picture{});
    return description;
}

bool IsStrongDescription(const LockedFileDescription& description) {
    return description.ReadInteger(kEncipheredEntry) == kStrongMarker;
}

std::optional<StrongLocated> LocateStrong(const LockedFileDescription& description, std::string* error) {
    if (!IsStrongDescription(description)) return Fail(error, "not a strong lock"), std::nullopt;
    const std::vector<uint8_t>* headBytes = description.FindBytes(kStrongHeadEntry);
    const std::vector<uint8_t>* data = description.FindBytes(kStrongDataEntry);
    if (!headBytes || !data) return Fail(error, "head or data missing"), std::nullopt;
    std::optional<StrongHead> head = ParseStrongHead(headBytes->data(), headBytes->size(), error);
    if (!head) return std::nullopt;
    if (data->size() != head->DataBytes()) return Fail(error, "data length differs"), std::nullopt;
    StrongLocated located;
    located.head = std::move(*head);
    located.data = data;
    return located;
}

}  // namespace lockcore
