#include "cleaner/removal/removal.h"

namespace purgex {

ValueOutcome SystemRemoval::DeleteStartupEntry(const std::wstring&, const std::wstring&,
                                               const std::wstring&) {
    return ValueOutcome::Failed;
}

}  // namespace purgex
