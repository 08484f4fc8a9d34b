// Strong locks for the tests, sealed through OpenSSL with the core's writer.
#pragma once

#include <cstdint>
#include <vector>

#include "lockcore/bag.h"
#include "stub/tests/locked_file_fixture.h"

namespace opener::testing {

// The description a strong lock of `recipe` gives (the password as its
// UTF-8 bytes), at the lowest iteration count a reader takes and in chunks
// of `chunkBytes`, so that several chunks are read.
lockcore::LockedFileDescription DescribeStrong(const latchkin::testing::LockRecipe& recipe,
                                               uint32_t chunkBytes = 4096);

}  // namespace opener::testing
