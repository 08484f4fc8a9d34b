/*
 * Computes MD5 digests of data fed in pieces and turns them into hexadecimal text. Update counts
 * the bytes and hands whole 64-byte blocks to Blocks, from the caller's memory or from buffer_
 * once that is full, and keeps the remainder in buffer_. Final sends the padding and the bit
 * length through Update, which leaves no remainder, and then reads the digest out of state_.
 * Blocks exists as a rolled loop and as an unrolled one, chosen by SUITE_COMPACT_BUILD; both must
 * give the same state, so a change to one has to be matched in the other.
 */
#include "lockcore/md5.h"

#include <cstring>

#include "lockcore/endian.h"

namespace lockcore {
namespace {

// `c` must be 1 to 31, since a shift by 32 is undefined for a 32-bit value; the counts used here
// run from 4 to 23.
inline uint32_t Rotl(uint32_t x, int c) {
    return (x << c) | (x >> (32 - c));
}

// The four round functions in the forms that compile to the fewest operations.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Only the first register changes; the other three are just read. The macro expands to two
// statements, so it cannot stand as the body of an `if` without braces.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
    a += f(b, c, d) + (x) + (t);         \
    a = Rotl(a, s) + (b)
// G(b, c, d) = (b & d) | (c & ~d), as a sum of two parts that cannot both
// hold a bit; c & ~d does not wait for b, the value just computed.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
    a += ((c) & ~(d)) + (x) + (t);      \
    a += (b) & (d);                     \
    a = Rotl(a, s) + (b)

}  // namespace

// The starting state is the one MD5 prescribes. buffer_ needs no clearing, because with buffered_
// at 0 its old bytes are not read.
void Md5::Init() {
    state_[0] = 0x67452301u;
    state_[1] = 0xefcdab89u;
    state_[2] = 0x98badcfeu;
    state_[3] = 0x10325476u;
    length_ = 0;
    buffered_ = 0;
}

#ifdef SUITE_COMPACT_BUILD
// The stub digests only texts and heads of a few bytes: the rolled loop, a
// tenth of the unrolled one's size.
void Md5::Blocks(const uint8_t* p, size_t count) {
    // One constant per step, in step order: the same values the unrolled form passes to its steps.
    static const uint32_t kT[64] = {
        0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u,
        0xfd469501u, 0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u,
        0xa679438eu, 0x49b40821u, 0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du,
        0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u, 0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu,
        0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au, 0xfffa3942u, 0x8771f681u, 0x6d9d6122u,
        0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u, 0x289b7ec6u, 0xeaa127fau,
        0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u, 0xf4292244u,
        0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
        0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu,
        0xeb86d391u};
    // Four rotation counts per round, used in turn. Step 17 is in round 1 with i & 3 equal to 1,
    // so it takes kS[5], which is 9.
    static const uint8_t kS[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    for (; count > 0; --count, p += 64) {
        uint32_t v[4] = {state_[0], state_[1], state_[2], state_[3]};
        for (unsigned i = 0; i < 64; ++i) {
            const uint32_t b = v[1], c = v[2], d = v[3];
            const unsigned round = i >> 4;
            uint32_t f;
            unsigned g;
            if (round == 0) {
                f = MD5_F(b, c, d);
                g = i;
            } else if (round == 1) {
                f = (b & d) | (c & ~d);
                // The word index is left unreduced here and in the next rounds; the `& 15` at the
                // load brings it into range. Step 17 gives 86, and 86 & 15 is 6, the x6 of the
                // unrolled form's second step in this round.
                g = 5 * i + 1;
            } else if (round == 2) {
                f = MD5_H(b, c, d);
                g = 3 * i + 5;
            } else {
                f = MD5_I(b, c, d);
                g = 7 * i;
            }
            // The registers move along one place per step instead of being renamed as in the
            // unrolled form. The sum is taken before v[0] is overwritten, and b, c and d are
            // copies, so the assignments below cannot disturb each other.
            const uint32_t a = v[0] + f + kT[i] + LoadLe<uint32_t>(p + 4 * (g & 15));
            v[0] = d;
            v[3] = c;
            v[2] = b;
            v[1] = b + Rotl(a, kS[4 * round + (i & 3)]);
        }
        for (int k = 0; k < 4; ++k) state_[k] += v[k];
    }
}
#else
void Md5::Blocks(const uint8_t* p, size_t count) {
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (; count > 0; --count, p += 64) {
        const uint32_t x0 = LoadLe<uint32_t>(p), x1 = LoadLe<uint32_t>(p + 4), x2 = LoadLe<uint32_t>(p + 8),
                       x3 = LoadLe<uint32_t>(p + 12);
        const uint32_t x4 = LoadLe<uint32_t>(p + 16), x5 = LoadLe<uint32_t>(p + 20),
                       x6 = LoadLe<uint32_t>(p + 24), x7 = LoadLe<uint32_t>(p + 28);
        const uint32_t x8 = LoadLe<uint32_t>(p + 32), x9 = LoadLe<uint32_t>(p + 36),
                       x10 = LoadLe<uint32_t>(p + 40), x11 = LoadLe<uint32_t>(p + 44);
        const uint32_t x12 = LoadLe<uint32_t>(p + 48), x13 = LoadLe<uint32_t>(p + 52),
                       x14 = LoadLe<uint32_t>(p + 56), x15 = LoadLe<uint32_t>(p + 60);
        // Kept because MD5 adds the state from before the block to the result of its 64 steps.
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        // The first round takes the words in order. Each call names the registers one place
        // further round, so no values are moved, and after four steps the names are back where
        // they began.
        MD5_STEP(MD5_F, a, b, c, d, x0, 0xd76aa478u, 7);
        MD5_STEP(MD5_F, d, a, b, c, x1, 0xe8c7b756u, 12);
        MD5_STEP(MD5_F, c, d, a, b, x2, 0x242070dbu, 17);
        MD5_STEP(MD5_F, b, c, d, a, x3, 0xc1bdceeeu, 22);
        MD5_STEP(MD5_F, a, b, c, d, x4, 0xf57c0fafu, 7);
        MD5_STEP(MD5_F, d, a, b, c, x5, 0x4787c62au, 12);
        MD5_STEP(MD5_F, c, d, a, b, x6, 0xa8304613u, 17);
        MD5_STEP(MD5_F, b, c, d, a, x7, 0xfd469501u, 22);
        MD5_STEP(MD5_F, a, b, c, d, x8, 0x698098d8u, 7);
        MD5_STEP(MD5_F, d, a, b, c, x9, 0x8b44f7afu, 12);
        MD5_STEP(MD5_F, c, d, a, b, x10, 0xffff5bb1u, 17);
        MD5_STEP(MD5_F, b, c, d, a, x11, 0x895cd7beu, 22);
        MD5_STEP(MD5_F, a, b, c, d, x12, 0x6b901122u, 7);
        MD5_STEP(MD5_F, d, a, b, c, x13, 0xfd987193u, 12);
        MD5_STEP(MD5_F, c, d, a, b, x14, 0xa679438eu, 17);
        MD5_STEP(MD5_F, b, c, d, a, x15, 0x49b40821u, 22);

        // The word index now goes up by 5 modulo 16, starting at 1: 1, 6, 11, 0 and so on.
        MD5_STEP_G(a, b, c, d, x1, 0xf61e2562u, 5);
        MD5_STEP_G(d, a, b, c, x6, 0xc040b340u, 9);
        MD5_STEP_G(c, d, a, b, x11, 0x265e5a51u, 14);
        MD5_STEP_G(b, c, d, a, x0, 0xe9b6c7aau, 20);
        MD5_STEP_G(a, b, c, d, x5, 0xd62f105du, 5);
        MD5_STEP_G(d, a, b, c, x10, 0x02441453u, 9);
        MD5_STEP_G(c, d, a, b, x15, 0xd8a1e681u, 14);
        MD5_STEP_G(b, c, d, a, x4, 0xe7d3fbc8u, 20);
        MD5_STEP_G(a, b, c, d, x9, 0x21e1cde6u, 5);
        MD5_STEP_G(d, a, b, c, x14, 0xc33707d6u, 9);
        MD5_STEP_G(c, d, a, b, x3, 0xf4d50d87u, 14);
        MD5_STEP_G(b, c, d, a, x8, 0x455a14edu, 20);
        MD5_STEP_G(a, b, c, d, x13, 0xa9e3e905u, 5);
        MD5_STEP_G(d, a, b, c, x2, 0xfcefa3f8u, 9);
        MD5_STEP_G(c, d, a, b, x7, 0x676f02d9u, 14);
        MD5_STEP_G(b, c, d, a, x12, 0x8d2a4c8au, 20);

        // Here the index starts at 5 and goes up by 3 modulo 16.
        MD5_STEP(MD5_H, a, b, c, d, x5, 0xfffa3942u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x8, 0x8771f681u, 11);
        MD5_STEP(MD5_H, c, d, a, b, x11, 0x6d9d6122u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x14, 0xfde5380cu, 23);
        MD5_STEP(MD5_H, a, b, c, d, x1, 0xa4beea44u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x4, 0x4bdecfa9u, 11);
        MD5_STEP(MD5_H, c, d, a, b, x7, 0xf6bb4b60u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x10, 0xbebfbc70u, 23);
        MD5_STEP(MD5_H, a, b, c, d, x13, 0x289b7ec6u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x0, 0xeaa127fau, 11);
        MD5_STEP(MD5_H, c, d, a, b, x3, 0xd4ef3085u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x6, 0x04881d05u, 23);
        MD5_STEP(MD5_H, a, b, c, d, x9, 0xd9d4d039u, 4);
        MD5_STEP(MD5_H, d, a, b, c, x12, 0xe6db99e5u, 11);
        MD5_STEP(MD5_H, c, d, a, b, x15, 0x1fa27cf8u, 16);
        MD5_STEP(MD5_H, b, c, d, a, x2, 0xc4ac5665u, 23);

        // In the last round it starts at 0 and goes up by 7 modulo 16.
        MD5_STEP(MD5_I, a, b, c, d, x0, 0xf4292244u, 6);
        MD5_STEP(MD5_I, d, a, b, c, x7, 0x432aff97u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x14, 0xab9423a7u, 15);
        MD5_STEP(MD5_I, b, c, d, a, x5, 0xfc93a039u, 21);
        MD5_STEP(MD5_I, a, b, c, d, x12, 0x655b59c3u, 6);
        MD5_STEP(MD5_I, d, a, b, c, x3, 0x8f0ccc92u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x10, 0xffeff47du, 15);
        MD5_STEP(MD5_I, b, c, d, a, x1, 0x85845dd1u, 21);
        MD5_STEP(MD5_I, a, b, c, d, x8, 0x6fa87e4fu, 6);
        MD5_STEP(MD5_I, d, a, b, c, x15, 0xfe2ce6e0u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x6, 0xa3014314u, 15);
        MD5_STEP(MD5_I, b, c, d, a, x13, 0x4e0811a1u, 21);
        MD5_STEP(MD5_I, a, b, c, d, x4, 0xf7537e82u, 6);
        MD5_STEP(MD5_I, d, a, b, c, x11, 0xbd3af235u, 10);
        MD5_STEP(MD5_I, c, d, a, b, x2, 0x2ad7d2bbu, 15);
        MD5_STEP(MD5_I, b, c, d, a, x9, 0xeb86d391u, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state_[0] = a;
    state_[1] = b;
    state_[2] = c;
    state_[3] = d;
}
#endif

void Md5::Update(const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (length == 0) return;
    length_ += length;
    if (buffered_ > 0) {
        // A partial block is topped up first to keep the bytes in order. With 60 buffered and 10
        // given, 4 complete the block and the other 6 go on to the code below.
        const size_t take = length < 64 - buffered_ ? length : 64 - buffered_;
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        length -= take;
        if (buffered_ < 64) return;
        Blocks(buffer_, 1);
        buffered_ = 0;
    }
    const size_t whole = length / 64;
    if (whole > 0) {
        Blocks(p, whole);
        p += whole * 64;
        length -= whole * 64;
    }
    // Fewer than 64 bytes are left and buffered_ is 0 at this point, so copying to the start of
    // buffer_ overwrites nothing still to be hashed. Between calls buffered_ therefore stays below
    // 64.
    if (length > 0) {
        std::memcpy(buffer_, p, length);
        buffered_ = length;
    }
}

void Md5::Final(uint8_t (&digest)[16]) {
    // Taken before the padding goes through Update, which adds to length_. The product wraps
    // modulo 2^64, as MD5 defines the length field.
    const uint64_t bits = length_ * 8;
    uint8_t pad[72] = {0x80};
    // Pads to 56 bytes within a block, leaving 8 for the length. With 3 bytes buffered this is 53,
    // and 3 + 53 + 8 is one block; with 60 it is 60, and the total of 128 is two. The largest
    // value, 64 when 56 are buffered, just fits `pad` with the length.
    const size_t padLength = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
    for (int i = 0; i < 8; ++i)
        pad[padLength + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    Update(pad, padLength + 8);
    // The padding ended on a block boundary, so all input is now in state_; each word is written
    // low byte first.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(state_[i] >> (8 * k));
}

std::string DigestToText(const uint8_t (&digest)[16]) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (size_t i = 0; i < 16; ++i) {
        // The high half comes first: 0x3A becomes "3A".
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    return text;
}

std::string MD5OfText(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes);
    uint8_t digest[16];
    md5.Final(digest);
    return DigestToText(digest);
}

}  // namespace lockcore
