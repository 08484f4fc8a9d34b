// The core benchmark: each section prints `figure NAME VALUE UNIT` lines.
#pragma once

#include <cstdint>
#include <vector>

namespace lockcore::bench {

struct Buffers {
    std::vector<uint8_t> text;    // 100 MB of text-like bytes
    std::vector<uint8_t> random;  // 100 MB of random bytes
};

void RunMd5AndHe3(const Buffers& buffers);  // bench_md5_he3.cpp
void RunCipher(const Buffers& buffers);     // bench_cipher.cpp

}  // namespace lockcore::bench
