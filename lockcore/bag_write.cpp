// Building and serialising a bag: the writer's half, which the stub does without.
#include <algorithm>

#include "lockcore/bag.h"
#include "lockcore/bag_parts.h"

namespace lockcore {

using namespace bag_parts;

// Builds the entry list and turns it into bytes. Both writers keep names unique, which Parse
// insists on, and a replaced value keeps its entry's place in the order. Serialize reserves the
// size SerializedSize works out, then appends each piece Emit hands it.
void LockedFileDescription::Write(std::string name, BagValue value) {
    for (BagEntry& e : entries_) {
        if (e.name == name) {
            e.value = std::move(value);
            return;
        }
    }
    entries_.push_back({std::move(name), std::move(value)});
}

void LockedFileDescription::Write(std::string name, BagValue value, const BagValue& defaultValue) {
    if (value != defaultValue) {
        Write(std::move(name), std::move(value));
        return;
    }
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const BagEntry& e) { return e.name == name; }),
        entries_.end());
}

size_t LockedFileDescription::SerializedSize() const {
    // Four bytes of magic and four of entry count, so an empty bag is 8 bytes long.
    size_t size = 8;
    for (const BagEntry& e : entries_) size += kEntryHead + e.name.size() + ValueSize(e.value);
    return size;
}

std::vector<uint8_t> LockedFileDescription::Serialize() const {
    std::vector<uint8_t> out;
    out.reserve(SerializedSize());
    Emit(entries_, [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
    return out;
}

}  // namespace lockcore
