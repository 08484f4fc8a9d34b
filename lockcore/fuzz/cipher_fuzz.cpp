// Decodes arbitrary bytes as a CipherImage with a fixed key, in memory, and
// again in pieces (their lengths taken from the input itself), which must
// give the same status and bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lockcore/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char kKey[] = "FUZZKEY0123456789ABCDEF012345678";
    std::vector<uint8_t> image(data, data + size);
    lockcore::Work work;
    const lockcore::CipherResult whole = lockcore::DecodeBytes(image, kKey, work);

    lockcore::ImageDecoder decoder(size, kKey, work);
    std::vector<uint8_t> out;
    for (size_t at = 0, k = 0; at < size; ++k) {
        const size_t piece = std::min<size_t>(size - at, 1 + data[k % size] % 64);
        std::vector<uint8_t> copy(data + at, data + at + piece);
        decoder.Feed(copy.data(), copy.size());
        out.insert(out.end(), decoder.Output().begin(), decoder.Output().end());
        decoder.DropOutput();
        at += piece;
    }
    const lockcore::CipherResult pieces = decoder.Finish();
    if (pieces.status != whole.status || pieces.errorText != whole.errorText) std::abort();
    if (whole.ok() && out != image) std::abort();
    return 0;
}
