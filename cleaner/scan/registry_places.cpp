// Start-up places in the registry beyond the Run keys.
#include "cleaner/scan/registry_scan.h"

namespace purgex {

void ListPolicyRunValues(suite::ListView, const SampleMatcher&) {}

void ListDebuggerValues(suite::ListView, const SampleMatcher&) {}

void ListServices(suite::ListView, const SampleMatcher&) {}

}  // namespace purgex
