// The decoder's hot loops: table lookups four to an 8-byte load, one reader
// or several in step, and the tree walk for codes longer than the table.
// Nothing here knows of checkpoints, events or pieces: the streaming head
// (he3.cpp) gives each loop its stop and output room.
#include <cstring>
#include <limits>

#include "lockcore/he3_decode_parts.h"
#include "lockcore/he3_parts.h"

namespace lockcore::he3_decode {

using he3_parts::XorOf;

int Walk(const std::vector<DecodeNode>& tree, int32_t& node, BitReader& r) {
    for (;;) {
        if (tree[static_cast<size_t>(node)].value >= 0) return tree[static_cast<size_t>(node)].value;
        if (r.fill == 0 && r.Reload() == BitReader::Status::Ended) return kEnded;
        const unsigned bit = static_cast<unsigned>(r.buf & 1u);
        r.buf >>= 1;
        --r.fill;
        node = tree[static_cast<size_t>(node)].child[bit];
        if (node < 0) return kInvalid;
    }
}

uint8_t MapBytes(const uint8_t (&byteMap)[256], const uint8_t* in, size_t count, uint8_t* out) {
#ifdef SUITE_COMPACT_BUILD
    // The stub's: a byte at a time, a third of the size.
    uint8_t x = 0;
    for (size_t i = 0; i < count; ++i) x ^= out[i] = byteMap[in[i]];
    return x;
#else
    // Eight lookups to a store, the XOR taken as it goes.
    uint64_t acc = 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t w = 0;
        for (unsigned k = 0; k < 8; ++k) w |= uint64_t{byteMap[in[i + k]]} << (8 * k);
        StoreLe<uint64_t>(out + i, w);
        acc ^= w;
    }
    for (int s = 32; s >= 8; s /= 2) acc ^= acc >> s;
    uint8_t x = static_cast<uint8_t>(acc);
    for (; i < count; ++i) x ^= out[i] = byteMap[in[i]];
    return x;
#endif
}

namespace {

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

}  // namespace

bool FastDecode(const DecodingTable& table, const std::vector<DecodeNode>& tree, BitReader& r,
                const uint8_t* stop, uint8_t* dst, size_t& produced, size_t limit, int32_t& ended) {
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

// Several readers only where they pay for their code: not in the stub,
// which every locked file carries.
#ifndef SUITE_COMPACT_BUILD

namespace {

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
    if (!r.CanRefill8()) return Walk(tree, node, r);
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

}  // namespace

bool SplitDecoder::Split(BitReader& r, const uint8_t* stop, std::vector<uint8_t>& out, size_t& produced,
                         size_t limit, uint8_t& x) {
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

bool SplitDecoder::Probe(BitReader& lane, uint64_t* starts, uint8_t*& o) const {
    for (int i = 0; i < kProbeCodes; ++i) {
        starts[i] = BitPos(lane, base);
        const int v = DecodeOne(first, tree, lane);
        if (v < 0) return false;
        *o++ = static_cast<uint8_t>(v);
    }
    return true;
}

bool SplitDecoder::Join(BitReader& r, const uint64_t* starts, const uint8_t* codes, const uint8_t* end,
                        std::vector<uint8_t>& out, size_t& produced, size_t limit, uint8_t& x) const {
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

#endif  // SUITE_COMPACT_BUILD

}  // namespace lockcore::he3_decode
