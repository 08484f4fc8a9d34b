// The registry phase's machine: this machine's registry, Startup folders
// and task scheduler, and the sample match of the scan. Its parts are in
// registry_scan.cpp (values), registry_places.cpp (subkeys and the kernel's
// names of keys), startup_folder_scan.cpp and task_scan.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/scan/sample_match.h"
#include "cleaner/scan/startup_scan.h"
#include "common/handles.h"

namespace suite {
class ComApartment;
class TaskScheduler;
}  // namespace suite

namespace purgex {

class SystemStartup final : public StartupMachine {
public:
    explicit SystemStartup(const SampleMatcher& matcher);
    ~SystemStartup() override;
    SystemStartup(const SystemStartup&) = delete;
    SystemStartup& operator=(const SystemStartup&) = delete;

    Verdict Check(const std::wstring& path) override { return matcher_.CheckCandidate(path); }
    void ForEachValue(const std::wstring& key,
                      const std::function<bool(const RegistryValue&)>& each) override;
    std::wstring ReadString(const std::wstring& key, const std::wstring& valueName) override;
    std::wstring ReadText(const std::wstring& key, const std::wstring& valueName) override;
    std::vector<std::wstring> Subkeys(const std::wstring& key) override;
    std::wstring KernelName(const std::wstring& key) override;
    size_t CodePageLength(const std::wstring& text) override;
    std::wstring ExpandedCommand(const std::wstring& command) override;
    bool FileExists(const std::wstring& path) override;
    std::vector<std::wstring> StartupFolders() override;
    std::vector<std::wstring> FilesIn(const std::wstring& folder) override;
    std::wstring ShortcutTarget(const std::wstring& path) override;
    std::vector<std::wstring> TaskPaths() override;
    std::optional<std::wstring> TaskDefinition(const std::wstring& taskPath) override;

private:
    // COM on this thread from the first shortcut or task on, for the rest of
    // the phase; false when it cannot be had.
    bool ComReady();
    const suite::TaskScheduler& Scheduler();

    const SampleMatcher& matcher_;
    std::unique_ptr<suite::ComApartment> com_;
    std::unique_ptr<suite::TaskScheduler> scheduler_;
};

// Opens a key named by its text (root, backslash, path) in the scan's view;
// false for a root other than HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, or
// a key that cannot be opened with these rights.
bool OpenKeyText(const std::wstring& keyText, REGSAM rights, suite::RegKey& key);

}  // namespace purgex
