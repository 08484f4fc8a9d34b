/*
 * Decides which rows of a scan are dealt with and which stay, leaving each action on the system to
 * a RemovalMachine. The phases run in order, processes, registry entries, then files, and each
 * fills a keep list that matches its rows by position. Flags start as true and are cleared only
 * for rows that were dealt with, so stopping early errs towards keeping rows. A false return from
 * a phase means the program is closing, and no later phase starts.
 */
#include "cleaner/removal/removal_phases.h"

#include <algorithm>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

namespace {

// Whether the file of a row is still there after its removal was tried.
bool Survived(FileOutcome outcome, const std::wstring& path, RemovalMachine& machine) {
    // Deleted and Missing settle the matter without asking the disk. For Changed and Failed the
    // file is looked up, since it may have vanished in the meantime. When two rows name one file,
    // the second finds it Missing and is dropped as well.
    switch (outcome) {
        case FileOutcome::Deleted:
        case FileOutcome::Missing:
            return false;
        case FileOutcome::Changed:
        case FileOutcome::Failed:
            break;
    }
    return machine.FileExists(path);
}

// Copies handed to the machine at once: the quarantine flushes its records
// once per batch rather than once per copy.
constexpr size_t kCopiesPerBatch = 256;

ValueOutcome RemovePlace(StartupPlace place, const RegistryRow& row, RemovalMachine& machine) {
    switch (place) {
        case StartupPlace::Service:
            return machine.DeleteService(row.valueName, row.filePath);
        case StartupPlace::StartupEntry:
            return machine.DeleteStartupEntry(row.location, row.valueName, row.filePath);
        case StartupPlace::Task:
            return machine.DeleteTask(row.location, row.filePath);
        case StartupPlace::Value:
            break;
    }
    // Reached only for a plain value, which the registry phase handles itself and never passes
    // here.
    return ValueOutcome::Failed;
}

}  // namespace

// The plain version for a machine without batching of its own. outcomes[k] belongs to paths[k];
// when abandoned, the list is shorter than the paths and covers just the files already tried.
bool RemovalMachine::DeleteCopies(const std::vector<std::wstring>& paths,
                                  std::vector<FileOutcome>& outcomes) {
    outcomes.clear();
    for (const std::wstring& path : paths) {
        if (!LetEventsRun()) return false;
        outcomes.push_back(DeleteCopy(path));
    }
    return true;
}

// Rows are tracked by index, so pids, hasPid, outcome and keep all line up with `rows` while
// `remaining` shrinks. When abandoned in the middle of a pass, rows whose files that pass already
// deleted are still marked as kept, because the flags are cleared only at its end.
bool RemoveProcesses(const std::vector<ProcessRow>& rows, RemovalMachine& machine, std::vector<bool>& keep) {
    keep.assign(rows.size(), true);
    std::vector<size_t> remaining;
    std::vector<uint32_t> pids(rows.size(), 0);
    std::vector<bool> hasPid(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].ticked) continue;
        remaining.push_back(i);
        uint32_t pid = 0;
        // A row whose id text does not parse is still worked on: its suspend and kill are skipped,
        // but its file is deleted like the others.
        hasPid[i] = ParseProcessId(rows[i].processId, pid);
        pids[i] = pid;
    }
    std::vector<FileOutcome> outcome(rows.size(), FileOutcome::Failed);
    std::vector<size_t> next;
    while (!remaining.empty()) {
        // All remaining processes are suspended before the first is ended. Done row by row, a
        // process still running could start an ended one again.
        for (size_t i : remaining) {
            if (!machine.LetEventsRun()) return false;
            if (hasPid[i]) machine.SuspendProcess(pids[i], rows[i].executablePath);
        }
        for (size_t i : remaining) {
            if (!machine.LetEventsRun()) return false;
            if (hasPid[i]) machine.KillProcess(pids[i], rows[i].executablePath);
            outcome[i] = machine.DeleteCopy(rows[i].executablePath);
        }
        next.clear();
        for (size_t i : remaining) {
            if (Survived(outcome[i], rows[i].executablePath, machine))
                next.push_back(i);
            else
                keep[i] = false;
        }
        // Another pass is worth it only after progress. With 3 rows, a first pass that removes 1
        // leaves 2; if the second removes none, the loop stops with those 2 kept. Each further
        // pass needs a row removed before it, so there are never more passes than ticked rows.
        const bool removedAny = next.size() < remaining.size();
        remaining.swap(next);
        if (!removedAny) break;
    }
    return true;
}

bool RemoveRegistryEntries(const std::vector<RegistryRow>& rows, RemovalMachine& machine,
                           std::vector<bool>& keep) {
    keep.assign(rows.size(), true);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!machine.LetEventsRun()) return false;
        const RegistryRow& row = rows[i];
        if (!row.ticked) continue;
        // The file goes first, because its outcome decides whether the value may be touched at
        // all. A Missing file goes on to the value, which would otherwise be left pointing at
        // nothing.
        const FileOutcome outcome = machine.DeleteCopy(row.filePath);
        // A file no longer a copy may not be the virus's, and a copy that
        // could not be deleted would still be started: the value stays.
        if (outcome == FileOutcome::Changed || outcome == FileOutcome::Failed) continue;
        const StartupPlace place = StartupPlaceOf(row.location, row.valueName);
        if (place != StartupPlace::Value) {
            const ValueOutcome placeOutcome = RemovePlace(place, row, machine);
            // Unlike a plain value below, a place that Failed keeps its row.
            keep[i] = placeOutcome != ValueOutcome::Deleted && placeOutcome != ValueOutcome::Absent;
            continue;
        }
        const Hive hive = RemovableHiveOf(row.location);
        const KeyAndValue value = SplitLocation(row.location, row.valueName);
        // Starts as Deleted so that a row under a hive the removal does not edit leaves the list
        // once its file is gone, with its value untouched.
        ValueOutcome valueOutcome = ValueOutcome::Deleted;
        // Asked before the plain delete, so a value the system needs to log on is rewritten and
        // never reaches DeleteValue.
        if (const RepairOperation* restore = RestoringOperationOf(hive, value)) {
            if (!machine.RestoreValue(*restore)) valueOutcome = ValueOutcome::Unkept;
        } else if (hive != Hive::None) {
            valueOutcome = machine.DeleteValue(hive, value.subKey, value.valueName, row.filePath);
        }
        // Absent and Failed both let the row go, as the file it named is no longer there to be
        // started.
        keep[i] = valueOutcome == ValueOutcome::Repointed || valueOutcome == ValueOutcome::Unkept;
    }
    return true;
}

bool RemoveFiles(const std::vector<FileRow>& rows, RemovalMachine& machine, std::vector<bool>& keep) {
    keep.assign(rows.size(), true);
    std::vector<FileOutcome> outcome(rows.size(), FileOutcome::Failed);
    std::vector<size_t> batch;
    std::vector<std::wstring> paths;
    std::vector<FileOutcome> got;
    for (size_t first = 0; first < rows.size(); first += kCopiesPerBatch) {
        batch.clear();
        paths.clear();
        // The last batch may be short: 600 rows give 0 to 255, 256 to 511 and 512 to 599.
        const size_t end = std::min(rows.size(), first + kCopiesPerBatch);
        for (size_t i = first; i < end; ++i) {
            if (!rows[i].ticked) continue;
            // Unticked rows are skipped, so a position in the batch is not a row number. With rows
            // 0 and 2 ticked, batch is {0, 2} and got[1] belongs to row 2.
            batch.push_back(i);
            paths.push_back(rows[i].path);
        }
        if (!machine.DeleteCopies(paths, got)) return false;
        // A row the machine gave no outcome for stays Failed, and Survived then looks for its file
        // on the disk.
        for (size_t k = 0; k < batch.size() && k < got.size(); ++k) outcome[batch[k]] = got[k];
    }
    // Runs after the last batch, so an abandoned phase leaves every row marked as kept.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ticked) keep[i] = Survived(outcome[i], rows[i].path, machine);
    return true;
}

namespace {

// An empty list gives false: nothing was there to deal with.
bool AnyDealt(const std::vector<bool>& keep) {
    for (bool kept : keep)
        if (!kept) return true;
    return false;
}

template <typename Record>
std::vector<Record> Kept(const std::vector<Record>& records, const std::vector<bool>& keep) {
    // Without equal lengths the flags cannot be matched to records, and indexing could run past
    // the end of `keep`.
    if (records.size() != keep.size()) return records;
    std::vector<Record> kept;
    for (size_t i = 0; i < records.size(); ++i)
        if (keep[i]) kept.push_back(records[i]);
    return kept;
}

}  // namespace

bool RemovedAny(const RemovalResult& result) {
    return AnyDealt(result.keepProcesses) || AnyDealt(result.keepRegistry) || AnyDealt(result.keepFiles);
}

Findings FindingsKept(const Findings& findings, const RemovalResult& result) {
    return {Kept(findings.registry, result.keepRegistry), Kept(findings.processes, result.keepProcesses),
            Kept(findings.files, result.keepFiles)};
}

RemovalResult RunRemovalPhases(const std::vector<ProcessRow>& processes,
                               const std::vector<RegistryRow>& registry, const std::vector<FileRow>& files,
                               RemovalMachine& machine) {
    RemovalResult result;
    // Filled before any phase runs, so the lists of phases that are never reached still have the
    // right length and keep all their rows.
    result.keepProcesses.assign(processes.size(), true);
    result.keepRegistry.assign(registry.size(), true);
    result.keepFiles.assign(files.size(), true);
    // The || stops at the first phase that returns false, which is what keeps the later ones from
    // running once the program is closing.
    result.abandoned = !RemoveProcesses(processes, machine, result.keepProcesses) ||
                       !RemoveRegistryEntries(registry, machine, result.keepRegistry) ||
                       !RemoveFiles(files, machine, result.keepFiles);
    return result;
}

}  // namespace purgex
