// Reads arbitrary bytes as the quarantine's index and as its journal. What
// an index accepts must write back to the same bytes; whatever either
// refuses must come with no items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cleaner/quarantine/quarantine_format.h"

using namespace purgex::quarantine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const IndexContent index = ParseIndex(data, size);
    if (index.refusal == Refusal::None) {
        const std::vector<uint8_t> again = IndexBytes(index.nextId, index.items);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    } else if (!index.items.empty()) {
        std::abort();
    }
    const JournalContent journal = ParseJournal(data, size);
    if (journal.refusal != Refusal::None && (!journal.items.empty() || !journal.forgotten.empty()))
        std::abort();
    uint32_t nextId = 0;
    MergeItems(index, journal, nextId);
    return 0;
}
