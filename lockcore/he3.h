// HE3: a static Huffman code with its table, the length and an XOR checksum,
// behind the identification "HE3\r"; data that would not shrink is stored
// unchanged behind "HE0\r". Both routines work in place.
//
// Work reporting (lockcore::Work), all percentages rounded half up:
//  - encoder counting pass: at positions 0, 1,000, 2,000, ... events are
//    processed, the abort flag tested and progress 3 * pos / n reported;
//  - encoder checksum pass: every 10,000 bytes, progress 3 + 3 * pos / n;
//  - encoder packing pass: every 10,000 bytes, progress 6 + 44 * pos / n;
//  - decoder: every 10,000 data bytes (counted from the start of the data
//    section), progress 45 + 50 * pos / n, pos the offset in the input and n
//    the input length; then the checksum pass every 10,000 output bytes,
//    progress 50 + 50 * pos / count.
// An abort leaves the array unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lockcore/work.h"

namespace lockcore {

class Parallel;

enum class He3Status {
    Ok,
    Aborted,            // work.AbortRequested(); the array is left unfinished
    BadIdentification,  // not "HE0\r" or "HE3\r"
    ChecksumMismatch,   // decoded bytes do not XOR to the stored checksum
    Corrupt,            // a forged or truncated table or length
};

// Replaces `data` by its HE3 or HE0 form. Gives Ok or Aborted.
// The tree is built with one exact tie-breaking rule, so the
// output bytes are fixed by the input. HE0 is used when the Huffman data would
// take 0 bytes (one distinct value) or more than n bytes, and also for inputs
// of 2^31 bytes or more, whose length the signed 32-bit N cannot hold.
// With `parallel`, an input of some MiB is counted and packed in segments,
// one a part, all at once: the same bytes come out (its progress then shows
// only between the passes). The form's vector keeps room for `spareBytes`
// more, for a caller that grows it in place.
He3Status HuffmanEncode(std::vector<uint8_t>& data, Work& work, Parallel* parallel = nullptr,
                        size_t spareBytes = 0);

// The most bytes HuffmanEncode can give for `size` bytes: the HE3 header, a
// table of all 256 values with codes of the longest length kept, and data no
// longer than the input (longer data is stored as HE0, 4 bytes over).
uint64_t MaxHe3FormBytes(uint64_t size);

// Replaces an HE3 or HE0 form by the bytes it holds. Never reads out of
// bounds and never allocates more than the input can justify (at most
// 8 bytes of output per data byte).
//  - BadIdentification: fewer than 4 bytes, or not "HE0\r"/"HE3\r"; `data`
//    unchanged.
//  - Corrupt: a header or table that is not a valid prefix code (negative N,
//    C > 256, duplicate byte values, zero-length codes, a code that is a
//    prefix of another, codes running past the end), or data that walks off
//    an incomplete code tree; `data` unchanged.
//  - ChecksumMismatch: the decoded bytes do not XOR to the checksum, or the
//    data ended before N bytes were decoded; `data` holds the bytes decoded.
He3Status HuffmanDecode(std::vector<uint8_t>& data, Work& work);

// An HE3 or HE0 form given in pieces, in order, whose whole length is known
// before the first: the one decoder, which HuffmanDecode runs over a whole
// form at once. However the form is cut, it gives HuffmanDecode's status and
// bytes, with its limits, events and progress.
class He3Decoder {
public:
    // Whole: the form comes as one piece that stays where it is, so a stored
    // form is left there (see MoveResultInto) and the output is allocated at
    // once. Pieces: each piece need last only for its Feed.
    enum class Input { Whole, Pieces };

    He3Decoder(uint64_t formBytes, Work& work, Input input = Input::Pieces);
    ~He3Decoder();
    He3Decoder(const He3Decoder&) = delete;
    He3Decoder& operator=(const He3Decoder&) = delete;

    // The form's next bytes; any beyond formBytes are not looked at. False
    // once the result can only be a failure: later pieces change nothing.
    bool Feed(const uint8_t* data, size_t size);
    // After the last piece: what HuffmanDecode gives for the whole form.
    He3Status Finish();
    // The bytes decoded since the last DropOutput.
    std::vector<uint8_t>& Output();
    void DropOutput();
    // After Finish gave Ok or ChecksumMismatch: the decoded bytes replace
    // `holder`, whose bytes from `at` on were the form (Whole input) or
    // anything (Pieces).
    void MoveResultInto(std::vector<uint8_t>& holder, size_t at);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The error text a caller records for a failed decode (empty for Ok).
// BadIdentification gives "The data either was not compressed with HE3 or is
// corrupt (identification string not found)".
std::string He3ErrorText(He3Status status);

}  // namespace lockcore
