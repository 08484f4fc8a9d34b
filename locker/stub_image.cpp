/*
 * Finds the stub among a module's resources and returns a copy of its bytes, so that callers do
 * not depend on the module's memory.
 */
#include "locker/stub_image.h"

namespace sealdex {

std::vector<uint8_t> LoadStubImage(HMODULE module) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kStubResourceId), kStubResourceType);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (!bytes || size == 0) return {};
    return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace sealdex
