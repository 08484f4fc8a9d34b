// Reads a description from arbitrary file bytes and locates the content, in
// memory, as the stub does at start-up.
#include <cstddef>
#include <cstdint>

#include "lockcore/locked_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bag = lockcore::ReadDescription(data, size);
    if (!bag) return 0;
    lockcore::DescriptionCheckPasses(*bag);
    if (const auto located = lockcore::LocateContent(*bag)) (void)located->content->size();
    lockcore::ReadStoredText(*bag, lockcore::kHintEntry);
    bag->ReadPicture(lockcore::EntryName(lockcore::kFileIconEntry));
    return 0;
}
