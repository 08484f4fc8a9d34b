// Scheduled tasks whose action starts a sample.
#include "cleaner/scan/registry_scan.h"

namespace purgex {

void ListScheduledTasks(suite::ListView, const SampleMatcher&) {}

}  // namespace purgex
