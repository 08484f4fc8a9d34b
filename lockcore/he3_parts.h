// What the HE3 encoder and decoder share, and nothing a caller uses: he3.cpp
// decodes, he3_encode.cpp encodes, so that a reader of locked files never
// links the encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lockcore/endian.h"

namespace lockcore::he3_parts {

inline constexpr uint8_t kStoredId[4] = {0x48, 0x45, 0x30, 0x0D};      // "HE0\r"
inline constexpr uint8_t kCompressedId[4] = {0x48, 0x45, 0x33, 0x0D};  // "HE3\r"
inline constexpr size_t kHeaderSize = 11;                              // id, checksum, N, C
inline constexpr size_t kCountStep = 1000;
inline constexpr size_t kStep = 10000;
// Longest code the packing loop takes in one piece: after a flush at most 7
// bits wait in the 64-bit buffer.
inline constexpr unsigned kMaxPackedLength = 57;

// a + b * pos / n, rounded half up.
inline int Percent(int a, int b, uint64_t pos, uint64_t n) {
    if (n == 0) return a;
    return a + static_cast<int>((2 * static_cast<uint64_t>(b) * pos + n) / (2 * n));
}

// XOR of count bytes, 32 at a time in four independent lanes (one copy for
// its several callers).
[[gnu::noinline]] inline uint8_t XorOf(const uint8_t* p, size_t count) {
    uint64_t acc = 0, acc1 = 0, acc2 = 0, acc3 = 0;
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        acc ^= LoadLe<uint64_t>(p + i);
        acc1 ^= LoadLe<uint64_t>(p + i + 8);
        acc2 ^= LoadLe<uint64_t>(p + i + 16);
        acc3 ^= LoadLe<uint64_t>(p + i + 24);
    }
    acc ^= acc1 ^ acc2 ^ acc3;
    for (; i + 8 <= count; i += 8) acc ^= LoadLe<uint64_t>(p + i);
    for (int s = 32; s >= 8; s /= 2) acc ^= acc >> s;
    uint8_t x = static_cast<uint8_t>(acc);
    for (; i < count; ++i) x ^= p[i];
    return x;
}

inline void MakeStored(std::vector<uint8_t>& data, size_t spareBytes = 0) {
    std::vector<uint8_t> out;
    out.reserve(data.size() + 4 + spareBytes);
    out.insert(out.end(), kStoredId, kStoredId + 4);
    out.insert(out.end(), data.begin(), data.end());
    data.swap(out);
}

}  // namespace lockcore::he3_parts
