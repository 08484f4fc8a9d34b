#include "lockcore/he3.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lockcore/endian.h"
#include "lockcore/he3_parts.h"

namespace lockcore {
namespace {

using namespace he3_parts;

// ---- Decoder ----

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

struct BitReader {
    const uint8_t* in;
    const uint8_t* end;
    uint64_t buf = 0;
    unsigned fill = 0;  // valid bits in buf, always <= 63

    // Needs end - in >= 8.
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
};

constexpr int kEnded = -1;
constexpr int kInvalid = -2;

// Follows the tree from `node` bit by bit. Out of line: several paths take
// it, none in its hot loop.
[[gnu::noinline]] int Walk(const std::vector<DecodeNode>& tree, int32_t node, BitReader& r) {
    for (;;) {
        if (tree[static_cast<size_t>(node)].value >= 0) return tree[static_cast<size_t>(node)].value;
        if (r.fill == 0) {
            r.RefillBytes();
            if (r.fill == 0) return kEnded;
        }
        const unsigned bit = static_cast<unsigned>(r.buf & 1u);
        r.buf >>= 1;
        --r.fill;
        node = tree[static_cast<size_t>(node)].child[bit];
        if (node < 0) return kInvalid;
    }
}

// Fills the first-code table on the first `k` bits below `node` (depth
// `depth`, path bits `prefix`).
void FillTable(const std::vector<DecodeNode>& tree, int32_t node, unsigned depth, uint32_t prefix, unsigned k,
               std::vector<uint32_t>& table) {
    const DecodeNode& nd = tree[static_cast<size_t>(node)];
    if (nd.value >= 0) {
        const uint32_t entry = static_cast<uint32_t>(nd.value) | (depth << 8);
        for (uint32_t j = 0; j < (1u << (k - depth)); ++j) table[prefix | (j << depth)] = entry;
        return;
    }
    if (depth == k) {
        table[prefix] = kLongFlag | (static_cast<uint32_t>(node) << 16);
        return;
    }
    for (unsigned b = 0; b < 2; ++b) {
        if (nd.child[b] >= 0) FillTable(tree, nd.child[b], depth + 1, prefix | (b << depth), k, table);
        // Missing children keep kInvalidEntry.
    }
}

// Turns the first-code table into the decoding table: after a first code,
// the bits left in the index are looked up again, and every further code that
// lies wholly within them joins the entry.
DecodingTable BuildDecodingTable(const std::vector<uint32_t>& first) {
    DecodingTable table{std::vector<uint8_t>(4 * first.size()), std::vector<uint8_t>(first.size())};
    for (uint32_t i = 0; i < first.size(); ++i) {
        const uint32_t e = first[i];
        const unsigned len = (e >> 8) & 0xffu;
        uint8_t* c = &table.codes[4 * size_t{i}];
        if (len == 0) {
            const uint32_t node = e == kInvalidEntry ? kNoCode : e >> 16;
            c[0] = static_cast<uint8_t>(node);
            c[1] = static_cast<uint8_t>(node >> 8);
            c[2] = static_cast<uint8_t>(node >> 16);
            continue;  // count and bits 0
        }
        c[0] = static_cast<uint8_t>(e);
        unsigned used = len, count = 1;
        while (count < kMaxCodesPerEntry && used < kTableBits) {
            // The index's remaining bits, zero above them: a code no longer
            // than what remains is fixed by real bits alone.
            const uint32_t next = first[i >> used];
            const unsigned nextLen = (next >> 8) & 0xffu;
            if (nextLen == 0 || used + nextLen > kTableBits) break;
            c[count] = static_cast<uint8_t>(next);
            used += nextLen;
            ++count;
        }
        c[3] = static_cast<uint8_t>(used);
        table.counts[i] = static_cast<uint8_t>(count);
    }
    return table;
}

// The hot loop: four lookups per 8-byte refill while in < stop and o <= last.
// Gives where it left the table (a tree node or kNoCode; its bits not
// taken), or 0 when it reached `stop` or `last`. Kept apart from the tree
// walk so that its state stays in registers.
uint32_t DecodeRun(const DecodingTable& table, uint64_t& bufRef, unsigned& fillRef, const uint8_t*& inRef,
                   uint8_t*& oRef, const uint8_t* stop, const uint8_t* last) {
    const uint8_t* const codes = table.codes.data();
    const uint8_t* const counts = table.counts.data();
    uint64_t buf = bufRef;
    unsigned fill = fillRef;
    const uint8_t* in = inRef;
    uint8_t* o = oRef;
    size_t i = 0;
    unsigned count = 1;
    // One lookup; an entry that leaves the table changes nothing and is met
    // again by the next lookup.
    const auto step = [&]() {
        i = buf & kTableMask;
        std::memcpy(o, codes + 4 * i, 4);
        count = counts[i];
        const unsigned bits = codes[4 * i + 3];
        o += count;
        buf >>= bits;
        fill -= bits;
    };
    while (in < stop && o <= last) {
        buf |= LoadLe<uint64_t>(in) << fill;
        in += (63 - fill) >> 3;
        fill |= 56;
        step();
        step();
        step();
        step();
        if (count == 0) break;
    }
    bufRef = buf;
    fillRef = fill;
    inRef = in;
    oRef = o;
    return count == 0 ? EscapeOf(codes, i) : 0;
}

// Decodes while r.in < stop (stop <= r.end - 7, so that 8 bytes can be
// loaded) and at least kFastOutputRoom output bytes are left. Gives false
// when the data walks off the code tree.
bool FastDecode(const DecodingTable& table, const std::vector<DecodeNode>& tree, BitReader& r,
                const uint8_t* stop, uint8_t* dst, size_t& produced, size_t limit) {
    uint8_t* o = dst + produced;
    const uint8_t* const last = dst + limit - kFastOutputRoom;  // the caller leaves that room
    bool ok = true;
    for (;;) {
        const uint32_t e = DecodeRun(table, r.buf, r.fill, r.in, o, stop, last);
        if (e == 0) break;
        if (e == kNoCode) {
            ok = false;
            break;
        }
        // A code longer than the table: walk the tree from the node reached
        // after kTableBits bits (at least 17 bits are still buffered).
        r.buf >>= kTableBits;
        r.fill -= kTableBits;
        const int v = Walk(tree, static_cast<int32_t>(e), r);
        if (v == kInvalid) {
            ok = false;
            break;
        }
        if (v == kEnded) break;
        *o++ = static_cast<uint8_t>(v);
    }
    produced = static_cast<size_t>(o - dst);
    return ok;
}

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

// The readers in step, four lookups each per refill, while each is before
// its stop and its output limit. Stops also where any leaves the table, given
// in esc (a tree node or kNoCode, its bits not taken; 0 for none).
void DecodeRunLanes(const DecodingTable& table, BitReader (&r)[kReaders], uint8_t* (&o)[kReaders],
                    const uint8_t* const (&stop)[kReaders], const uint8_t* const (&last)[kReaders],
                    uint32_t (&esc)[kReaders]) {
    const uint8_t* const codes = table.codes.data();
    const uint8_t* const counts = table.counts.data();
    uint64_t b[kReaders];
    unsigned f[kReaders], c[kReaders];
    const uint8_t* in[kReaders];
    uint8_t* p[kReaders];
    for (int k = 0; k < kReaders; ++k) {
        b[k] = r[k].buf;
        f[k] = r[k].fill;
        in[k] = r[k].in;
        p[k] = o[k];
        c[k] = 1;
    }
    // A refill takes at most 7 bytes and four lookups give at most 12 bytes,
    // so this many rounds stay within every reader's limits.
    const auto rounds = [&] {
        size_t n = std::numeric_limits<size_t>::max();
        for (int k = 0; k < kReaders; ++k) {
            if (in[k] >= stop[k] || p[k] > last[k]) return size_t{0};
            n = std::min(n, std::min(static_cast<size_t>(stop[k] - in[k] + 6) / 7,
                                     static_cast<size_t>(last[k] - p[k]) / 12 + 1));
        }
        return n;
    };
    const auto anyLeft = [&] {
        bool left = false;
        for (int k = 0; k < kReaders; ++k) left |= c[k] == 0;
        return left;
    };
    for (size_t n = rounds(); n > 0 && !anyLeft(); n = rounds()) {
        for (; n > 0; --n) {
            for (int k = 0; k < kReaders; ++k) {
                b[k] |= LoadLe<uint64_t>(in[k]) << f[k];
                in[k] += (63 - f[k]) >> 3;
                f[k] |= 56;
            }
            for (int step = 0; step < 4; ++step) {
                for (int k = 0; k < kReaders; ++k) {
                    const size_t j = b[k] & kTableMask;
                    std::memcpy(p[k], codes + 4 * j, 4);
                    c[k] = counts[j];
                    const unsigned bits = codes[4 * j + 3];
                    p[k] += c[k];
                    b[k] >>= bits;
                    f[k] -= bits;
                }
            }
            if (anyLeft()) break;
        }
    }
    for (int k = 0; k < kReaders; ++k) {
        // An entry that leaves the table took nothing: the bits still index it.
        esc[k] = c[k] == 0 ? EscapeOf(codes, b[k] & kTableMask) : 0;
        r[k].buf = b[k];
        r[k].fill = f[k];
        r[k].in = in[k];
        o[k] = p[k];
    }
}

// One code through the first-code table, the tree beyond kTableBits bits.
// Gives the byte, or kInvalid or kEnded, then with `r` possibly part-way
// through the code. Only for readers at least 8 bytes before the end.
int DecodeOne(const uint32_t* first, const std::vector<DecodeNode>& tree, BitReader& r) {
    if (r.end - r.in < 8) return Walk(tree, 0, r);
    if (r.fill < kTableBits) r.Refill8();
    const uint32_t e = first[r.buf & kTableMask];
    const unsigned len = (e >> 8) & 0xffu;
    if (len != 0) {
        r.buf >>= len;
        r.fill -= len;
        return static_cast<int>(e & 0xffu);
    }
    if (e == kInvalidEntry) return kInvalid;
    r.buf >>= kTableBits;
    r.fill -= kTableBits;
    return Walk(tree, static_cast<int32_t>(e >> 16), r);
}

// The code after an escape, taken only when it is whole and on the tree;
// gives false (the reader then stops, before it) otherwise.
bool TakeEscape(const std::vector<DecodeNode>& tree, uint32_t escape, BitReader& y, uint8_t*& oy) {
    if (escape == kNoCode) return false;
    BitReader t = y;
    t.buf >>= kTableBits;
    t.fill -= kTableBits;
    const int v = Walk(tree, static_cast<int32_t>(escape), t);
    if (v < 0) return false;
    y = t;
    *oy++ = static_cast<uint8_t>(v);
    return true;
}

// One reader alone: decodes until it reaches `stop` or `last`, or anything
// it cannot take.
void RunCareful(const DecodingTable& table, const std::vector<DecodeNode>& tree, BitReader& y, uint8_t*& oy,
                const uint8_t* stop, const uint8_t* last) {
    for (;;) {
        const uint32_t e = DecodeRun(table, y.buf, y.fill, y.in, oy, stop, last);
        if (e == 0 || !TakeEscape(tree, e, y, oy)) return;
    }
}

struct SplitDecoder {
    const DecodingTable& table;
    const uint32_t* first;  // the first-code table
    const std::vector<DecodeNode>& tree;
    const uint8_t* base;                      // the start of the input; bit positions count from it
    std::vector<uint8_t> side[kReaders - 1];  // the guessing readers' output
    uint64_t boundaries[kReaders - 1][kProbeCodes] = {};  // bit positions of their first codes

    // Decodes from `r` up to `stop` (r.in + kMinSplitBytes <= stop <=
    // r.end - 7) with kReaders readers, the output going to out[produced..];
    // out.size() - produced leaves room for 8 bytes of output per input byte.
    // Every reader stops before anything unusual: a code off the tree, the
    // end of the data. True when all readers met and reached their stops;
    // false otherwise, `r` then left wherever the known reader got to, part
    // of the way, and the ordinary path goes on from there (and judges what
    // stopped the readers).
    [[gnu::noinline]] bool Split(BitReader& r, const uint8_t* stop, std::vector<uint8_t>& out,
                                 size_t& produced, size_t limit, uint8_t& x) {
        const size_t part = static_cast<size_t>(stop - r.in) / kReaders;
        BitReader lanes[kReaders] = {r};
        uint8_t* o[kReaders] = {out.data() + produced};
        const uint8_t* stops[kReaders];
        const uint8_t* last[kReaders] = {out.data() + out.size() - kFastOutputRoom};
        for (int k = 1; k < kReaders; ++k) {
            // Each guessing reader starts where the one before it stops, near
            // the ones before it: its first boundaries lie there.
            lanes[k] = BitReader{r.in + part * static_cast<size_t>(k), r.end};
            stops[k - 1] = lanes[k].in;
            std::vector<uint8_t>& buffer = side[k - 1];
            o[k] = buffer.data();
            last[k] = buffer.data() + buffer.size() - kFastOutputRoom;
            if (!Probe(lanes[k], boundaries[k - 1], o[k])) return false;
        }
        stops[kReaders - 1] = stop;

        // Together while all go; then each finishes its part alone.
        for (bool going = true; going;) {
            uint32_t esc[kReaders] = {};
            DecodeRunLanes(table, lanes, o, stops, last, esc);
            bool any = false, taken = true;
            for (int k = 0; k < kReaders; ++k) {
                if (esc[k] == 0) continue;
                any = true;
                taken = TakeEscape(tree, esc[k], lanes[k], o[k]) && taken;
            }
            going = any && taken;
        }
        for (int k = 0; k < kReaders; ++k) RunCareful(table, tree, lanes[k], o[k], stops[k], last[k]);

        r = lanes[0];
        const size_t before = produced;
        produced = static_cast<size_t>(o[0] - out.data());
        x ^= XorOf(out.data() + before, produced - before);
        for (int k = 1; k < kReaders; ++k) {
            if (r.in < stops[k - 1] ||
                !Join(r, boundaries[k - 1], side[k - 1].data(), o[k], out, produced, limit, x))
                return false;
            r = lanes[k];
            if (produced == limit) return true;
        }
        return r.in >= stop;
    }

    // A guessing reader's first codes, one by one, with the bit each starts
    // at. False when it meets anything it cannot take.
    [[gnu::noinline]] bool Probe(BitReader& lane, uint64_t* starts, uint8_t*& o) const {
        for (int i = 0; i < kProbeCodes; ++i) {
            starts[i] = BitPos(lane, base);
            const int v = DecodeOne(first, tree, lane);
            if (v < 0) return false;
            *o++ = static_cast<uint8_t>(v);
        }
        return true;
    }

    // The known reader `r` goes on code by code until it stands where a
    // guessing reader started a code (`starts`); from there on that reader's
    // codes (codes[i..end)) are the known reader's, and they are taken. False
    // when they do not meet, `r` then left where it got to.
    [[gnu::noinline]] bool Join(BitReader& r, const uint64_t* starts, const uint8_t* codes,
                                const uint8_t* end, std::vector<uint8_t>& out, size_t& produced, size_t limit,
                                uint8_t& x) const {
        int i = 0;
        for (;;) {
            const uint64_t at = BitPos(r, base);
            while (i < kProbeCodes && starts[i] < at) ++i;
            if (i == kProbeCodes) return false;
            if (starts[i] == at) break;
            if (produced >= out.size()) return false;
            BitReader t = r;
            const int v = DecodeOne(first, tree, t);
            if (v < 0) return false;  // met again, and judged, by the ordinary path
            r = t;
            out[produced++] = static_cast<uint8_t>(v);
            x ^= static_cast<uint8_t>(v);
        }
        const uint8_t* const from = codes + i;
        size_t count = static_cast<size_t>(end - from);
        const size_t want = std::min(limit, produced + count);
        if (out.size() < want) out.resize(want);
        count = want - produced;
        std::memcpy(out.data() + produced, from, count);
        x ^= XorOf(from, count);
        produced += count;
        return true;
    }
};

}  // namespace

He3Status HuffmanDecode(std::vector<uint8_t>& data, Work& work) {
    const size_t n = data.size();
    // Identification: stored (HE0) or compressed (HE3).
    if (n < 4 || data[0] != 0x48 || data[1] != 0x45 || data[3] != 0x0D) return He3Status::BadIdentification;
    if (data[2] == 0x30) {
        data.erase(data.begin(), data.begin() + 4);
        return He3Status::Ok;
    }
    if (data[2] != 0x33) return He3Status::BadIdentification;

    // Header and code table.
    const uint8_t* a = data.data();
    if (n < kHeaderSize) return He3Status::Corrupt;
    const uint8_t checksum = a[4];
    const uint32_t rawN = LoadLe<uint32_t>(a + 5);
    if (rawN > 0x7fffffffu) return He3Status::Corrupt;  // negative as a signed 32-bit number
    const uint64_t wanted = rawN;
    const size_t c = LoadLe<uint16_t>(a + 9);
    if (c > 256) return He3Status::Corrupt;
    if (n - kHeaderSize < 2 * c) return He3Status::Corrupt;
    if (c == 0 && wanted > 0) return He3Status::Corrupt;

    bool seen[256] = {};
    uint64_t tableBits = 0;
    unsigned maxLength = 0, minLength = 255;
    for (size_t i = 0; i < c; ++i) {
        const uint8_t value = a[kHeaderSize + 2 * i];
        const unsigned length = a[kHeaderSize + 2 * i + 1];
        if (seen[value] || length == 0) return He3Status::Corrupt;
        seen[value] = true;
        tableBits += length;
        maxLength = std::max(maxLength, length);
        minLength = std::min(minLength, length);
    }
    const size_t tableStart = kHeaderSize + 2 * c;
    const size_t tableBytes = static_cast<size_t>((tableBits + 7) / 8);
    if (n - tableStart < tableBytes) return He3Status::Corrupt;
    const size_t dataStart = tableStart + tableBytes;

    // The decoding tree, checking that the codes form a prefix code.
    std::vector<DecodeNode> tree;
    tree.reserve(static_cast<size_t>(tableBits) + 1);
    tree.push_back(DecodeNode{{-1, -1}, -1});
    {
        size_t bitPos = 0;
        const uint8_t* t = a + tableStart;
        for (size_t i = 0; i < c; ++i) {
            const uint8_t value = a[kHeaderSize + 2 * i];
            const unsigned length = a[kHeaderSize + 2 * i + 1];
            int32_t node = 0;
            for (unsigned b = 0; b < length; ++b, ++bitPos) {
                if (tree[static_cast<size_t>(node)].value >= 0)
                    return He3Status::Corrupt;  // a shorter code is a prefix
                const unsigned bit = (t[bitPos >> 3] >> (bitPos & 7)) & 1u;
                int32_t next = tree[static_cast<size_t>(node)].child[bit];
                if (next < 0) {
                    next = static_cast<int32_t>(tree.size());
                    tree.push_back(DecodeNode{{-1, -1}, -1});
                    tree[static_cast<size_t>(node)].child[bit] = next;
                }
                node = next;
            }
            const DecodeNode& leaf = tree[static_cast<size_t>(node)];
            // Already a leaf (same code twice) or an inner node (this code is a
            // prefix of an earlier one).
            if (leaf.value >= 0 || leaf.child[0] >= 0 || leaf.child[1] >= 0) return He3Status::Corrupt;
            tree[static_cast<size_t>(node)].value = value;
        }
    }

    // Output bound: every symbol takes at least minLength bits.
    const uint64_t dataBits = uint64_t{n - dataStart} * 8;
    const uint64_t possible = c == 0 ? 0 : dataBits / minLength;
    const size_t limit = static_cast<size_t>(std::min(wanted, possible));
    // The output is allocated at once but grows a chunk at a time: each chunk
    // is zero-filled just before the decoder overwrites it, while it is in the
    // cache, instead of in a pass of its own over the whole output.
    std::vector<uint8_t> out;
    out.reserve(limit);
    size_t produced = 0;

    // Decoding. The checksum is taken as the output is made, while it is still
    // in the cache.
    uint8_t x = 0;
    const bool byteCodes = c == 256 && minLength == 8 && maxLength == 8;
    if (limit > 0 && byteCodes) {
        // 256 codes of 8 bits: every data byte is one output byte.
        uint8_t byteMap[256];
        for (uint32_t v = 0; v < 256; ++v) {
            int32_t node = 0;
            for (unsigned b = 0; b < 8; ++b) node = tree[static_cast<size_t>(node)].child[(v >> b) & 1u];
            byteMap[v] = static_cast<uint8_t>(tree[static_cast<size_t>(node)].value);
        }
        const uint8_t* in = a + dataStart;
        for (size_t pos = 0; pos < limit; pos += kStep) {
            if (work.ProcessEventsAndCheckAbort()) return He3Status::Aborted;
            work.Progress(Percent(45, 50, dataStart + pos, n));
            const size_t count = std::min(kStep, limit - pos);
            out.resize(pos + count);
            for (size_t i = 0; i < count; ++i) out[pos + i] = byteMap[in[pos + i]];
            x ^= XorOf(out.data() + pos, count);
        }
        produced = limit;
    } else if (limit > 0) {
        std::vector<uint32_t> first(size_t{1} << kTableBits, kInvalidEntry);
        FillTable(tree, 0, 0, 0, kTableBits, first);
        const DecodingTable table = BuildDecodingTable(first);

        BitReader r{a + dataStart, a + n};
        size_t nextCheckpoint = dataStart;
        bool corrupt = false;
        // Several readers pay off only over stretches of some length.
        const bool split = kSplitDecoding && n - dataStart >= kMinSplitBytes;
        SplitDecoder splitter{table, first.data(), tree, a, {}, {}};
        if (split)
            for (auto& buffer : splitter.side) buffer.resize(4 * kStep + 1024);
        while (produced < limit) {
            if (static_cast<size_t>(r.in - a) >= nextCheckpoint) {
                if (work.ProcessEventsAndCheckAbort()) return He3Status::Aborted;
                work.Progress(Percent(45, 50, nextCheckpoint, n));
                nextCheckpoint += kStep;
            }
            if (out.size() < limit && produced + kFastOutputRoom > out.size())
                out.resize(std::min(limit, out.size() + kOutputChunk));
            // Fast path: whole 8-byte loads, four table lookups per load, up to
            // the next checkpoint and while 8 input bytes remain.
            if (r.end - r.in >= 8 && produced + kFastOutputRoom <= out.size()) {
                const size_t stopOffset = std::min(nextCheckpoint, n - 7);
                const size_t offset = static_cast<size_t>(r.in - a);
                if (split && offset + kMinSplitBytes <= stopOffset) {
                    // Room for the known reader's part at up to 8 bytes out per byte in.
                    const size_t room = 4 * (stopOffset - offset) + 1024;
                    if (out.size() - produced < room && out.size() < limit)
                        out.resize(std::min(limit, produced + room));
                    if (out.size() - produced >= room) {
                        if (splitter.Split(r, a + stopOffset, out, produced, limit, x)) continue;
                        if (produced >= limit) break;
                        if (r.end - r.in < 8 || produced + kFastOutputRoom > out.size()) continue;
                    }
                }
                const size_t before = produced;
                if (!FastDecode(table, tree, r, a + stopOffset, out.data(), produced, out.size()))
                    corrupt = true;
                x ^= XorOf(out.data() + before, produced - before);
            }
            if (corrupt) return He3Status::Corrupt;
            if (produced >= limit) break;
            if (r.end - r.in >= 8 && (static_cast<size_t>(r.in - a) >= nextCheckpoint ||
                                      produced + kFastOutputRoom <= out.size() || out.size() < limit))
                continue;
            // Slow path near the end of the data or of the output: one code,
            // bit by bit.
            const int v = Walk(tree, 0, r);
            if (v == kInvalid) return He3Status::Corrupt;
            if (v == kEnded) break;
            if (produced == out.size()) out.resize(std::min(limit, produced + kOutputChunk));
            out[produced++] = static_cast<uint8_t>(v);
            x ^= static_cast<uint8_t>(v);
        }
    } else {
        // Nothing to decode: the data section still gets its first checkpoint.
        if (work.ProcessEventsAndCheckAbort()) return He3Status::Aborted;
        work.Progress(Percent(45, 50, dataStart, n));
    }
    out.resize(produced);

    // The checksum pass's checkpoints, kept for the events and progress that
    // callers see (the checksum itself is already taken).
    for (size_t pos = 0; pos < produced; pos += kStep) {
        if (work.ProcessEventsAndCheckAbort()) return He3Status::Aborted;
        work.Progress(Percent(50, 50, pos, produced));
    }

    // The output replaces the input; a checksum or length that differs is
    // reported with the output kept.
    data.swap(out);
    if (x != checksum || produced < wanted) return He3Status::ChecksumMismatch;
    return He3Status::Ok;
}

std::string He3ErrorText(He3Status status) {
    switch (status) {
        case He3Status::Ok:
            return std::string();
        case He3Status::Aborted:
            return "HE3 work was stopped";
        case He3Status::BadIdentification:
            return "The data either was not compressed with HE3 or is corrupt (identification string not "
                   "found)";
        case He3Status::ChecksumMismatch:
            return "The decompressed data does not match its HE3 checksum";
        case He3Status::Corrupt:
            return "The HE3 data is corrupt (invalid length or code table)";
    }
    return "Unknown HE3 status";
}

}  // namespace lockcore
