// The program part of a locked file: the bytes before its record, which the
// locker writes as the stub image without its last byte (the record starts
// on it). A locked file is an executable like any other, so that part may
// have been infected or swapped; it is known only when it is, byte for byte,
// a stub this version writes. Portable: the digest comes from the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sealdex {

// A stub by its length and the SHA-256 of its bytes.
struct KnownStub {
    uint32_t bytes;
    uint8_t sha256[32];
};

// SHA-256, from the platform, fed in pieces.
class Sha256 {
public:
    virtual ~Sha256() = default;
    virtual bool Update(const uint8_t* data, size_t bytes) = 0;
    virtual bool Final(uint8_t (&digest)[32]) = 0;
};

// The length of the program part of a locked file's bytes: BeginPos - 1, from
// its last four bytes. Nothing when that does not lie within the file.
std::optional<size_t> ProgramPartBytes(const uint8_t* file, size_t size);

enum class ProgramPart {
    Known,    // a stub this version writes
    Altered,  // anything else: the content may still be opened, the program must not be run
    Unread,   // no program part to look at, or the digest failed
};

// Compares the program part with `own` (the stub the caller carries; may be
// null) byte for byte, then with each of `known` by its digest.
ProgramPart CheckProgramPart(const uint8_t* file, size_t size, const std::vector<uint8_t>* own,
                             const KnownStub* known, size_t knownCount, Sha256& sha256);

}  // namespace sealdex
