// What the HE3 decoder's three parts share, and nothing a caller uses:
// he3_tables.cpp builds the code tree and the decoding tables from a form's
// table, he3_loops.cpp holds the hot decoding loops, and he3.cpp the
// streaming head that reads a form piece by piece and drives them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lockcore/endian.h"

namespace lockcore::he3_decode {

struct DecodeNode {
    int32_t child[2];  // -1 when missing
    int32_t value;     // byte value of a leaf, -1 for inner nodes
};

// Bits the decoding tables look at once. Each lookup takes at most this many
// bits, so four lookups fit in the 56 or more bits a refill leaves, and the
// table (8192 entries of 5 bytes) stays in the first-level cache.
constexpr unsigned kTableBits = 13;
constexpr uint32_t kTableMask = (1u << kTableBits) - 1;
// First-code table entry (while building): bits 0..7 byte value, bits 8..15
// code length (1..kTableBits); length 0 with kLongFlag: bits 16..31 the tree
// node reached after kTableBits bits; 0 alone: no code along this path.
constexpr uint32_t kInvalidEntry = 0;
constexpr uint32_t kLongFlag = 0x80u;
constexpr unsigned kMaxCodesPerEntry = 3;
// Where the bits leave the tree, in place of a node.
constexpr uint32_t kNoCode = 0xffffffu;

// The decoding table, by the next kTableBits bits. `codes` has 4 bytes per
// index: the bytes of up to three whole codes, the first first, then the
// number of bits they take; `counts` has their number (1..3). The 4 bytes
// are copied to the output as they are: what lies beyond the codes is
// overwritten by the next copy. Count and bits sit apart from the codes so
// that each is one byte load, not a shift and mask of the entry.
// A count of 0 leaves the table and takes no bits: the 3 bytes hold the tree
// node reached after kTableBits bits (a longer code; nodes number at most
// 256 * 255 + 1), or kNoCode where the bits leave the tree. Such an entry is
// a no-op in the decoding loop, so it is looked for once per refill.
struct DecodingTable {
    std::vector<uint8_t> codes;   // 4 << kTableBits bytes
    std::vector<uint8_t> counts;  // 1 << kTableBits bytes
};

// Where the decoding loops leave the table: the tree node (or kNoCode) of
// the entry at `index`, taken when its count is 0.
inline uint32_t EscapeOf(const uint8_t* codes, size_t index) {
    const uint8_t* c = codes + 4 * index;
    return uint32_t{c[0]} | (uint32_t{c[1]} << 8) | (uint32_t{c[2]} << 16);
}
// Output room the fast loop needs: four lookups of up to three bytes, each
// written as one 4-byte store.
constexpr size_t kFastOutputRoom = 16;
// Output made ready at a time: within the second-level cache.
constexpr size_t kOutputChunk = 64 * 1024;

// Bits from the least significant end of little-endian bytes. The reader
// owns its end: CanRefill8 is the one check that a whole 8-byte load fits,
// FastStop the one place the 8-byte loops must stop, and Reload says where
// the reader stands, as zstd's BIT_reloadDStream does, so that no caller
// works out the end for itself.
struct BitReader {
    enum class Status {
        Full,   // 8-byte loads still fit
        Tail,   // near the end: bits are left, loaded a byte at a time
        Ended,  // no bit is left
    };

    const uint8_t* in;
    const uint8_t* end;
    uint64_t buf = 0;
    unsigned fill = 0;  // valid bits in buf, always <= 63

    bool CanRefill8() const { return end - in >= 8; }
    // Where loops of 8-byte loads stop: at most `within` bytes on, and before
    // the first place a whole load would not fit; `in` itself when none does.
    const uint8_t* FastStop(uint64_t within) const {
        if (!CanRefill8()) return in;
        return in + static_cast<size_t>(std::min<uint64_t>(within, static_cast<uint64_t>(end - 7 - in)));
    }
    // Only where CanRefill8 holds.
    void Refill8() {
        buf |= LoadLe<uint64_t>(in) << fill;
        in += (63 - fill) >> 3;
        fill |= 56;
    }
    // Loads whole bytes while they fit; safe near the end.
    void RefillBytes() {
        while (fill <= 55 && in < end) {
            buf |= uint64_t{*in++} << fill;
            fill += 8;
        }
    }
    // Fills the buffer as far as the input goes, and says how far that is.
    Status Reload() {
        if (CanRefill8()) {
            Refill8();
            return Status::Full;
        }
        RefillBytes();
        return fill ? Status::Tail : Status::Ended;
    }
};

constexpr int kEnded = -1;
constexpr int kInvalid = -2;

// ---- he3_tables.cpp ----

// The decoding tree of `count` pairs (value, code length) and their codes,
// packed from the least significant bit; false when they are not a prefix
// code. `codeBits` is the sum of the lengths.
bool BuildDecodeTree(const uint8_t* pairs, size_t count, const uint8_t* codes, uint64_t codeBits,
                     std::vector<DecodeNode>& tree);
// 256 codes of 8 bits: the byte each data byte stands for.
void BuildByteMap(const std::vector<DecodeNode>& tree, uint8_t (&byteMap)[256]);
// The first-code table (one code per kTableBits bits) and the decoding table
// built on it.
void BuildTables(const std::vector<DecodeNode>& tree, std::vector<uint32_t>& first, DecodingTable& table);

// ---- he3_loops.cpp ----

// Follows the tree from `node` bit by bit; where the bits run out, `node` is
// left where they ended. Out of line: several paths take it, none in its hot
// loop.
[[gnu::noinline, gnu::hot]] int Walk(const std::vector<DecodeNode>& tree, int32_t& node, BitReader& r);

// Decodes while r.in < stop (a stop from r.FastStop) and at least
// kFastOutputRoom output bytes are left. Gives false when the data walks off
// the code tree; `ended` is the node where a long code met the end of the
// input, 0 when none did.
[[gnu::noinline, gnu::hot]] bool FastDecode(const DecodingTable& table, const std::vector<DecodeNode>& tree,
                                            BitReader& r, const uint8_t* stop, uint8_t* dst, size_t& produced,
                                            size_t limit, int32_t& ended);

// Byte codes (256 codes of 8 bits): each input byte maps to one output byte.
// Gives the XOR of the bytes written.
[[gnu::noinline, gnu::hot]] uint8_t MapBytes(const uint8_t (&byteMap)[256], const uint8_t* in, size_t count,
                                             uint8_t* out);

// ---- Several readers at once ----
//
// A lone reader waits on each table lookup before it knows where the next
// code starts. Codes resynchronise within a few symbols when read from an
// arbitrary bit, so further readers start at guessed bits evenly spread over
// the stretch up to the next checkpoint, each into a side buffer, while the
// first decodes the first part; their lookups overlap. When the reader that
// knows where it is reaches a code boundary the next one met, everything the
// next one decoded from there on is exactly what it would have decoded
// itself, so it is taken, and so on along the readers. Where two do not meet,
// the later readers' work is dropped and decoding goes on from where the
// known reader got to: the result never depends on the guesses, only the
// speed does.

// Readers at once: the lookups of three overlap within the core's width.
constexpr int kReaders = 3;
// They cost about 4 KB of code. The stub, which every locked file carries and
// which is compiled for size, decodes with one reader.
#ifdef SUITE_COMPACT_BUILD
constexpr bool kSplitDecoding = false;
#else
constexpr bool kSplitDecoding = true;
#endif
// Code boundaries a guessing reader records at its start.
constexpr int kProbeCodes = 32;
// Shortest stretch worth several readers.
constexpr size_t kMinSplitBytes = 1024;

inline uint64_t BitPos(const BitReader& r, const uint8_t* base) {
    return static_cast<uint64_t>(r.in - base) * 8 - r.fill;
}

struct SplitDecoder {
    const DecodingTable& table;
    const uint32_t* first;  // the first-code table
    const std::vector<DecodeNode>& tree;
    const uint8_t* base;         // the start of the input; bit positions count from it
    std::vector<uint8_t>* side;  // kReaders - 1 buffers: the guessing readers' output
    uint64_t boundaries[kReaders - 1][kProbeCodes] = {};  // bit positions of their first codes

    // Decodes from `r` up to `stop` (r.in + kMinSplitBytes <= stop <=
    // r.end - 7) with kReaders readers, the output going to out[produced..];
    // out.size() - produced leaves room for 8 bytes of output per input byte.
    // Every reader stops before anything unusual: a code off the tree, the
    // end of the data. True when all readers met and reached their stops;
    // false otherwise, `r` then left wherever the known reader got to, part
    // of the way, and the ordinary path goes on from there (and judges what
    // stopped the readers).
    [[gnu::noinline, gnu::hot]] bool Split(BitReader& r, const uint8_t* stop, std::vector<uint8_t>& out,
                                           size_t& produced, size_t limit, uint8_t& x);

    // A guessing reader's first codes, one by one, with the bit each starts
    // at. False when it meets anything it cannot take.
    [[gnu::noinline]] bool Probe(BitReader& lane, uint64_t* starts, uint8_t*& o) const;

    // The known reader `r` goes on code by code until it stands where a
    // guessing reader started a code (`starts`); from there on that reader's
    // codes (codes[i..end)) are the known reader's, and they are taken. False
    // when they do not meet, `r` then left where it got to.
    [[gnu::noinline]] bool Join(BitReader& r, const uint64_t* starts, const uint8_t* codes,
                                const uint8_t* end, std::vector<uint8_t>& out, size_t& produced, size_t limit,
                                uint8_t& x) const;
};

}  // namespace lockcore::he3_decode
