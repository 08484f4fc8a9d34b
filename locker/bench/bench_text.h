// The lock benchmarks' text: words with one random byte in eight,
// compressible as documents are. The same bytes on every run and machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sealdex::bench {

inline std::vector<uint8_t> BenchText(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 2463534242u;
    static const char kWords[] = "the quick brown fox jumps over the lazy dog, 0123456789 ";
    for (size_t i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<uint8_t>(i % 8 == 0 ? x & 0xFF : kWords[x % (sizeof(kWords) - 1)]);
    }
    return bytes;
}

}  // namespace sealdex::bench
