// HE3: a static Huffman code with its table, the length and an XOR checksum,
// behind the identification "HE3\r"; data that would not shrink is stored
// unchanged behind "HE0\r". Both routines work in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lockcore/work.h"

namespace lockcore {

enum class He3Status {
    Ok,
    Aborted,            // work.AbortRequested(); the array is left unfinished
    BadIdentification,  // not "HE0\r" or "HE3\r"
    ChecksumMismatch,   // decoded bytes do not XOR to the stored checksum
    Corrupt,            // a forged or truncated table or length
};

// Replaces `data` by its HE3 or HE0 form. Gives Ok or Aborted.
He3Status HuffmanEncode(std::vector<uint8_t>& data, Work& work);

// Replaces an HE3 or HE0 form by the bytes it holds. Never reads out of
// bounds and never allocates more than the input can justify.
He3Status HuffmanDecode(std::vector<uint8_t>& data, Work& work);

// The error text a caller records for a failed decode.
std::string He3ErrorText(He3Status status);

}  // namespace lockcore
