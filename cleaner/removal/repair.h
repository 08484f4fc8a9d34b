// The repairs that follow a removal: the registry table, the hosts file and
// the autorun files of the drives. Each passes over its own failures.
#pragma once

#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/repair_table.h"
#include "common/work_host.h"

namespace purgex {

// The system folder ("C:\WINDOWS\system32" on a standard system).
std::wstring SystemFolder();

// Runs one operation of the table; true when it took effect (a value to
// delete that does not exist is no failure of the repair, but gives false).
// The logon program is written only when the system folder's userinit.exe
// exists, so the value never names a file that is not there. With a store,
// a value the operation deletes or changes is kept there first, and left
// alone when it cannot be.
bool RunRepairOperation(const RepairOperation& op, const std::wstring& systemFolder,
                        quarantine::Store* store = nullptr);

// Keeps in the store the value the operation is about to delete or change;
// true when kept and flushed, or when there is nothing to keep.
bool KeepRepairedValue(const RepairOperation& op, const std::wstring& systemFolder, quarantine::Store& store);

// Every operation of kRepairOperations, in order.
void RepairSystem(const std::wstring& systemFolder = SystemFolder(), quarantine::Store* store = nullptr);

// Where the system keeps its hosts file: the system folder's
// drivers\etc\hosts.
std::wstring HostsFilePath(const std::wstring& systemFolder = SystemFolder());

// The fresh hosts file: one entry, single-byte text with a CR LF line end.
extern const char kHostsText[];

// Terminates what runs from the hosts file, clears its attributes, and puts
// the fresh file in its place. The previous file is kept beside it first,
// unless it already is the fresh text: as "hosts.bak", or, when that holds
// other content (an older user's file), as "hosts.bak.1", "hosts.bak.2"...
// A backup holding the same content is not made twice, and no backup is
// ever overwritten. With a store, the previous file is kept there too, and
// nothing is replaced when it cannot be. True when the fresh file is in
// place; on failure the previous file stays.
bool RestoreHostsFile(const std::wstring& hostsPath, suite::WorkHost& host,
                      quarantine::Store* store = nullptr);

// The backup names of the hosts file, from 0: "hosts.bak", "hosts.bak.1"...
std::wstring HostsBackupName(const std::wstring& hostsPath, int number);

// For each drive entry ("C:\", "d: [label]") but drive A, events first:
// deletes autorun.inf in the drive's root. No system error box is shown for
// a drive without a medium. With a store, each is kept there first, and
// not deleted when it cannot be.
void DeleteAutorunFiles(const std::vector<std::wstring>& drives, suite::WorkHost& host,
                        quarantine::Store* store = nullptr);

}  // namespace purgex
