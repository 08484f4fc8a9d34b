/*
 * Finds the end of the program part from the little-endian position in the file's last four bytes,
 * then compares that part directly with the caller's stub and, failing that, by digest with the
 * known stubs of the same length. The digest is computed at most once, and only when a length
 * matches.
 */
#include "locker/program_part.h"

#include <cstring>

namespace sealdex {

std::optional<size_t> ProgramPartBytes(const uint8_t* file, size_t size) {
    if (size < 4) return std::nullopt;
    const uint8_t* end = file + size - 4;
    const uint32_t beginPos = static_cast<uint32_t>(end[0]) | static_cast<uint32_t>(end[1]) << 8 |
                              static_cast<uint32_t>(end[2]) << 16 | static_cast<uint32_t>(end[3]) << 24;
    // Testing for zero first keeps beginPos - 1 from wrapping round. In a 100-byte file the
    // positions 1 to 97 pass, giving parts of 0 to 96 bytes.
    if (beginPos == 0 || beginPos - 1 > size - 4) return std::nullopt;
    return size_t{beginPos} - 1;
}

ProgramPart CheckProgramPart(const uint8_t* file, size_t size, const std::vector<uint8_t>* own,
                             const KnownStub* known, size_t knownCount, Sha256& sha256) {
    const std::optional<size_t> part = ProgramPartBytes(file, size);
    if (!part) return ProgramPart::Unread;
    // The stub's last byte, which the record overwrites, is always zero.
    if (own && own->size() == *part + 1 && own->back() == 0 && std::memcmp(own->data(), file, *part) == 0)
        return ProgramPart::Known;
    bool hashed = false;
    uint8_t digest[32] = {};
    for (size_t i = 0; i < knownCount; ++i) {
        if (known[i].bytes != *part + 1) continue;
        if (!hashed) {
            // Takes the place of the stub's last byte, so that the digest covers the stub's full
            // length.
            const uint8_t zero = 0;
            if (!sha256.Update(file, *part) || !sha256.Update(&zero, 1) || !sha256.Final(digest))
                return ProgramPart::Unread;
            hashed = true;
        }
        if (std::memcmp(digest, known[i].sha256, sizeof digest) == 0) return ProgramPart::Known;
    }
    return ProgramPart::Altered;
}

}  // namespace sealdex
