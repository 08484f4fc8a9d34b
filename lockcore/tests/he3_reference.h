// The HE3 decoder written the plain way, one bit and one tree step at a time,
// as the format describes it: what the fast decoder must give for every
// input, bytes and status alike. For the tests and the fuzz target only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lockcore/he3.h"

namespace lockcore::reference {

// Decodes `in` into `out` (left empty unless the status is Ok or
// ChecksumMismatch). Never gives Aborted.
inline He3Status DecodeHe3(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    out.clear();
    const size_t n = in.size();
    if (n < 4 || in[0] != 0x48 || in[1] != 0x45 || in[3] != 0x0D) return He3Status::BadIdentification;
    if (in[2] == 0x30) {
        out.assign(in.begin() + 4, in.end());
        return He3Status::Ok;
    }
    if (in[2] != 0x33) return He3Status::BadIdentification;
    if (n < 11) return He3Status::Corrupt;
    const uint8_t checksum = in[4];
    const uint32_t wanted =
        uint32_t{in[5]} | (uint32_t{in[6]} << 8) | (uint32_t{in[7]} << 16) | (uint32_t{in[8]} << 24);
    const size_t c = size_t{in[9]} | (size_t{in[10]} << 8);
    if (wanted > 0x7fffffffu || c > 256 || (n - 11) / 2 < c || (c == 0 && wanted > 0))
        return He3Status::Corrupt;

    // The tree: node 0 the root; -1 a missing child, value -1 an inner node.
    struct Node {
        int child[2] = {-1, -1};
        int value = -1;
    };
    std::vector<Node> tree(1);
    bool seen[256] = {};
    size_t bit = 8 * (11 + 2 * c);  // the codes, bit by bit
    unsigned minLength = 255;
    const auto bitAt = [&](size_t b) { return (in[b / 8] >> (b % 8)) & 1; };
    for (size_t i = 0; i < c; ++i) {
        const uint8_t value = in[11 + 2 * i];
        const unsigned length = in[12 + 2 * i];
        if (seen[value] || length == 0) return He3Status::Corrupt;
        seen[value] = true;
        if (length < minLength) minLength = length;
    }
    for (size_t i = 0; i < c; ++i) {
        const unsigned length = in[12 + 2 * i];
        if (bit + length > 8 * n) return He3Status::Corrupt;  // the codes run past the end
        int node = 0;
        for (unsigned k = 0; k < length; ++k, ++bit) {
            if (tree[static_cast<size_t>(node)].value >= 0) return He3Status::Corrupt;  // a prefix
            const int b = bitAt(bit);
            if (tree[static_cast<size_t>(node)].child[b] < 0) {
                tree[static_cast<size_t>(node)].child[b] = static_cast<int>(tree.size());
                tree.emplace_back();
            }
            node = tree[static_cast<size_t>(node)].child[b];
        }
        Node& leaf = tree[static_cast<size_t>(node)];
        if (leaf.value >= 0 || leaf.child[0] >= 0 || leaf.child[1] >= 0) return He3Status::Corrupt;
        leaf.value = in[11 + 2 * i];
    }

    // The data, from the next byte boundary. The decoder stops after as many
    // codes as the data could hold (each takes at least minLength bits), so
    // what follows them is never judged.
    bit = (bit + 7) / 8 * 8;
    const size_t end = 8 * n;
    const uint64_t possible = c == 0 ? 0 : (end - bit) / minLength;
    const uint64_t limit = wanted < possible ? wanted : possible;
    std::vector<uint8_t> decoded;
    while (decoded.size() < limit) {
        int node = 0;
        bool ended = false;
        while (tree[static_cast<size_t>(node)].value < 0) {
            if (bit == end) {
                ended = true;
                break;
            }
            node = tree[static_cast<size_t>(node)].child[bitAt(bit++)];
            if (node < 0) return He3Status::Corrupt;
        }
        if (ended) break;
        decoded.push_back(static_cast<uint8_t>(tree[static_cast<size_t>(node)].value));
    }
    uint8_t x = 0;
    for (uint8_t v : decoded) x ^= v;
    out.swap(decoded);
    return x == checksum && out.size() == wanted ? He3Status::Ok : He3Status::ChecksumMismatch;
}

}  // namespace lockcore::reference
