// The bag's byte form written to a stream, for writers that must not hold a
// second copy of a large description in memory.
#include <ostream>

#include "lockcore/bag.h"
#include "lockcore/bag_parts.h"

namespace lockcore {

void LockedFileDescription::SerializeTo(std::ostream& out) const {
    bag_parts::Emit(entries_, [&](const uint8_t* p, size_t n) {
        out.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
    });
}

}  // namespace lockcore
