#include "cleaner/removal/removal.h"

#include "cleaner/removal/file_removal.h"
#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/repair.h"
#include "cleaner/scan/process_scan.h"
#include "common/file_find.h"
#include "common/process_identity.h"

namespace purgex {

bool SystemRemoval::LetEventsRun() {
    return host_.PumpEvents();
}

void SystemRemoval::SuspendProcess(uint32_t pid, const std::wstring& image) {
    SuspendProcessRunningFrom(pid, image);
}

void SystemRemoval::KillProcess(uint32_t pid, const std::wstring& image) {
    purgex::KillProcess(pid, image, host_);
}

FileOutcome SystemRemoval::DeleteCopy(const std::wstring& path) {
    return purgex::DeleteCopy(path, matcher_, images_, host_);
}

bool SystemRemoval::FileExists(const std::wstring& path) {
    return suite::FileExists(path);
}

ValueOutcome SystemRemoval::DeleteValue(Hive hive, const std::wstring& subKey, const std::wstring& valueName,
                                        const std::wstring& filePath) {
    return DeleteRegValueNaming(hive, subKey, valueName, filePath);
}

void SystemRemoval::RestoreValue(const RepairOperation& op) {
    RunRepairOperation(op, SystemFolder());
}

RemovalResult RunKill(const KillRequest& request, suite::WorkHost& host) {
    EnableDebugPrivilege();
    const SampleMatcher matcher(request.samples);
    SystemRemoval machine(matcher, host);
    RemovalResult result = RunRemovalPhases(request.processes, request.registry, request.files, machine);
    if (result.abandoned) return result;
    const std::wstring systemFolder = request.systemFolder.empty() ? SystemFolder() : request.systemFolder;
    if (request.repairs.system) RepairSystem(systemFolder);
    if (request.repairs.hosts) RestoreHostsFile(HostsFilePath(systemFolder), host);
    if (request.repairs.autorun) DeleteAutorunFiles(request.drives, host);
    result.abandoned = !host.PumpEvents();
    return result;
}

}  // namespace purgex
