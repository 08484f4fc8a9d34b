// The registry phase's decisions: which start-up places start a copy of a
// sample, in which order, and with which Location, over an interface to
// the machine (the registry, the Startup folders, the task scheduler and
// the sample match), so that they are tested natively against a fake one.
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/scan/findings.h"
#include "cleaner/scan/task_definition.h"

namespace purgex {

// One value of a key as the platform's enumeration gives it.
struct RegistryValue {
    std::wstring name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// What the registry phase reads of the machine. Keys are named by their
// text: the root's name, a backslash and the key path, as kStartupKeys.
class StartupMachine {
public:
    virtual ~StartupMachine() = default;

    // The sample match of a candidate file.
    virtual Verdict Check(const std::wstring& path) = 0;

    // The values the key holds directly, in the registry's order, each given
    // to `each` until it answers false or the enumeration fails (a name or
    // data beyond what it reads ends it too); none when the key cannot be
    // opened with full access.
    virtual void ForEachValue(const std::wstring& key,
                              const std::function<bool(const RegistryValue&)>& each) = 0;
    // A REG_SZ value's text up to its first NUL; empty for any other type or
    // any failure.
    virtual std::wstring ReadString(const std::wstring& key, const std::wstring& valueName) = 0;
    // A REG_SZ or REG_EXPAND_SZ value's text up to its first NUL, as stored.
    virtual std::wstring ReadText(const std::wstring& key, const std::wstring& valueName) = 0;
    virtual std::vector<std::wstring> Subkeys(const std::wstring& key) = 0;
    // The key's own name as the kernel holds it, which a key opened through
    // a link shares with the key it leads to; empty when it cannot be named.
    virtual std::wstring KernelName(const std::wstring& key) = 0;
    // The bytes the text takes in the system's code page.
    virtual size_t CodePageLength(const std::wstring& text) = 0;

    // A command line as the system reads it before it looks for the program
    // (ProgramOf).
    virtual std::wstring ExpandedCommand(const std::wstring& command) = 0;
    virtual bool FileExists(const std::wstring& path) = 0;

    // The Startup folders of the current user and of all users.
    virtual std::vector<std::wstring> StartupFolders() = 0;
    // The names of the folder's entries that are no folders, in the
    // platform's order.
    virtual std::vector<std::wstring> FilesIn(const std::wstring& folder) = 0;
    // The file a shortcut starts; empty for a file that is no shortcut or
    // names no file.
    virtual std::wstring ShortcutTarget(const std::wstring& path) = 0;

    // The scheduled tasks' paths ("\Folder\Name"): the scheduler's, then
    // those of definition files it did not list.
    virtual std::vector<std::wstring> TaskPaths() = 0;
    // The task's definition; nothing when it cannot be read.
    virtual std::optional<std::wstring> TaskDefinition(const std::wstring& taskPath) = 0;
};

// The registry phase: the logon shell and logon program when the system's
// own file of the entry is a sample, the values of the start-up keys
// (kStartupKeys, then kStartupKeys32BitView) whose program is a copy, then
// the policy Run keys (a key shared by two views read once), the Image File
// Execution Options debuggers, the services, the Startup folders' shortcuts
// and copies, and the scheduled tasks. Each finding goes to the sink as it
// is found; candidates that could not be read are told to it too.
void ScanStartupPlaces(StartupMachine& machine, ScanSink& sink);

// The program a command line starts on the machine: CommandProgram of the
// expanded command, cut where the machine has a file.
std::wstring ProgramOf(StartupMachine& machine, const std::wstring& command);

// The two readings of a task's Exec action: its command taken whole, as the
// scheduler runs it, and its command and arguments as one command line.
std::wstring WholeTaskCommand(const TaskExec& action);
std::wstring TaskCommandLine(const TaskExec& action);

}  // namespace purgex
