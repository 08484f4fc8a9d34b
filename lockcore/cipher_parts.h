// What the cipher's source files share, and nothing a caller uses:
// cipher.cpp holds the key stream and decoding in memory (all the stub
// needs), cipher_encode.cpp the filler and encoding, cipher_file.cpp the
// file-level routines. The split keeps the stub free of the library's file
// system, streams and random devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lockcore/cipher.h"
#include "lockcore/work.h"

namespace lockcore::cipher_parts {

// The header text is 13 bytes; HE3 stores lengths as signed 32-bit numbers,
// and the whole image must still fit the locked file's 32-bit lengths.
constexpr uint64_t kMaxSourceBytes = 0x7FFFFFFFu - (1u << 16);
constexpr size_t kCheckpointBytes = 5000;

// The status with its text, or the fixed text of the status when none is given.
CipherResult Result(CipherStatus status, std::string text = {});

// Progress `base + span * position / last`, rounded half up; `last` may be 0.
int ProgressAt(int base, int span, uint64_t position, uint64_t last);

// The generator behind fillers and temporary names.
std::mt19937& Random();

// The pieces of an image around the enciphered body, so that a file can be
// written from them without joining everything in one more buffer.
struct ImageFrame {
    std::vector<uint8_t> head;  // header text, then the enciphered filler and extension
    uint8_t check[2] = {};      // the two enciphered check bytes
};

// Compresses and enciphers `data` in place; the abort flag is not cleared.
CipherResult EncodeInPlace(std::vector<uint8_t>& data, std::string_view extension, std::string_view key,
                           Work& work, ImageFrame& frame);

// Deciphers and expands `image` in place; the abort flag is not cleared.
CipherResult DecodeInPlace(std::vector<uint8_t>& image, std::string_view key, Work& work);

// For x < 2N, x mod N without a division.
template <unsigned N>
inline unsigned Reduce(unsigned x) {
    return x >= N ? x - N : x;
}

// Clears the busy pointer and reports progress 0 however a routine ends.
class WorkEnd {
public:
    explicit WorkEnd(Work& work) : work_(work) {}
    WorkEnd(const WorkEnd&) = delete;
    WorkEnd& operator=(const WorkEnd&) = delete;
    ~WorkEnd() {
        work_.Busy(false);
        work_.ResetProgress();
    }

private:
    Work& work_;
};

}  // namespace lockcore::cipher_parts

namespace lockcore {

// In this header so that each way is compiled where it is used: the stub,
// which only deciphers, then carries no enciphering round.
// The whole round in one loop with the indices in registers. Every sum is
// bounded, so each "mod" is one conditional subtraction (a conditional move,
// not a branch: the outcomes are random). When
// decrypting, the feedback byte is the input, known before the key byte.
template <bool kDecrypt>
void FileCipher::Run(uint8_t* data, size_t length) {
    uint16_t* const t1 = t1_;
    uint8_t* const t2 = t2_;
    uint8_t* const t3 = t3_;
    unsigned i1 = i1_, j1 = j1_, i2 = i2_, j2 = j2_, i3 = i3_, j3 = j3_, f = f_;
    for (size_t k = 0; k < length; ++k) {
        i1 = cipher_parts::Reduce<kSize1>(i1 + 1);
        const unsigned a1 = t1[i1];
        j1 = cipher_parts::Reduce<kSize1>(cipher_parts::Reduce<kSize1>(a1 + j1) + f);  // f < 256 < 463
        const unsigned b1 = t1[j1];
        t1[i1] = static_cast<uint16_t>(b1);
        t1[j1] = static_cast<uint16_t>(a1);
        const unsigned d = t1[cipher_parts::Reduce<kSize1>(a1 + b1)] & 255u;

        i2 = cipher_parts::Reduce<kSize2>(i2 + 1);
        const unsigned a2 = t2[i2];
        j2 = cipher_parts::Reduce<kSize2>(cipher_parts::Reduce<kSize2>(a2 + j2) +
                                          cipher_parts::Reduce<kSize2>(d));  // d may reach 255
        const unsigned b2 = t2[j2];
        t2[i2] = static_cast<uint8_t>(b2);
        t2[j2] = static_cast<uint8_t>(a2);
        const unsigned o = t2[cipher_parts::Reduce<kSize2>(a2 + b2)];

        i3 = cipher_parts::Reduce<kSize3>(i3 + 1);
        const unsigned a3 = t3[i3];
        j3 = cipher_parts::Reduce<kSize3>(cipher_parts::Reduce<kSize3>(a3 + j3) +
                                          cipher_parts::Reduce<kSize3>(o));  // o may reach 250
        const unsigned b3 = t3[j3];
        t3[i3] = static_cast<uint8_t>(b3);
        t3[j3] = static_cast<uint8_t>(a3);
        const unsigned w = t3[cipher_parts::Reduce<kSize3>(a3 + b3)];

        const unsigned in = data[k];
        const unsigned out = in ^ ((d + o + w) & 255u);
        data[k] = static_cast<uint8_t>(out);
        f = kDecrypt ? in : out;
    }
    i1_ = i1, j1_ = j1, i2_ = i2, j2_ = j2, i3_ = i3, j3_ = j3, f_ = f;
}

}  // namespace lockcore
