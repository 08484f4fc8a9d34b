// The folders a USB worm hid, shown again once the kill removed the copies
// that stood in for them (hidden_folders.h says which).
#pragma once

#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "common/work_host.h"

namespace purgex {

// For each folder that held one of `removedCopies`, listed once: its
// shortcuts whose target was one of them are kept in the store and deleted;
// then each folder beside it that a removed copy or deleted shortcut stood
// in for, when it may be shown (MayShowFolder: never a reparse point, never
// Windows' own on a fixed drive), is kept in the store with its attributes
// and has hidden and system cleared, keeping its others. Nothing else is
// touched: no file, no folder without a removed copy or shortcut beside it,
// never the system's own folders. Events run between steps; false when the
// program is closing.
bool UnhideWormFolders(const std::vector<std::wstring>& removedCopies, suite::WorkHost& host,
                       quarantine::Store& store);

}  // namespace purgex
