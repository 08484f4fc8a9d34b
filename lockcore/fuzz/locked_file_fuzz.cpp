// Reads a description from arbitrary file bytes and locates the content, in
// memory, as the stub does at start-up; and a strong head where it lies, as
// the stub does before a restore.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lockcore/locked_file.h"
#include "lockcore/strong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A strong head found before the rest is read is the one the full reading finds.
    lockcore::StrongHead peeked;
    const bool peek = lockcore::PeekStrongHead(data, size, peeked);
    const auto bag = lockcore::ReadDescription(data, size);
    if (!bag) return 0;
    lockcore::StrongLocated strong;
    if (peek && lockcore::LocateStrong(*bag, strong) && strong.head.bound != peeked.bound) std::abort();
    lockcore::DescriptionCheckPasses(*bag);
    if (const auto located = lockcore::LocateContent(*bag)) (void)located->content->size();
    lockcore::ReadStoredText(*bag, lockcore::kHintEntry);
    bag->ReadPicture(lockcore::EntryName(lockcore::kFileIconEntry));
    return 0;
}
