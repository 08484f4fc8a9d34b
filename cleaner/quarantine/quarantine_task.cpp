// A task kept by a kill, put back.
#include "cleaner/quarantine/quarantine_store.h"
#include "common/shortcut.h"
#include "common/task_scheduler.h"

namespace purgex::quarantine {

PutBack Store::RestoreTask(const Item& item) {
    const suite::ComApartment com;
    if (!com.ready()) return PutBack::Failed;
    const suite::TaskScheduler scheduler;
    // A task standing at the path now is not replaced.
    return scheduler.Register(item.task->path, item.task->definition) == suite::TaskScheduler::Outcome::Done
               ? PutBack::Done
               : PutBack::Failed;
}

}  // namespace purgex::quarantine
