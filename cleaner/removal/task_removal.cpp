#include "cleaner/removal/removal.h"

namespace purgex {

ValueOutcome SystemRemoval::DeleteTask(const std::wstring&, const std::wstring&) {
    return ValueOutcome::Failed;
}

}  // namespace purgex
