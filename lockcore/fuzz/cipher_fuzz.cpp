// Decodes arbitrary bytes as a CipherImage with a fixed key, in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lockcore/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    lockcore::Work work;
    lockcore::DecodeBytes(image, "FUZZKEY0123456789ABCDEF012345678", work);
    return 0;
}
