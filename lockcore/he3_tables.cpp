// The decoder's tables: the code tree from a form's table, the first-code
// table on the tree's first kTableBits levels, and the decoding table that
// joins up to three codes per entry. Built once per form.
#include "lockcore/he3_decode_parts.h"

namespace lockcore::he3_decode {

namespace {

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

}  // namespace

bool BuildDecodeTree(const uint8_t* pairs, size_t count, const uint8_t* codes, uint64_t codeBits,
                     std::vector<DecodeNode>& tree) {
    tree.clear();
    tree.reserve(static_cast<size_t>(codeBits) + 1);
    tree.push_back(DecodeNode{{-1, -1}, -1});
    size_t bitPos = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t value = pairs[2 * i];
        const unsigned length = pairs[2 * i + 1];
        int32_t at = 0;
        for (unsigned b = 0; b < length; ++b, ++bitPos) {
            if (tree[static_cast<size_t>(at)].value >= 0) return false;  // a shorter code is a prefix
            const unsigned bit = (codes[bitPos >> 3] >> (bitPos & 7)) & 1u;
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
        if (leaf.value >= 0 || leaf.child[0] >= 0 || leaf.child[1] >= 0) return false;
        tree[static_cast<size_t>(at)].value = value;
    }
    return true;
}

void BuildByteMap(const std::vector<DecodeNode>& tree, uint8_t (&byteMap)[256]) {
    for (uint32_t v = 0; v < 256; ++v) {
        int32_t at = 0;
        for (unsigned b = 0; b < 8; ++b) at = tree[static_cast<size_t>(at)].child[(v >> b) & 1u];
        byteMap[v] = static_cast<uint8_t>(tree[static_cast<size_t>(at)].value);
    }
}

void BuildTables(const std::vector<DecodeNode>& tree, std::vector<uint32_t>& first, DecodingTable& table) {
    first.assign(size_t{1} << kTableBits, kInvalidEntry);
    FillTable(tree, 0, 0, 0, kTableBits, first);
    table = BuildDecodingTable(first);
}

}  // namespace lockcore::he3_decode
