// A scheduled task whose action starts a copy.
#include <windows.h>

#include "cleaner/removal/removal.h"
#include "cleaner/scan/startup_places.h"
#include "common/file_find.h"
#include "common/shortcut.h"
#include "common/task_scheduler.h"

namespace purgex {

ValueOutcome SystemRemoval::DeleteTask(const std::wstring& taskPath, const std::wstring& filePath) {
    // Declared before the scheduler, so it is destroyed after it and COM outlasts the scheduler
    // object.
    const suite::ComApartment com;
    if (!com.ready()) return ValueOutcome::Failed;
    const suite::TaskScheduler scheduler;
    const std::wstring file = suite::TaskDefinitionFolder() + taskPath;
    const std::optional<std::wstring> definition = ReadTaskDefinition(scheduler, taskPath);
    // Absent is reported only when neither the definition file nor the scheduler shows the task.
    // If either still does, the task exists but could not be read, and it is left in place as
    // Failed.
    if (!definition) {
        std::wstring xml;
        return suite::FileExists(file) || scheduler.TaskXml(taskPath, xml) ? ValueOutcome::Failed
                                                                           : ValueOutcome::Absent;
    }
    if (!TaskStarts(*definition, filePath)) return ValueOutcome::Repointed;
    // The definition must be recorded and flushed before the delete, or a failure in between could
    // lose the task with no copy kept.
    const uint32_t kept = store_.RecordTask({taskPath, *definition});
    if (!kept || !store_.Flush()) return ValueOutcome::Unkept;
    switch (scheduler.Delete(taskPath)) {
        case suite::TaskScheduler::Outcome::Done:
            return ValueOutcome::Deleted;
        case suite::TaskScheduler::Outcome::Absent:
            // A definition file the scheduler does not know starts nothing,
            // but it would be found again: it goes too.
            if (DeleteFileW(file.c_str()) || !suite::FileExists(file)) return ValueOutcome::Deleted;
            break;
        case suite::TaskScheduler::Outcome::Exists:
        case suite::TaskScheduler::Outcome::Failed:
            break;
    }
    // Reached only when the task was not removed, so the record just made is dropped rather than
    // left describing a task still in place.
    store_.Forget(kept);
    return ValueOutcome::Failed;
}

}  // namespace purgex
