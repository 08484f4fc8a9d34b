/*
 * Carries out a whole kill on the real machine. RunKill opens the quarantine store, builds a
 * SystemRemoval around the store, the sample matcher and the host, and runs the removal phases
 * through it; unhiding folders and the chosen repairs follow. SystemRemoval mostly forwards each
 * step to the free functions, adding the shared state they need. Each stage can end the run early,
 * and the result then still has one keep flag per requested row.
 */
#include "cleaner/removal/removal.h"

#include "cleaner/removal/file_removal.h"
#include "cleaner/removal/hidden_folders.h"
#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/repair.h"
#include "cleaner/removal/unhide_folders.h"
#include "cleaner/scan/process_scan.h"
#include "common/file_find.h"
#include "common/process_identity.h"
#include "common/scope.h"

namespace purgex {

bool SystemRemoval::LetEventsRun() {
    return host_.PumpEvents();
}

void SystemRemoval::SuspendProcess(uint32_t pid, const std::wstring& image) {
    SuspendProcessRunningFrom(pid, image);
}

void SystemRemoval::KillProcess(uint32_t pid, const std::wstring& image) {
    // The qualifier is needed because the member of the same name hides the free function. The
    // result is dropped: the process phase judges a row by its file and not by its process.
    purgex::KillProcess(pid, image, host_);
}

FileOutcome SystemRemoval::DeleteCopy(const std::wstring& path) {
    // images_ was filled when this object was built, so all deletions share that one process
    // snapshot.
    return purgex::DeleteCopy(path, matcher_, images_, host_, store_);
}

bool SystemRemoval::DeleteCopies(const std::vector<std::wstring>& paths, std::vector<FileOutcome>& outcomes) {
    return purgex::DeleteCopies(paths, matcher_, images_, host_, store_, outcomes);
}

bool SystemRemoval::FileExists(const std::wstring& path) {
    return suite::FileExists(path);
}

ValueOutcome SystemRemoval::DeleteValue(Hive hive, const std::wstring& subKey, const std::wstring& valueName,
                                        const std::wstring& filePath) {
    // A debugger value holds a command line, so the file has to be matched as its program; other
    // values are matched as Run values.
    const ValueRule rule =
        IsDebuggerValue(hive, subKey, valueName) ? ValueRule::Command : ValueRule::RunValue;
    return DeleteRegValueNaming(hive, subKey, valueName, filePath, &store_, rule);
}

bool SystemRemoval::RestoreValue(const RepairOperation& op) {
    const std::wstring systemFolder = SystemFolder();
    // Left alone when what it holds cannot be kept; a write that fails
    // otherwise is passed over, as every repair is.
    if (!KeepRepairedValue(op, systemFolder, store_)) return false;
    RunRepairOperation(op, systemFolder);
    return true;
}

// Rows keep the order of the findings, and FindingsKept relies on that to match keep flags to
// records by position. The repairs stay at their defaults: all three on, without waiting for a
// removal.
KillRequest KillRequestOf(const std::vector<Sample>& samples, const Findings& findings) {
    KillRequest request;
    for (const ProcessFinding& finding : findings.processes)
        request.processes.push_back({finding.executablePath, finding.processId, true});
    for (const RegistryFinding& finding : findings.registry)
        request.registry.push_back({finding.filePath, finding.location, true, finding.valueName});
    for (const FileFinding& finding : findings.files) request.files.push_back({finding.path, true});
    request.samples = samples;
    return request;
}

RemovalResult RunKill(const KillRequest& request, suite::WorkHost& host) {
    quarantine::Store store(request.quarantineFolder);
    // Nothing is removed that the store could not keep: a store that cannot
    // be used (made, trusted, or had while another Purgex holds it) stops
    // the kill before anything is touched.
    if (!store.Open([&host] { return host.PumpEvents(); })) {
        RemovalResult untouched;
        // Every row is marked as kept, so RemovedAny is false for this result and no row is
        // dropped from the lists.
        untouched.keepProcesses.assign(request.processes.size(), true);
        untouched.keepRegistry.assign(request.registry.size(), true);
        untouched.keepFiles.assign(request.files.size(), true);
        // Opening may have stopped because the program is closing or because the store cannot be
        // used; asking the host again tells the two apart.
        untouched.abandoned = !host.PumpEvents();
        untouched.storeProblem = store.ProblemText();
        return untouched;
    }
    // Comes before SystemRemoval is built, as its process snapshot is taken in the constructor and
    // leaves out processes whose path cannot be read.
    EnableDebugPrivilege();
    const SampleMatcher matcher(request.samples);
    // The journal of this kill goes into the index however the kill ends.
    const suite::ScopeExit compact([&store] { store.Compact(); });
    // Holds references to the matcher, host and store, so it must be declared after them and is
    // destroyed before them.
    SystemRemoval machine(matcher, host, store);
    RemovalResult result = RunRemovalPhases(request.processes, request.registry, request.files, machine);
    if (result.abandoned) return result;
    // keepFiles matches request.files by position. False means the program is closing, so the
    // repairs are not started.
    if (!UnhideWormFolders(RemovedFiles(request.files, result.keepFiles), host, store)) {
        result.abandoned = true;
        return result;
    }
    if (request.repairs.onlyAfterRemoval && !RemovedAny(result)) {
        result.abandoned = !host.PumpEvents();
        return result;
    }
    const std::wstring systemFolder = request.systemFolder.empty() ? SystemFolder() : request.systemFolder;
    if (request.repairs.system) RepairSystem(systemFolder, &store);
    if (request.repairs.hosts) RestoreHostsFile(HostsFilePath(systemFolder), host, &store);
    if (request.repairs.autorun) DeleteAutorunFiles(request.drives, host, &store);
    // The repairs' own results are not read, so this last check is what reports a close that came
    // while they ran.
    result.abandoned = !host.PumpEvents();
    return result;
}

}  // namespace purgex
