#include "cleaner/scan/startup_scan.h"

#include <algorithm>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

namespace {

constexpr wchar_t kWinlogonKey[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

struct LogonEntry {
    const wchar_t* name;  // row text and the value read
    const wchar_t* file;  // the system's own file, a fixed text
    const wchar_t* location;
};

constexpr LogonEntry kLogonEntries[] = {
    {L"Shell", L"C:\\WINDOWS\\explorer.exe",
     L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Shell"},
    {L"Userinit", L"C:\\WINDOWS\\system32\\userinit.exe",
     L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Userinit"},
};

// The value enumeration's limits: a name of 255 characters or more, or data
// of more than 255 bytes, ends the key. Names and text are measured as the
// system's code page holds them, so that for text of that code page the
// enumeration ends at the same value as it always has; other data by its
// bytes.
constexpr size_t kNameLimit = 255;  // the terminating NUL included
constexpr size_t kDataLimit = 255;

class Scan {
public:
    Scan(StartupMachine& machine, ScanSink& sink) : machine_(machine), sink_(sink) {}

    void Run() {
        CheckWinlogon();
        for (const wchar_t* keyText : kStartupKeys) ListStartupValues(keyText);
        for (const wchar_t* keyText : kStartupKeys32BitView) ListStartupValues(keyText);
        ListPolicyRunValues();
        ListCommands(kDebuggerOptionsLocation, kDebuggerValueName, std::wstring(L"\\") + kDebuggerValueName);
        ListCommands(kServicesLocation, L"ImagePath", {});
        ListStartupFolders();
        ListScheduledTasks();
    }

private:
    bool IsCopy(const std::wstring& path) {
        const Verdict verdict = machine_.Check(path);
        if (verdict == Verdict::Unreadable) sink_.Unread(path);
        return verdict == Verdict::Copy;
    }

    void Found(std::wstring name, std::wstring path, std::wstring location) {
        sink_.Found(RegistryFinding{std::move(name), std::move(path), std::move(location)});
    }

    // "Shell" then "Userinit": a finding when the system's own file of the
    // entry is a sample, whatever the value holds.
    void CheckWinlogon() {
        for (const LogonEntry& entry : kLogonEntries)
            if (IsCopy(entry.file))
                Found(entry.name, ValueToPath(machine_.ReadString(kWinlogonKey, entry.name)), entry.location);
    }

    bool WithinLimits(const RegistryValue& value) {
        if (machine_.CodePageLength(value.name) + 1 > kNameLimit) return false;
        if (!IsTextType(value.type)) return value.data.size() <= kDataLimit;
        // Every UTF-16 unit of the data, NULs included, as the code page
        // would hold it.
        std::wstring text;
        for (size_t i = 0; i + 1 < value.data.size(); i += 2)
            text.push_back(static_cast<wchar_t>(value.data[i] | (value.data[i + 1] << 8)));
        return machine_.CodePageLength(text) + value.data.size() % 2 <= kDataLimit;
    }

    void ListStartupValues(const std::wstring& keyText) {
        machine_.ForEachValue(keyText, [&](const RegistryValue& value) {
            if (!WithinLimits(value)) return false;
            if (!value.name.empty() && value.name[0] == L' ') return true;
            const std::wstring path = ValueToPath(RegistryDataText(value.type, value.data));
            if (IsCopy(path)) Found(value.name, path, keyText + L"\\" + value.name);
            return true;
        });
    }

    // The machine's policies are one key for both views since Windows 7 (the
    // 32-bit view's path a link to it): such a key is read once.
    void ListPolicyRunValues() {
        std::vector<std::wstring> read;
        for (const wchar_t* keyText : kPolicyRunKeys) {
            const std::wstring name = machine_.KernelName(keyText);
            if (!name.empty() && std::find(read.begin(), read.end(), name) != read.end()) continue;
            read.push_back(name);
            ListStartupValues(keyText);
        }
    }

    // One finding for each subkey of `location` whose value `valueName` is a
    // command starting a copy: {subkey, program, location and subkey, then
    // `locationTail`}.
    void ListCommands(const std::wstring& location, const std::wstring& valueName,
                      const std::wstring& locationTail) {
        for (const std::wstring& name : machine_.Subkeys(location)) {
            const std::wstring command = machine_.ReadText(location + L"\\" + name, valueName);
            if (command.empty()) continue;
            const std::wstring program = ProgramOf(machine_, command);
            if (IsCopy(program)) Found(name, program, location + L"\\" + name + locationTail);
        }
    }

    // A shortcut to a copy, or a copy itself; the Location is the folder.
    void ListStartupFolders() {
        for (const std::wstring& folder : machine_.StartupFolders()) {
            for (const std::wstring& name : machine_.FilesIn(folder)) {
                const std::wstring path = folder + L"\\" + name;
                const std::wstring target = machine_.ShortcutTarget(path);
                const std::wstring program =
                    target.empty() || machine_.FileExists(target) ? target : ProgramOf(machine_, target);
                if (!program.empty() && IsCopy(program))
                    Found(name, program, folder);
                else if (IsCopy(path))
                    Found(name, path, folder);
            }
        }
    }

    // A task whose action starts a copy, once whatever its other actions:
    // the command taken whole when it names a file, as the scheduler runs
    // it, else the program of the command and its arguments.
    void ListScheduledTasks() {
        for (const std::wstring& path : machine_.TaskPaths()) {
            const std::optional<std::wstring> definition = machine_.TaskDefinition(path);
            if (!definition) continue;
            for (const TaskExec& action : TaskExecActions(*definition)) {
                const std::wstring whole = ProgramOf(machine_, WholeTaskCommand(action));
                const std::wstring program =
                    machine_.FileExists(whole) ? whole : ProgramOf(machine_, TaskCommandLine(action));
                if (!IsCopy(program)) continue;
                Found(TaskNameOf(path), program, path);
                break;
            }
        }
    }

    StartupMachine& machine_;
    ScanSink& sink_;
};

}  // namespace

void ScanStartupPlaces(StartupMachine& machine, ScanSink& sink) {
    Scan(machine, sink).Run();
}

std::wstring ProgramOf(StartupMachine& machine, const std::wstring& command) {
    return CommandProgram(machine.ExpandedCommand(command),
                          [&machine](const std::wstring& path) { return machine.FileExists(path); });
}

std::wstring WholeTaskCommand(const TaskExec& action) {
    return L"\"" + ValueToPath(action.command) + L"\"";
}

std::wstring TaskCommandLine(const TaskExec& action) {
    return action.command + L" " + action.arguments;
}

}  // namespace purgex
