/*
 * Replaces the executable's global allocation functions with ones over malloc and free, which
 * check each single request against one atomic limit that an AllocationLimit sets for its
 * lifetime.
 */
#include "lockcore/tests/allocation_limit.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> limit{SIZE_MAX};
}  // namespace

namespace lockcore::testing {

AllocationLimit::AllocationLimit(size_t bytes) {
    limit = bytes;
}
AllocationLimit::~AllocationLimit() {
    // The limit goes back to none, not to an earlier value, so two must not be nested.
    limit = SIZE_MAX;
}

}  // namespace lockcore::testing

void* operator new(size_t size) {
    if (size > limit.load()) throw std::bad_alloc();
    // malloc may return null for zero bytes, which operator new must not.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
