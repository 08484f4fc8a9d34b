// The removal of a scan's findings as plain steps over plain rows: the
// process, registry and file phases, in that order, against an interface to
// the machine. The kill window takes the rows from the main window, runs the
// phases and hands back what was dealt with, for the main window to remove.
// Portable: no Windows headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/removal/location.h"
#include "cleaner/removal/repair_table.h"
#include "cleaner/scan/findings.h"

namespace purgex {

// Rows as the removal reads them; `ticked` is the row's check mark (the scans
// tick every row, so an unticked row is one the user chose to spare).
struct ProcessRow {
    std::wstring executablePath;
    std::wstring processId;  // decimal text
    bool ticked = true;
};
struct RegistryRow {
    std::wstring filePath;
    std::wstring location;  // root, key path and value name, split by backslashes
    bool ticked = true;
    std::wstring valueName;  // the row's own text (a name may hold backslashes)
};
struct FileRow {
    std::wstring path;
    bool ticked = true;
};

// What became of a found file when the removal came to it.
enum class FileOutcome {
    Deleted,  // it was still a copy of a sample and is gone
    Missing,  // no file was there (already removed, or never a file)
    Changed,  // it is no longer a copy of a sample: left alone
    Failed,   // still a copy (or unreadable), and it could not be deleted
};

// What became of a start-up value the removal came to.
enum class ValueOutcome {
    Deleted,    // it still named the row's file and is gone
    Repointed,  // it names another file now: left alone, and its row kept
    Absent,     // no such value (or key) any more
    Failed,     // it could not be read or deleted
    Unkept,     // the quarantine could not keep it: left alone, and its row kept
};

// What the phases do to the machine; they let events run before each row.
class RemovalMachine {
public:
    virtual ~RemovalMachine() = default;
    // Lets pending window events run; false once the program is closing,
    // when the removal stops at once.
    virtual bool LetEventsRun() = 0;
    // Each acts only while the process still runs from `image` (a process id
    // can be taken over by another program since the scan), and never on the
    // cleaner itself.
    virtual void SuspendProcess(uint32_t pid, const std::wstring& image) = 0;
    virtual void KillProcess(uint32_t pid, const std::wstring& image) = 0;
    // Terminates the processes running from the file and deletes it, only
    // while it is still a copy of a sample.
    virtual FileOutcome DeleteCopy(const std::wstring& path) = 0;
    // DeleteCopy over several files, letting events run before each; the
    // machine may keep them all and flush that once before deleting any.
    // False when abandoned (the program is closing).
    virtual bool DeleteCopies(const std::vector<std::wstring>& paths, std::vector<FileOutcome>& outcomes);
    virtual bool FileExists(const std::wstring& path) = 0;
    // Deletes the value only while its data still names `filePath` (it may
    // have been pointed elsewhere since the scan).
    virtual ValueOutcome DeleteValue(Hive hive, const std::wstring& subKey, const std::wstring& valueName,
                                     const std::wstring& filePath) = 0;
    // The places beyond values, each removed only while it still starts
    // `filePath` (kept in the quarantine first): the service stopped, then
    // deleted; the Startup folder's entry (a shortcut to the file, or the
    // file itself) deleted; the scheduled task deleted.
    virtual ValueOutcome DeleteService(const std::wstring& name, const std::wstring& filePath) = 0;
    virtual ValueOutcome DeleteStartupEntry(const std::wstring& folder, const std::wstring& entryName,
                                            const std::wstring& filePath) = 0;
    virtual ValueOutcome DeleteTask(const std::wstring& taskPath, const std::wstring& filePath) = 0;
    // Writes a value back to its standard text (a value the system needs).
    // False when it was left alone because what it held could not be kept.
    virtual bool RestoreValue(const RepairOperation& op) = 0;
};

// Which rows of each list stay, by position: the unticked ones and those
// whose file survived.
struct RemovalResult {
    std::vector<bool> keepProcesses;
    std::vector<bool> keepRegistry;
    std::vector<bool> keepFiles;
    bool abandoned = false;  // the program is closing: leave the lists alone
    // Why nothing was removed: the quarantine could not be used (its
    // message); empty when it could.
    std::wstring storeProblem;
};

// Process phase: passes over the remaining ticked rows, each suspending
// their processes, then terminating them and deleting their files; rows
// whose file is gone leave the pass. While a pass removed a row, the next
// pass suspends and terminates what remains again. Each pass is linear.
// False when abandoned.
bool RemoveProcesses(const std::vector<ProcessRow>& rows, RemovalMachine& machine, std::vector<bool>& keep);

// Registry phase: for each ticked row, deletes the file (when still a copy)
// and then the value at the key the Location names (HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE only), while the value still names that file. A file
// that survived leaves the value and the row too: one that is no longer a
// copy says the value may not be the virus's, and a copy that could not be
// deleted is still started by it. The logon shell and logon program values
// are written back to their standard texts instead: deleting them would
// leave a system nobody can log on to. Services, Startup entries and
// scheduled tasks go through their own removal (StartupPlaceOf). A row
// stays when its file survived, its value now names another file, or the
// quarantine could not keep it; a service, Startup entry or task also when
// it could not be removed.
bool RemoveRegistryEntries(const std::vector<RegistryRow>& rows, RemovalMachine& machine,
                           std::vector<bool>& keep);

// File phase: deletes each ticked row's file when still a copy, a batch of
// rows at a time (DeleteCopies); a row stays when its file survived.
bool RemoveFiles(const std::vector<FileRow>& rows, RemovalMachine& machine, std::vector<bool>& keep);

// Whether the removal dealt with any row (a row it does not keep).
bool RemovedAny(const RemovalResult& result);

// The findings whose rows the result keeps, in order: what stayed. A list
// whose length is not the one the removal was given stays whole.
Findings FindingsKept(const Findings& findings, const RemovalResult& result);

// The three phases in order.
RemovalResult RunRemovalPhases(const std::vector<ProcessRow>& processes,
                               const std::vector<RegistryRow>& registry, const std::vector<FileRow>& files,
                               RemovalMachine& machine);

}  // namespace purgex
