// The HE3 encoder; the decoder is in he3.cpp.
#include <algorithm>
#include <cstring>
#include <limits>

#include "lockcore/he3.h"
#include "lockcore/he3_parts.h"
#include "lockcore/parallel.h"

namespace lockcore {
namespace {

using namespace he3_parts;

struct Node {
    uint64_t weight;
    int parent;
    int child[2];  // first child (bit 0), second child (bit 1); -1 for leaves
    int value;     // byte value of a leaf, -1 for inner nodes
};

// Builds the code tree (one leaf per byte value, then the merges) and gives its node count.
// nodes[count - 1] is the root.
int BuildTree(const uint64_t (&counts)[256], Node (&nodes)[511]) {
    int count = 0;
    for (int v = 0; v < 256; ++v) {
        if (counts[v] == 0) continue;
        nodes[count++] = Node{counts[v], -1, {-1, -1}, v};
    }
    int parentless = count;
    while (parentless > 1) {
        int p = -1, q = -1;
        for (int i = 0; i < count; ++i) {
            if (nodes[i].parent >= 0) continue;
            if (p < 0) {
                p = i;
            } else if (q < 0) {
                q = i;
            } else {
                const uint64_t w = nodes[i].weight, wp = nodes[p].weight, wq = nodes[q].weight;
                if (!(w < wp)) {
                    if (w < wq) q = i;
                } else if (w < wq && wp < wq) {
                    q = i;
                } else {
                    p = i;
                }
            }
        }
        nodes[count] = Node{nodes[p].weight + nodes[q].weight, -1, {p, q}, -1};
        nodes[p].parent = count;
        nodes[q].parent = count;
        ++count;
        --parentless;
    }
    return count;
}

// Depth-first walk from the root, first child before second child. Codes are
// kept least significant bit first: bit i is the i-th step from the root.
// Gives false when a code would be longer than 64 bits (never for inputs
// below 2^31 bytes, whose Huffman codes are at most 44 bits long).
bool AssignCodes(const Node (&nodes)[511], int root, uint64_t (&bits)[256], unsigned (&lengths)[256]) {
    struct Item {
        int node;
        unsigned depth;
        uint64_t code;
    };
    Item stack[600];
    int top = 0;
    stack[top++] = Item{root, 0, 0};
    while (top > 0) {
        const Item it = stack[--top];
        const Node& nd = nodes[it.node];
        if (nd.value >= 0) {
            bits[nd.value] = it.code;
            lengths[nd.value] = it.depth;
            continue;
        }
        if (it.depth >= 64) return false;
        // Push the second child first so that the first child is walked first.
        stack[top++] = Item{nd.child[1], it.depth + 1, it.code | (uint64_t{1} << it.depth)};
        stack[top++] = Item{nd.child[0], it.depth + 1, it.code};
    }
    return true;
}

// Packs the codes of src[0..count) at `out` with `buf`/`fill` carrying the
// pending bits (fill < 8 on entry and exit). Writes 8 bytes at a time, so
// `out` needs 8 bytes of slack. Each flush takes K codes of at most
// kMaxPackedLength / K bits.
template <int K>
uint8_t* PackSymbols(const uint8_t* src, size_t count, uint8_t* out, uint64_t& buf, unsigned& fill,
                     const uint64_t* bits, const uint8_t* lengths) {
    uint64_t b = buf;
    unsigned f = fill;
    size_t i = 0;
    for (; i + K <= count; i += K) {
        for (int k = 0; k < K; ++k) {
            const uint8_t s = src[i + static_cast<size_t>(k)];
            b |= bits[s] << f;
            f += lengths[s];
        }
        StoreLe<uint64_t>(out, b);
        out += f >> 3;
        b >>= (f & 56u);
        f &= 7u;
    }
    for (; i < count; ++i) {
        const uint8_t s = src[i];
        b |= bits[s] << f;
        f += lengths[s];
        StoreLe<uint64_t>(out, b);
        out += f >> 3;
        b >>= (f & 56u);
        f &= 7u;
    }
    buf = b;
    fill = f;
    return out;
}

using PackFn = uint8_t* (*)(const uint8_t*, size_t, uint8_t*, uint64_t&, unsigned&, const uint64_t*,
                            const uint8_t*);

// Bit writer for the small code-table section, one bit at a time.
struct SlowBitWriter {
    uint8_t* out;
    unsigned acc = 0;
    unsigned fill = 0;
    void Put(unsigned bit) {
        acc |= bit << fill;
        if (++fill == 8) {
            *out++ = static_cast<uint8_t>(acc);
            acc = 0;
            fill = 0;
        }
    }
    void Finish() {
        if (fill > 0) *out++ = static_cast<uint8_t>(acc);
        acc = 0;
        fill = 0;
    }
};

// Byte counts of src[begin, end), in four tables to keep stores independent.
void CountBytes(const uint8_t* src, size_t begin, size_t end, uint32_t (&sub)[4][256]) {
    size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        const uint64_t w = LoadLe<uint64_t>(src + i);
        ++sub[0][w & 0xff];
        ++sub[1][(w >> 8) & 0xff];
        ++sub[2][(w >> 16) & 0xff];
        ++sub[3][(w >> 24) & 0xff];
        ++sub[0][(w >> 32) & 0xff];
        ++sub[1][(w >> 40) & 0xff];
        ++sub[2][(w >> 48) & 0xff];
        ++sub[3][w >> 56];
    }
    for (; i < end; ++i) ++sub[0][src[i]];
}

// The codes chosen for the input, and how its data section is packed.
struct Codes {
    uint64_t bits[256] = {};
    unsigned lengths[256] = {};
    uint8_t packLengths[256] = {};
    uint8_t byteMap[256] = {};
    bool byteCodes = false;  // 256 codes of 8 bits: each byte maps to one byte
    PackFn pack = nullptr;
};

// The input cut into segments of at least this many bytes, one a part: each
// counted, then packed at the bit where the segments before it end.
constexpr size_t kMinPartBytes = size_t{1} << 20;
// A segment's last codes of at least this many bits are packed a byte at a
// time, so that no 8-byte store reaches the byte it shares with the next.
constexpr unsigned kTailBits = 128;

class PartedEncoding final : public PartedJob {
public:
    struct Segment {
        size_t begin = 0, end = 0;
        uint32_t sub[4][256] = {};
        uint8_t checksum = 0;
        uint64_t firstBit = 0, endBit = 0;
        uint64_t pending = 0;  // the bits of the byte at endBit / 8 that are this segment's
        unsigned pendingBits = 0;
    };

    PartedEncoding(const uint8_t* src, size_t n, unsigned parts) : src_(src), parts_(parts) {
        for (unsigned p = 0; p < parts; ++p) {
            segments_[p].begin = n * p / parts;
            segments_[p].end = n * (p + 1) / parts;
        }
    }
    Segment* segments() { return segments_; }
    // Packing, once the codes are known: the data section at `data`.
    void StartPacking(const Codes& codes, uint8_t* data) {
        codes_ = &codes;
        data_ = data;
        uint64_t bit = 0;
        for (unsigned p = 0; p < parts_; ++p) {
            Segment& g = segments_[p];
            g.firstBit = bit;
            for (int k = 0; k < 4; ++k)
                for (int v = 0; v < 256; ++v) bit += uint64_t{g.sub[k][v]} * codes.lengths[v];
            g.endBit = bit;
        }
        packing_ = true;
        Restart();
    }
    // After packing: each segment's last bits joined to the next one's first byte.
    void JoinSegments() {
        for (unsigned p = 0; p < parts_; ++p)
            if (segments_[p].pendingBits)
                data_[segments_[p].endBit >> 3] |= static_cast<uint8_t>(segments_[p].pending);
    }

private:
    void RunPart(unsigned part) override {
        Segment& g = segments_[part];
        if (!packing_) {
            for (size_t pos = g.begin; pos < g.end && !stop; pos += kStep) {
                const size_t end = std::min(g.end, pos + kStep);
                CountBytes(src_, pos, end, g.sub);
                g.checksum ^= XorOf(src_ + pos, end - pos);
            }
            return;
        }
        const Codes& c = *codes_;
        if (c.byteCodes) {
            for (size_t i = g.begin; i < g.end; ++i) data_[i] = c.byteMap[src_[i]];
            return;
        }
        size_t tail = g.end;
        for (unsigned bits = 0; tail > g.begin && bits < kTailBits;) bits += c.lengths[src_[--tail]];
        uint8_t* w = data_ + (g.firstBit >> 3);
        uint64_t buf = 0;
        unsigned fill = static_cast<unsigned>(g.firstBit & 7);  // the low bits are the segment before's
        for (size_t pos = g.begin; pos < tail && !stop; pos += kStep)
            w = c.pack(src_ + pos, std::min(kStep, tail - pos), w, buf, fill, c.bits, c.packLengths);
        for (size_t i = tail; i < g.end; ++i) {
            buf |= c.bits[src_[i]] << fill;
            fill += c.lengths[src_[i]];
            for (; fill >= 8; fill -= 8, buf >>= 8) *w++ = static_cast<uint8_t>(buf);
        }
        g.pending = buf;
        g.pendingBits = fill;
    }

    const uint8_t* const src_;
    const unsigned parts_;
    Segment segments_[kMaxParts];
    const Codes* codes_ = nullptr;
    uint8_t* data_ = nullptr;
    bool packing_ = false;
};

}  // namespace

uint64_t MaxHe3FormBytes(uint64_t size) {
    return kHeaderSize + 2 * 256 + (256 * kMaxPackedLength + 7) / 8 + size;
}

He3Status HuffmanEncode(std::vector<uint8_t>& data, Work& work, Parallel* parallel, size_t spareBytes) {
    const size_t n = data.size();
    // Empty input: the stored form of nothing.
    if (n == 0) {
        data.assign(kStoredId, kStoredId + 4);
        return He3Status::Ok;
    }
    // N is a signed 32-bit number: larger inputs are stored.
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        MakeStored(data, spareBytes);
        return He3Status::Ok;
    }
    const uint8_t* src = data.data();

    // Cut in parts when there are processors to share them and bytes enough:
    // the same bytes come out, each part counting and packing its segment.
    const unsigned parts =
        parallel ? std::min<unsigned>(parallel->Width(),
                                      static_cast<unsigned>(std::min<size_t>(n / kMinPartBytes, kMaxParts)))
                 : 1;
    std::unique_ptr<PartedEncoding> parted;
    if (parts > 1) parted = std::make_unique<PartedEncoding>(src, n, parts);

    // Byte counts, in four tables to keep stores independent.
    uint32_t sub[4][256] = {};
    uint8_t checksum = 0;
    if (parted) {
        if (!parallel->Run(*parted, parts, work)) return He3Status::Aborted;
        for (unsigned p = 0; p < parts; ++p) {
            const PartedEncoding::Segment& g = parted->segments()[p];
            checksum ^= g.checksum;
            for (int k = 0; k < 4; ++k)
                for (int v = 0; v < 256; ++v) sub[k][v] += g.sub[k][v];
        }
    } else {
        for (size_t pos = 0; pos < n; pos += kCountStep) {
            if (work.ProcessEventsAndCheckAbort()) return He3Status::Aborted;
            work.Progress(Percent(0, 3, pos, n));
            CountBytes(src, pos, std::min(n, pos + kCountStep), sub);
        }
    }
    uint64_t counts[256];
    for (int v = 0; v < 256; ++v)
        counts[v] = uint64_t{sub[0][v]} + uint64_t{sub[1][v]} + uint64_t{sub[2][v]} + uint64_t{sub[3][v]};

    // The code tree and each byte's code.
    Node nodes[511];
    const int nodeCount = BuildTree(counts, nodes);
    Codes codes;
    uint64_t(&bits)[256] = codes.bits;
    unsigned(&lengths)[256] = codes.lengths;
    if (!AssignCodes(nodes, nodeCount - 1, bits, lengths)) {
        MakeStored(data, spareBytes);  // unreachable for n < 2^31
        return He3Status::Ok;
    }

    // Sizes of the data and the table; data that would not shrink is stored.
    uint64_t totalBits = 0, tableBits = 0;
    unsigned maxLength = 0;
    int distinct = 0;
    for (int v = 0; v < 256; ++v) {
        if (counts[v] == 0) continue;
        ++distinct;
        totalBits += uint64_t{lengths[v]} * counts[v];
        tableBits += lengths[v];
        maxLength = std::max(maxLength, lengths[v]);
    }
    const uint64_t dataBytes = (totalBits + 7) / 8;
    if (dataBytes == 0 || dataBytes > n || maxLength > kMaxPackedLength) {
        MakeStored(data, spareBytes);
        return He3Status::Ok;
    }

    // Checksum of the input, stored in the header (the parts took it as they counted).
    for (size_t pos = 0; !parted && pos < n; pos += kStep) {
        if (work.ProcessEventsAndCheckAbort()) return He3Status::Aborted;
        work.Progress(Percent(3, 3, pos, n));
        checksum ^= XorOf(src + pos, std::min(kStep, n - pos));
    }

    const size_t tableBytes = static_cast<size_t>((tableBits + 7) / 8);
    const size_t dataStart = kHeaderSize + 2 * static_cast<size_t>(distinct) + tableBytes;
    std::vector<uint8_t> out;
    out.reserve(dataStart + static_cast<size_t>(dataBytes) + std::max<size_t>(8, spareBytes));
    out.resize(dataStart + static_cast<size_t>(dataBytes) + 8);
    uint8_t* o = out.data();
    std::memcpy(o, kCompressedId, 4);
    o[4] = checksum;
    StoreLe<uint32_t>(o + 5, static_cast<uint32_t>(n));
    StoreLe<uint16_t>(o + 9, static_cast<uint16_t>(distinct));
    size_t at = kHeaderSize;
    for (int v = 0; v < 256; ++v) {
        if (counts[v] == 0) continue;
        o[at++] = static_cast<uint8_t>(v);
        o[at++] = static_cast<uint8_t>(lengths[v]);
    }
    SlowBitWriter table{o + at};
    for (int v = 0; v < 256; ++v) {
        if (counts[v] == 0) continue;
        for (unsigned b = 0; b < lengths[v]; ++b) table.Put(static_cast<unsigned>((bits[v] >> b) & 1u));
    }
    table.Finish();

    // The data, packed K codes per 64-bit flush.
    for (int v = 0; v < 256; ++v) codes.packLengths[v] = static_cast<uint8_t>(lengths[v]);
    const unsigned perFlush = kMaxPackedLength / maxLength;
    codes.pack = perFlush >= 4   ? &PackSymbols<4>
                 : perFlush == 3 ? &PackSymbols<3>
                 : perFlush == 2 ? &PackSymbols<2>
                                 : &PackSymbols<1>;
    // With 256 codes of 8 bits (near-uniform data) each byte maps to one byte.
    codes.byteCodes = maxLength == 8 && distinct == 256 && tableBits == 8 * 256;
    for (int v = 0; v < 256; ++v) codes.byteMap[v] = static_cast<uint8_t>(bits[v]);
    uint8_t* w = o + dataStart;
    if (parted) {
        parted->StartPacking(codes, w);
        if (!parallel->Run(*parted, parts, work)) return He3Status::Aborted;
        parted->JoinSegments();
        out.resize(dataStart + static_cast<size_t>(dataBytes));
        data.swap(out);
        return He3Status::Ok;
    }
    uint64_t buf = 0;
    unsigned fill = 0;
    for (size_t pos = 0; pos < n; pos += kStep) {
        if (work.ProcessEventsAndCheckAbort()) return He3Status::Aborted;
        work.Progress(Percent(6, 44, pos, n));
        const size_t count = std::min(kStep, n - pos);
        if (codes.byteCodes) {
            for (size_t i = 0; i < count; ++i) w[i] = codes.byteMap[src[pos + i]];
            w += count;
        } else {
            w = codes.pack(src + pos, count, w, buf, fill, bits, codes.packLengths);
        }
    }
    if (fill > 0) {
        StoreLe<uint64_t>(w, buf);
        ++w;
    }
    out.resize(static_cast<size_t>(w - o));  // == dataStart + dataBytes
    data.swap(out);
    return He3Status::Ok;
}

}  // namespace lockcore
