// A task kept by a kill, put back.
#include "cleaner/quarantine/quarantine_store.h"

namespace purgex::quarantine {

PutBack Store::RestoreTask(const Item&) {
    return PutBack::Failed;
}

}  // namespace purgex::quarantine
