// Reads arbitrary bytes as each of the quarantine's files: the signed index
// and journal, their earlier unsigned form, the key file, and a security
// descriptor judged for the store. The MAC here is all zeros, so that the
// fuzzer reaches the records behind it. What an index accepts must write
// back to the same bytes; whatever a reader refuses comes with no items; a
// journal's good frames read back alone, with no tail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cleaner/quarantine/quarantine_access.h"
#include "cleaner/quarantine/quarantine_format.h"
#include "cleaner/quarantine/quarantine_rows.h"

using namespace purgex::quarantine;

namespace {

class ZeroSigner : public Signer {
public:
    bool Sign(const Bytes*, size_t, uint8_t (&mac)[kMacBytes]) const override {
        std::memset(mac, 0, sizeof mac);
        return true;
    }
};

void CheckIndex(const IndexContent& index, const uint8_t* data, size_t size, bool roundTrips) {
    if (index.refusal != Refusal::None) {
        if (!index.items.empty() || index.nextId != 1) std::abort();
        return;
    }
    for (const Item& item : index.items) {
        if (!Recordable(item) || item.id >= index.nextId) std::abort();
        WhatItemStarts(item);
    }
    if (roundTrips) {
        const ZeroSigner zero;
        const std::vector<uint8_t> again = IndexBytes(index.nextId, index.items, zero);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    }
}

void CheckJournal(const JournalContent& journal, size_t size) {
    if (journal.goodBytes > size) std::abort();
    if (journal.refusal != Refusal::None && (!journal.items.empty() || !journal.forgotten.empty()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ZeroSigner zero;
    const IndexContent index = ParseIndex(data, size, zero);
    CheckIndex(index, data, size, true);
    const IndexContent unsignedIndex = ParseUnsignedIndex(data, size);
    CheckIndex(unsignedIndex, data, size, false);

    const JournalContent journal = ParseJournal(data, size, zero);
    CheckJournal(journal, size);
    if (journal.refusal == Refusal::None) {
        const JournalContent good = ParseJournal(data, journal.goodBytes, zero);
        if (good.tail() || good.items.size() != journal.items.size() ||
            good.forgotten.size() != journal.forgotten.size())
            std::abort();
    }
    const JournalContent unsignedJournal = ParseUnsignedJournal(data, size);
    CheckJournal(unsignedJournal, size);

    uint32_t nextId = 0;
    MergeItems(index, journal, nextId);
    if (nextId == 0) std::abort();

    KeyState state;
    uint8_t secret[kKeyBytes];
    ParseKeyFile(data, size, state, secret);

    ObjectFacts facts;
    facts.descriptor.assign(data, data + size);
    const Viewer admin{
        {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE8, 3, 0, 0}, true};
    JudgeObject(facts, admin);
    JudgeObject(facts, Viewer{}, true);
    return 0;
}
