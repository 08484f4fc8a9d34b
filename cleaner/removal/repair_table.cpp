/*
 * Holds the system repair as a constant table of registry writes and deletions, and finds the row
 * that would write a given value back. Small constexpr builders fill nearly all the rows and leave
 * fields an action does not use at zero or null. RepairSystem walks the rows in order and
 * RestoringOperationOf searches the same rows, so both work from one set of standard values. The
 * userinit text is not in its row, since it depends on the system folder: LogonProgramText builds
 * it at run time.
 */
#include "cleaner/removal/repair_table.h"

#include "cleaner/scan/scan_rules.h"

namespace purgex {

const wchar_t kOpenCommand[] = L"\"%1\" %*";

namespace {

// The keys, as the repair passes them (the registry ignores letter case, so
// kExplorer and kExplorer2 name one key).
constexpr wchar_t kExplorer[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr wchar_t kExplorer2[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\policies\\Explorer";
constexpr wchar_t kSystem[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kWindowsSystem[] = L"Software\\Policies\\Microsoft\\Windows\\System";
constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kIeControlPanel[] = L"Software\\Policies\\Microsoft\\Internet Explorer\\Control Panel";
constexpr wchar_t kUsbStorage[] = L"SYSTEM\\ControlSet001\\Services\\USBSTOR";
constexpr wchar_t kStoragePolicies[] = L"SYSTEM\\ControlSet001\\Control\\StorageDevicePolicies";
constexpr wchar_t kWinlogon[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

constexpr Hive HKCU = Hive::CurrentUser;
constexpr Hive HKLM = Hive::LocalMachine;
constexpr Hive HKCR = Hive::ClassesRoot;

constexpr RepairOperation Dword(Hive hive, const wchar_t* key, const wchar_t* name, uint32_t number) {
    return {hive, key, name, RepairAction::SetDword, number, nullptr};
}
// The row stores the pointers, not copies, so key, name and text must live as long as the table;
// literals and the arrays above do.
constexpr RepairOperation Text(Hive hive, const wchar_t* key, const wchar_t* name, const wchar_t* text) {
    return {hive, key, name, RepairAction::SetString, 0, text};
}
constexpr RepairOperation Remove(Hive hive, const wchar_t* key, const wchar_t* name) {
    return {hive, key, name, RepairAction::Delete, 0, nullptr};
}

}  // namespace

// The size comes from kRepairOperationCount, so a row added here needs that count raised too. One
// row too many does not compile, but a count set too high leaves zeroed rows with null keys at the
// end, which the loops would still visit.
const std::array<RepairOperation, kRepairOperationCount> kRepairOperations = {{
    Dword(HKCU, kExplorer, L"NoFolderOptions", 0),
    Dword(HKCU, kExplorer2, L"NoStartMenuMorePrograms", 0),
    Dword(HKCU, kExplorer2, L"NoDriveTypeAutoRun", 0),
    Remove(HKCU, kWindowsSystem, L"DisableCMD"),
    Remove(HKCU, kExplorer, L"NoPropertiesMyComputer"),
    Remove(HKCU, kExplorer, L"NoControlPanel"),
    Remove(HKCU, kExplorer, L"DisallowCpl"),
    Remove(HKCU, kExplorer, L"RestrictCpl"),
    Remove(HKCU, kSystem, L"NoDispCpl"),
    Remove(HKCU, kExplorer, L"NoDesktop"),
    Dword(HKCU, kAdvanced, L"HideFileExt", 0),
    Remove(HKCU, kExplorer, L"FileMenu"),
    Remove(HKCU, kExplorer, L"NoSMHelp"),
    Dword(HKCU, kAdvanced, L"Hidden", 1),
    Dword(HKCU, kAdvanced, L"ShowSuperHidden", 1),
    Dword(HKCU, kAdvanced, L"SuperHidden", 1),
    Remove(HKCU, kIeControlPanel, L"HomePage"),
    Remove(HKCU, kExplorer, L"NoLogOff"),
    Remove(HKCU, kSystem, L"DisableRegistryTools"),
    Remove(HKCU, kExplorer, L"NoViewContextMenu"),
    Remove(HKCU, kExplorer, L"NoRun"),
    Remove(HKCU, kExplorer, L"NoFind"),
    Remove(HKCU, kSystem, L"DisableTaskMgr"),
    Remove(HKCU, kExplorer, L"NoSetTaskbar"),
    Remove(HKCU, kExplorer, L"NoSetFolders"),
    Remove(HKCU, kExplorer, L"NoTrayContextMenu"),
    Remove(HKCU, kExplorer, L"HideClock"),
    Remove(HKCU, kExplorer, L"NoTrayItemsDisplay"),
    Remove(HKCU, kExplorer, L"NoClose"),
    Dword(HKLM, kUsbStorage, L"Start", 3),
    Dword(HKLM, kStoragePolicies, L"WriteProtect", 0),
    Dword(HKCU, kExplorer, L"NoWinKeys", 0),
    Text(HKCR, L"exefile\\shell\\open\\command", L"", kOpenCommand),
    Text(HKCR, L"batfile\\shell\\open\\command", L"", kOpenCommand),
    Text(HKCR, L"cmdfile\\shell\\open\\command", L"", kOpenCommand),
    Text(HKCR, L"comfile\\shell\\open\\command", L"", kOpenCommand),
    Text(HKLM, kWinlogon, L"Shell", L"Explorer.exe"),
    {HKLM, kWinlogon, L"Userinit", RepairAction::SetLogonProgram, 0, nullptr},
    Text(HKLM, kWinlogon, L"UIHost", L"logonui.exe"),
}};

std::wstring LogonProgramFile(const std::wstring& systemFolder) {
    return QualifyPath(systemFolder) + L"userinit.exe";
}

// Built on LogonProgramFile, so the file whose existence is tested before the write is the one the
// value names.
std::wstring LogonProgramText(const std::wstring& systemFolder) {
    return LogonProgramFile(systemFolder) + L",";
}

// Gives the first matching row as a pointer into the constant table, which the caller must not
// free. "shell" under HKLM's Winlogon key finds the row that writes Explorer.exe; null means the
// table has nothing to write for the value.
const RepairOperation* RestoringOperationOf(Hive hive, const KeyAndValue& value) {
    if (hive == Hive::None) return nullptr;
    for (const RepairOperation& op : kRepairOperations) {
        // Delete rows hold nothing to write back: NoRun in the Explorer policies gives null
        // although it has a row.
        if (op.action == RepairAction::Delete || op.hive != hive) continue;
        if (SameIgnoringAsciiCase(value.subKey, op.key) &&
            SameIgnoringAsciiCase(value.valueName, op.valueName))
            return &op;
    }
    return nullptr;
}

}  // namespace purgex
