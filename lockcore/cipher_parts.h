// What the cipher's source files share, and nothing a caller uses:
// cipher.cpp holds the key stream and decoding in memory (all the stub
// needs), cipher_encode.cpp the filler and encoding, cipher_file.cpp the
// file-level routines. The split keeps the stub free of the library's file
// system, streams and random devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lockcore/cipher.h"
#include "lockcore/work.h"

namespace lockcore::cipher_parts {

// The header text is 13 bytes; HE3 stores lengths as signed 32-bit numbers,
// and the whole image must still fit the locked file's 32-bit lengths.
constexpr uint64_t kMaxSourceBytes = 0x7FFFFFFFu - (1u << 16);
constexpr size_t kCheckpointBytes = 5000;

// The status with its text, or the fixed text of the status when none is given.
CipherResult Result(CipherStatus status, std::string text = {});

// Progress `base + span * position / last`, rounded half up; `last` may be 0.
int ProgressAt(int base, int span, uint64_t position, uint64_t last);

// The generator behind fillers and temporary names.
std::mt19937& Random();

// The pieces of an image around the enciphered body, so that a file can be
// written from them without joining everything in one more buffer.
struct ImageFrame {
    std::vector<uint8_t> head;  // header text, then the enciphered filler and extension
    uint8_t check[2] = {};      // the two enciphered check bytes
};

// Compresses and enciphers `data` in place; the abort flag is not cleared.
CipherResult EncodeInPlace(std::vector<uint8_t>& data, std::string_view extension, std::string_view key,
                           Work& work, ImageFrame& frame);

// Deciphers and expands `image` in place; the abort flag is not cleared.
CipherResult DecodeInPlace(std::vector<uint8_t>& image, std::string_view key, Work& work);

// Clears the busy pointer and reports progress 0 however a routine ends.
class WorkEnd {
public:
    explicit WorkEnd(Work& work) : work_(work) {}
    WorkEnd(const WorkEnd&) = delete;
    WorkEnd& operator=(const WorkEnd&) = delete;
    ~WorkEnd() {
        work_.Busy(false);
        work_.ResetProgress();
    }

private:
    Work& work_;
};

}  // namespace lockcore::cipher_parts
