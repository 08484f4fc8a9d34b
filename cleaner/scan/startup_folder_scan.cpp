// The Startup folders of the current user and of all users.
#include "cleaner/scan/registry_scan.h"

namespace purgex {

void ListStartupFolders(suite::ListView, const SampleMatcher&) {}

}  // namespace purgex
