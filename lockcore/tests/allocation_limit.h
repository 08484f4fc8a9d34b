// A limit on single allocations for the tests of this executable, which
// replaces the global operator new: while an AllocationLimit lives, an
// allocation above its size fails as it would on a machine short of memory.
// A reader that asks for memory in proportion to a forged length shows there.
#pragma once

#include <cstddef>

namespace lockcore::testing {

class AllocationLimit {
public:
    explicit AllocationLimit(size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace lockcore::testing
