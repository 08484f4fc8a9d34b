// The whole of a kill as the kill window runs it: the three phases of the
// removal against the real machine, then the repairs the user left ticked.
// The kill window takes the rows from the main window (KillRows), calls
// RunKill, and hands the result back (RemoveDealt), which drops the rows the
// result does not keep.
#pragma once

#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/processes.h"
#include "cleaner/removal/removal_phases.h"
#include "cleaner/scan/findings.h"
#include "cleaner/scan/sample_match.h"
#include "common/work_host.h"

namespace purgex {

// The removal's view of the machine: processes by identity, files only
// while still a copy of a sample, values at the key their Location names.
// Every file and value it removes or writes over is kept in the quarantine
// first.
class SystemRemoval : public RemovalMachine {
public:
    SystemRemoval(const SampleMatcher& matcher, suite::WorkHost& host, quarantine::Store& store)
        : matcher_(matcher), host_(host), store_(store) {}

    bool LetEventsRun() override;
    void SuspendProcess(uint32_t pid, const std::wstring& image) override;
    void KillProcess(uint32_t pid, const std::wstring& image) override;
    FileOutcome DeleteCopy(const std::wstring& path) override;
    bool DeleteCopies(const std::vector<std::wstring>& paths, std::vector<FileOutcome>& outcomes) override;
    bool FileExists(const std::wstring& path) override;
    ValueOutcome DeleteValue(Hive hive, const std::wstring& subKey, const std::wstring& valueName,
                             const std::wstring& filePath) override;
    bool RestoreValue(const RepairOperation& op) override;
    ValueOutcome DeleteService(const std::wstring& name,
                               const std::wstring& filePath) override;  // service_removal.cpp
    ValueOutcome DeleteStartupEntry(const std::wstring& folder, const std::wstring& entryName,
                                    const std::wstring& filePath) override;  // startup_removal.cpp
    ValueOutcome DeleteTask(const std::wstring& taskPath,
                            const std::wstring& filePath) override;  // task_removal.cpp

private:
    const SampleMatcher& matcher_;
    suite::WorkHost& host_;
    quarantine::Store& store_;
    RunningImages images_;
};

// The repairs of the kill window's option boxes.
struct RepairChoice {
    bool system = true;   // the registry table
    bool hosts = true;    // a fresh hosts file
    bool autorun = true;  // autorun.inf of every drive but A
    // The command line's: none of them unless the removal removed
    // something, so that a check of a clean machine changes nothing.
    bool onlyAfterRemoval = false;
};

struct KillRequest {
    std::vector<ProcessRow> processes;
    std::vector<RegistryRow> registry;
    std::vector<FileRow> files;
    std::vector<Sample> samples;       // what a file must still be a copy of
    std::vector<std::wstring> drives;  // entries beginning with the drive letter and a colon
    RepairChoice repairs;
    std::wstring systemFolder;      // empty: the system's own
    std::wstring quarantineFolder;  // empty: the machine's (quarantine::DefaultFolder)
};

// The kill's rows from a scan's records, in their order, every row ticked;
// the drives and the repairs are the caller's.
KillRequest KillRequestOf(const std::vector<Sample>& samples, const Findings& findings);

// The phases, then the folders the removed copies hid shown again
// (unhide_folders.h), then the chosen repairs (system, hosts, autorun, in
// that order), everything removed kept in the quarantine first. Nothing more is
// done once the program is closing, and nothing at all when the quarantine
// cannot be used (storeProblem says why).
RemovalResult RunKill(const KillRequest& request, suite::WorkHost& host);

}  // namespace purgex
