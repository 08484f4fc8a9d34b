// Parses arbitrary bytes as a serialised description; whatever parses must
// serialise back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lockcore/bag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bag = lockcore::LockedFileDescription::Parse(data, size);
    if (!bag) return 0;
    const std::vector<uint8_t> again = bag->Serialize();
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    return 0;
}
