// Locked files for the stub's tests, made with the core's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lockcore/bag.h"

namespace latchkin::testing {

using Bytes = std::vector<uint8_t>;

struct LockRecipe {
    std::string password = "open sesame";  // T: typed, or a key file's digest text
    std::string hint = "the usual one";
    std::string fileName = "report.doc";
    Bytes content = Bytes{'h', 'e', 'l', 'l', 'o', '\n'};
    bool enciphered = false;
    lockcore::Picture icon = SmallIcon();

    static lockcore::Picture SmallIcon();  // 2 x 2, BGRA
};

// Bytes that stand for the stub image: they end with the zero the record overwrites.
Bytes FakeStub();

// The description the locker would write for `recipe`; enciphered content goes
// through the core's encoder with the content key.
lockcore::LockedFileDescription Describe(const LockRecipe& recipe);

// The whole locked file: `stub` (FakeStub() when empty), then the record.
Bytes Lock(const LockRecipe& recipe, const Bytes& stub = {});
Bytes Compose(const lockcore::LockedFileDescription& description, const Bytes& stub = {});

// Replaces the stored value of a text entry (hint, file name, size text,
// check value) by `plain`, scrambled as the locker stores it, leaving the
// size entry as it was: what a hand edit of the locked file does.
lockcore::LockedFileDescription WithText(lockcore::LockedFileDescription description, const char* entry,
                                         const std::string& plain);

}  // namespace latchkin::testing
