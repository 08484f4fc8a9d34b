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

// Follows the tree from `node` bit by bit; where the bits run out, `node` is
// left where they ended. Out of line: several paths take it, none in its hot
// loop.
[[gnu::noinline, gnu::hot]] int Walk(const std::vector<DecodeNode>& tree, int32_t& node, BitReader& r) {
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
// when the data walks off the code tree; `ended` is the node where a long
// code met the end of the input, 0 when none did.
[[gnu::noinline, gnu::hot]] bool FastDecode(const DecodingTable& table, const std::vector<DecodeNode>& tree,
                                            BitReader& r, const uint8_t* stop, uint8_t* dst, size_t& produced,
                                            size_t limit, int32_t& ended) {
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
        int32_t node = static_cast<int32_t>(e);
        const int v = Walk(tree, node, r);
        if (v == kInvalid) {
            ok = false;
            break;
        }
        if (v == kEnded) {
            ended = node;
            break;
        }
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
    int32_t node = 0;
    if (r.end - r.in < 8) return Walk(tree, node, r);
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
    node = static_cast<int32_t>(e >> 16);
    return Walk(tree, node, r);
}

// The code after an escape, taken only when it is whole and on the tree;
// gives false (the reader then stops, before it) otherwise.
bool TakeEscape(const std::vector<DecodeNode>& tree, uint32_t escape, BitReader& y, uint8_t*& oy) {
    if (escape == kNoCode) return false;
    BitReader t = y;
    t.buf >>= kTableBits;
    t.fill -= kTableBits;
    int32_t node = static_cast<int32_t>(escape);
    const int v = Walk(tree, node, t);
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

// ---- The decoder, piece by piece ----

struct He3Decoder::Impl {
    Impl(uint64_t formBytes, Work& w, Input input) : n(formBytes), work(w), whole(input == Input::Whole) {
        if (n < 4) Fail(He3Status::BadIdentification);
    }

    enum class Stage { Head, Stored, Codes, Bytes, Done, Failed };

    const uint64_t n;  // the whole form's length
    Work& work;
    const bool whole;
    Stage stage = Stage::Head;
    He3Status failure = He3Status::Ok;  // with Stage::Failed
    uint64_t fed = 0;                   // form bytes taken so far

    // The identification, header and code table, gathered until whole: at
    // most the header, 256 pairs and 256 codes of 255 bits.
    uint8_t head[kHeaderSize + 2 * 256 + 256 * 255 / 8];
    size_t headHave = 0;
    int headStep = 0;
    size_t headNeeds = 4;
    uint8_t checksum = 0;
    uint64_t wanted = 0;
    size_t c = 0;
    uint64_t tableBits = 0;
    unsigned maxLength = 0, minLength = 255;
    size_t dataStart = 0;

    std::vector<DecodeNode> tree;
    std::vector<uint32_t> first;  // the first-code table
    DecodingTable table;
    uint8_t byteMap[256] = {};
    std::vector<uint8_t> side[kReaders - 1];  // the guessing readers' buffers, when they run

    uint64_t limit = 0;  // the most bytes the data can give
    uint64_t base = 0;   // bytes decoded and dropped before out's first
    std::vector<uint8_t> out;
    size_t produced = 0;  // bytes of `out` decoded
    uint8_t x = 0;        // XOR of every byte decoded
    // Codes: the form offset of the next checkpoint; bytes: the output's.
    uint64_t nextCheckpoint = 0;
    // A code the end of a piece cut: the tree node its bits reached. Each
    // piece is read to its last bit, so nothing else is carried over.
    int32_t node = 0;

    void Fail(He3Status status) {
        stage = Stage::Failed;
        failure = status;
    }
    // Once per form, piece or stretch between checkpoints: small rather than
    // fast. The time goes in the loops they call, which are marked hot so
    // that they are not taken for cold code too (FastDecode, Split, Walk).
    [[gnu::cold]] void ReadHead();
    [[gnu::cold]] void StartData();
    [[gnu::cold]] void DecodeByteCodes(const uint8_t* in, size_t size);
    [[gnu::cold]] void DecodeCodes(const uint8_t* a, size_t size, uint64_t at);
};

// One step over the gathered head bytes, each as soon as its bytes are in:
// the checks are those of a whole form, as its length is known.
void He3Decoder::Impl::ReadHead() {
    const uint8_t* a = head;
    switch (headStep++) {
        case 0:  // identification: stored (HE0) or compressed (HE3)
            if (a[0] != 0x48 || a[1] != 0x45 || a[3] != 0x0D || (a[2] != 0x30 && a[2] != 0x33))
                return Fail(He3Status::BadIdentification);
            if (a[2] == 0x30) {
                stage = Stage::Stored;
                return;
            }
            if (n < kHeaderSize) return Fail(He3Status::Corrupt);
            headNeeds = kHeaderSize;
            return;
        case 1: {  // checksum, N and C
            checksum = a[4];
            const uint32_t rawN = LoadLe<uint32_t>(a + 5);
            if (rawN > 0x7fffffffu) return Fail(He3Status::Corrupt);  // negative as a signed 32-bit number
            wanted = rawN;
            c = LoadLe<uint16_t>(a + 9);
            if (c > 256 || n - kHeaderSize < 2 * c || (c == 0 && wanted > 0)) return Fail(He3Status::Corrupt);
            headNeeds = kHeaderSize + 2 * c;
            return;
        }
        case 2: {  // the values and code lengths
            bool seen[256] = {};
            for (size_t i = 0; i < c; ++i) {
                const uint8_t value = a[kHeaderSize + 2 * i];
                const unsigned length = a[kHeaderSize + 2 * i + 1];
                if (seen[value] || length == 0) return Fail(He3Status::Corrupt);
                seen[value] = true;
                tableBits += length;
                maxLength = std::max(maxLength, length);
                minLength = std::min(minLength, length);
            }
            const size_t tableBytes = static_cast<size_t>((tableBits + 7) / 8);
            if (n - headNeeds < tableBytes) return Fail(He3Status::Corrupt);
            dataStart = headNeeds + tableBytes;
            headNeeds = dataStart;
            return;
        }
        default:
            break;
    }
    // The decoding tree, checking that the codes form a prefix code.
    tree.reserve(static_cast<size_t>(tableBits) + 1);
    tree.push_back(DecodeNode{{-1, -1}, -1});
    size_t bitPos = 0;
    const uint8_t* t = a + kHeaderSize + 2 * c;
    for (size_t i = 0; i < c; ++i) {
        const uint8_t value = a[kHeaderSize + 2 * i];
        const unsigned length = a[kHeaderSize + 2 * i + 1];
        int32_t at = 0;
        for (unsigned b = 0; b < length; ++b, ++bitPos) {
            if (tree[static_cast<size_t>(at)].value >= 0)
                return Fail(He3Status::Corrupt);  // a shorter code is a prefix
            const unsigned bit = (t[bitPos >> 3] >> (bitPos & 7)) & 1u;
            int32_t next = tree[static_cast<size_t>(at)].child[bit];
            if (next < 0) {
                next = static_cast<int32_t>(tree.size());
                tree.push_back(DecodeNode{{-1, -1}, -1});
                tree[static_cast<size_t>(at)].child[bit] = next;
            }
            at = next;
        }
        const DecodeNode& leaf = tree[static_cast<size_t>(at)];
        // Already a leaf (same code twice) or an inner node (this code is a
        // prefix of an earlier one).
        if (leaf.value >= 0 || leaf.child[0] >= 0 || leaf.child[1] >= 0) return Fail(He3Status::Corrupt);
        tree[static_cast<size_t>(at)].value = value;
    }
    StartData();
}

void He3Decoder::Impl::StartData() {
    // Output bound: every symbol takes at least minLength bits.
    const uint64_t dataBits = (n - dataStart) * 8;
    const uint64_t possible = c == 0 ? 0 : dataBits / minLength;
    limit = std::min(wanted, possible);
    // A whole form's output is allocated at once but grows a chunk at a
    // time: each chunk is zero-filled just before the decoder overwrites it,
    // while it is in the cache, instead of in a pass of its own.
    if (whole) out.reserve(static_cast<size_t>(limit));
    if (limit == 0) {
        // Nothing to decode: the data section still gets its first checkpoint.
        if (work.ProcessEventsAndCheckAbort()) return Fail(He3Status::Aborted);
        work.Progress(Percent(45, 50, dataStart, n));
        stage = Stage::Done;
        return;
    }
    if (c == 256 && minLength == 8 && maxLength == 8) {
        // 256 codes of 8 bits: every data byte is one output byte.
        for (uint32_t v = 0; v < 256; ++v) {
            int32_t at = 0;
            for (unsigned b = 0; b < 8; ++b) at = tree[static_cast<size_t>(at)].child[(v >> b) & 1u];
            byteMap[v] = static_cast<uint8_t>(tree[static_cast<size_t>(at)].value);
        }
        stage = Stage::Bytes;
        return;
    }
    first.assign(size_t{1} << kTableBits, kInvalidEntry);
    FillTable(tree, 0, 0, 0, kTableBits, first);
    table = BuildDecodingTable(first);
    // Several readers pay off only over stretches of some length.
    if (kSplitDecoding && n - dataStart >= kMinSplitBytes)
        for (auto& buffer : side) buffer.resize(4 * kStep + 1024);
    nextCheckpoint = dataStart;
    stage = Stage::Codes;
}

void He3Decoder::Impl::DecodeByteCodes(const uint8_t* in, size_t size) {
    // The data's offset is the output's: checkpoints every kStep of both.
    while (size > 0) {
        const uint64_t pos = base + produced;
        if (pos == nextCheckpoint) {
            if (work.ProcessEventsAndCheckAbort()) return Fail(He3Status::Aborted);
            work.Progress(Percent(45, 50, dataStart + pos, n));
            nextCheckpoint += kStep;
        }
        const size_t count =
            static_cast<size_t>(std::min<uint64_t>({size, nextCheckpoint - pos, limit - pos}));
        out.resize(produced + count);
        for (size_t i = 0; i < count; ++i) out[produced + i] = byteMap[in[i]];
        x ^= XorOf(out.data() + produced, count);
        produced += count;
        in += count;
        size -= count;
        if (base + produced == limit) {
            stage = Stage::Done;
            return;
        }
    }
}

// The bytes a[0..size) lie at form offset `at`.
void He3Decoder::Impl::DecodeCodes(const uint8_t* a, size_t size, uint64_t at) {
    BitReader r{a, a + size};
    const uint64_t endAt = at + size;
    const auto offsetOf = [&](const uint8_t* p) { return at + static_cast<uint64_t>(p - a); };
    const size_t room = static_cast<size_t>(limit - base);  // what `out` may still take
    const bool split = kSplitDecoding && !side[0].empty();
    SplitDecoder splitter{table, first.data(), tree, a, side, {}};
    He3Status status = He3Status::Ok;

    // A code the last piece cut goes on first.
    if (node != 0) {
        const int v = Walk(tree, node, r);
        if (v == kInvalid) return Fail(He3Status::Corrupt);
        if (v == kEnded) return;
        if (produced == out.size()) out.resize(std::min(room, produced + kOutputChunk));
        out[produced++] = static_cast<uint8_t>(v);
        x ^= static_cast<uint8_t>(v);
        node = 0;
    }
    while (produced < room) {
        if (offsetOf(r.in) >= nextCheckpoint) {
            if (work.ProcessEventsAndCheckAbort()) {
                status = He3Status::Aborted;
                break;
            }
            work.Progress(Percent(45, 50, nextCheckpoint, n));
            nextCheckpoint += kStep;
        }
        if (out.size() < room && produced + kFastOutputRoom > out.size())
            out.resize(std::min(room, out.size() + kOutputChunk));
        // Fast path: whole 8-byte loads, four table lookups per load, up to
        // the next checkpoint and while 8 input bytes remain.
        if (r.end - r.in >= 8 && produced + kFastOutputRoom <= out.size()) {
            const uint8_t* const stop = a + (std::min(nextCheckpoint, endAt - 7) - at);
            if (split && r.in + kMinSplitBytes <= stop) {
                // Room for the known reader's part at up to 8 bytes out per byte in.
                const size_t want = 4 * static_cast<size_t>(stop - r.in) + 1024;
                if (out.size() - produced < want && out.size() < room)
                    out.resize(std::min(room, produced + want));
                if (out.size() - produced >= want) {
                    if (splitter.Split(r, stop, out, produced, room, x)) continue;
                    if (produced >= room) break;
                    if (r.end - r.in < 8 || produced + kFastOutputRoom > out.size()) continue;
                }
            }
            const size_t before = produced;
            int32_t ended = 0;
            const bool ok = FastDecode(table, tree, r, stop, out.data(), produced, out.size(), ended);
            x ^= XorOf(out.data() + before, produced - before);
            if (!ok) {
                status = He3Status::Corrupt;
                break;
            }
            if (ended != 0) {  // a long code runs on into the next piece
                node = ended;
                break;
            }
        }
        if (produced >= room) break;
        if (r.end - r.in >= 8 && (offsetOf(r.in) >= nextCheckpoint ||
                                  produced + kFastOutputRoom <= out.size() || out.size() < room))
            continue;
        // Slow path near the end of the piece or of the output: one code,
        // bit by bit.
        int32_t from = 0;
        const int v = Walk(tree, from, r);
        if (v == kInvalid) {
            status = He3Status::Corrupt;
            break;
        }
        if (v == kEnded) {  // the piece is read; the code, if any, goes on in the next
            node = from;
            break;
        }
        if (produced == out.size()) out.resize(std::min(room, produced + kOutputChunk));
        out[produced++] = static_cast<uint8_t>(v);
        x ^= static_cast<uint8_t>(v);
    }
    if (status != He3Status::Ok) return Fail(status);
    out.resize(produced);
    if (produced >= room) stage = Stage::Done;
}

[[gnu::cold]] He3Decoder::He3Decoder(uint64_t formBytes, Work& work, Input input)
    : impl_(std::make_unique<Impl>(formBytes, work, input)) {}

[[gnu::cold]] He3Decoder::~He3Decoder() = default;

[[gnu::cold]] bool He3Decoder::Feed(const uint8_t* data, size_t size) {
    Impl& d = *impl_;
    size = static_cast<size_t>(std::min<uint64_t>(size, d.n - d.fed));
    uint64_t at = d.fed;
    d.fed += size;
    while (size > 0 && d.stage == Impl::Stage::Head) {
        const size_t take = std::min(size, d.headNeeds - d.headHave);
        std::memcpy(d.head + d.headHave, data, take);
        d.headHave += take;
        data += take;
        size -= take;
        at += take;
        while (d.stage == Impl::Stage::Head && d.headHave == d.headNeeds) d.ReadHead();
    }
    if (size > 0) {
        if (d.stage == Impl::Stage::Stored && !d.whole) {
            const size_t before = d.out.size();
            d.out.resize(before + size);
            std::memcpy(d.out.data() + before, data, size);
        }
        if (d.stage == Impl::Stage::Bytes) d.DecodeByteCodes(data, size);
        if (d.stage == Impl::Stage::Codes) d.DecodeCodes(data, size, at);
    }
    return d.stage != Impl::Stage::Failed;
}

[[gnu::cold]] He3Status He3Decoder::Finish() {
    Impl& d = *impl_;
    if (d.stage == Impl::Stage::Failed) return d.failure;
    // A form that was not given whole: its head never came.
    if (d.stage == Impl::Stage::Head) return He3Status::Corrupt;
    if (d.stage == Impl::Stage::Stored) return He3Status::Ok;
    // The checksum pass's checkpoints, kept for the events and progress that
    // callers see (the checksum itself is already taken).
    const uint64_t total = d.base + d.produced;
    for (uint64_t pos = 0; pos < total; pos += kStep) {
        if (d.work.ProcessEventsAndCheckAbort()) {
            d.Fail(He3Status::Aborted);
            return d.failure;
        }
        d.work.Progress(Percent(50, 50, pos, total));
    }
    // A checksum or length that differs is reported with the output kept.
    if (d.x != d.checksum || total < d.wanted) return He3Status::ChecksumMismatch;
    return He3Status::Ok;
}

[[gnu::cold]] std::vector<uint8_t>& He3Decoder::Output() {
    return impl_->out;
}

[[gnu::cold]] void He3Decoder::DropOutput() {
    Impl& d = *impl_;
    d.base += d.produced;
    d.produced = 0;
    d.out.clear();
}

[[gnu::cold]] void He3Decoder::MoveResultInto(std::vector<uint8_t>& holder, size_t at) {
    Impl& d = *impl_;
    if (d.stage == Impl::Stage::Stored && d.whole) {
        // What follows the identification, where it lies.
        holder.erase(holder.begin() + static_cast<ptrdiff_t>(at + d.n), holder.end());
        holder.erase(holder.begin(), holder.begin() + static_cast<ptrdiff_t>(at + 4));
        return;
    }
    holder.swap(d.out);
}

[[gnu::cold]] He3Status HuffmanDecode(std::vector<uint8_t>& data, Work& work) {
    He3Decoder decoder(data.size(), work, He3Decoder::Input::Whole);
    decoder.Feed(data.data(), data.size());
    const He3Status status = decoder.Finish();
    // The output replaces the input; anything else leaves it alone.
    if (status == He3Status::Ok || status == He3Status::ChecksumMismatch) decoder.MoveResultInto(data, 0);
    return status;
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
