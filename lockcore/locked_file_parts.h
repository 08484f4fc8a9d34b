// What the locked file's source files share, and nothing a caller uses:
// locked_file.cpp reads a locked file in memory (all the stub needs),
// locked_file_write.cpp builds and composes one, locked_file_io.cpp reads and
// writes files through the library's file system and streams.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lockcore/bag.h"
#include "lockcore/endian.h"
#include "lockcore/locked_file.h"

namespace lockcore::locked_file_parts {

// Type tag 0x2011 (one-dimensional byte array), 1 dimension, N, lower bound 0.
inline std::array<uint8_t, kRecordHeadBytes> RecordHead(uint32_t n) {
    std::array<uint8_t, kRecordHeadBytes> head = {0x11, 0x20, 0x01, 0x00};
    StoreLe<uint32_t>(head.data() + 4, n);
    return head;
}

inline bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Where the description bytes of a locked file lie.
struct RecordPlace {
    uint64_t offset;  // of the first description byte
    uint32_t length;  // N
};

// `read(offset, length, out)` reads within the file's or buffer's `size`.
// BeginPos and N are trusted only when the record they point at fills the
// file up to BeginPos exactly.
template <typename Read>
std::optional<RecordPlace> LocateRecord(uint64_t size, Read&& read, std::string* error) {
    const auto fail = [&](const char* why) -> std::optional<RecordPlace> {
        Fail(error, why);
        return std::nullopt;
    };
    if (size < kRecordHeadBytes + 4 || size > kMaxLockedFileBytes) return fail("not a locked file");
    uint8_t tail[4];
    if (!read(size - 4, 4, tail)) return fail("cannot read the file");
    const uint64_t beginPos = LoadLe<uint32_t>(tail);
    if (beginPos == 0 || beginPos - 1 + kRecordHeadBytes + 4 > size) return fail("not a locked file");

    const uint64_t offset = beginPos - 1;
    uint8_t head[kRecordHeadBytes];
    if (!read(offset, kRecordHeadBytes, head)) return fail("cannot read the file");
    const uint32_t n = LoadLe<uint32_t>(head + 4);
    const auto expected = RecordHead(n);
    if (!std::equal(head, head + kRecordHeadBytes, expected.begin())) return fail("not a locked file");
    if (offset + kRecordHeadBytes + n + 4 != size) return fail("the record does not fill the file");
    return RecordPlace{offset + kRecordHeadBytes, n};
}

// The record of a locked file held in memory.
std::optional<RecordPlace> LocateRecordIn(const uint8_t* data, size_t size, std::string* error);

// The writer's checks, so that every file it makes is one the reader accepts.
bool CanWrite(const std::vector<uint8_t>& stub, const LockedFileDescription& description, std::string* error);

}  // namespace lockcore::locked_file_parts
