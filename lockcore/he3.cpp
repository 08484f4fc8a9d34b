// The HE3 decoder's streaming head: a form read piece by piece, its header
// and table checked as soon as their bytes are in, then the data decoded a
// stretch between checkpoints at a time (events, progress and the abort flag
// at each), by the loops of he3_loops.cpp on the tables of he3_tables.cpp.
#include "lockcore/he3.h"

#include <algorithm>
#include <cstring>

#include "lockcore/endian.h"
#include "lockcore/he3_decode_parts.h"
#include "lockcore/he3_parts.h"

namespace lockcore {

using namespace he3_parts;
using namespace he3_decode;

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
    if (!BuildDecodeTree(a + kHeaderSize, c, a + kHeaderSize + 2 * c, tableBits, tree))
        return Fail(He3Status::Corrupt);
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
        BuildByteMap(tree, byteMap);
        stage = Stage::Bytes;
        return;
    }
    BuildTables(tree, first, table);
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
        x ^= MapBytes(byteMap, in, count, out.data() + produced);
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
        if (r.CanRefill8() && produced + kFastOutputRoom <= out.size()) {
            const uint64_t here = offsetOf(r.in);
            const uint8_t* const stop = r.FastStop(nextCheckpoint > here ? nextCheckpoint - here : 0);
            if constexpr (kSplitDecoding) {
                if (split && r.in + kMinSplitBytes <= stop) {
                    // Room for the known reader's part at up to 8 bytes out per byte in.
                    const size_t want = 4 * static_cast<size_t>(stop - r.in) + 1024;
                    if (out.size() - produced < want && out.size() < room)
                        out.resize(std::min(room, produced + want));
                    if (out.size() - produced >= want) {
                        if (splitter.Split(r, stop, out, produced, room, x)) continue;
                        if (produced >= room) break;
                        if (!r.CanRefill8() || produced + kFastOutputRoom > out.size()) continue;
                    }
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
        if (r.CanRefill8() && (offsetOf(r.in) >= nextCheckpoint || produced + kFastOutputRoom <= out.size() ||
                               out.size() < room))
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