#include "cleaner/removal/repair.h"

#include <windows.h>

#include "cleaner/removal/file_removal.h"
#include "cleaner/removal/processes.h"
#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/text_file.h"
#include "cleaner/scan/scan_rules.h"
#include "common/file_find.h"
#include "common/native_path.h"
#include "common/whole_file.h"

namespace purgex {

const char kHostsText[] = "127.0.0.1       localhost\r\n";

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

namespace {

std::vector<uint8_t> StringData(const std::wstring& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
    return std::vector<uint8_t>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace

bool KeepRepairedValue(const RepairOperation& op, const std::wstring& systemFolder,
                       quarantine::Store& store) {
    switch (op.action) {
        case RepairAction::SetDword: {
            const DWORD number = op.number;
            const auto* p = reinterpret_cast<const uint8_t*>(&number);
            return KeepValueBefore(op.hive, op.key, op.valueName, store, REG_DWORD,
                                   std::vector<uint8_t>(p, p + sizeof number));
        }
        case RepairAction::SetString:
            return KeepValueBefore(op.hive, op.key, op.valueName, store, REG_SZ, StringData(op.text));
        case RepairAction::SetLogonProgram:
            if (systemFolder.empty() || !suite::FileExists(LogonProgramFile(systemFolder))) return true;
            return KeepValueBefore(op.hive, op.key, op.valueName, store, REG_SZ,
                                   StringData(LogonProgramText(systemFolder)));
        case RepairAction::Delete:
            return KeepValueBefore(op.hive, op.key, op.valueName, store);
    }
    return false;
}

bool RunRepairOperation(const RepairOperation& op, const std::wstring& systemFolder,
                        quarantine::Store* store) {
    if (op.action == RepairAction::SetLogonProgram &&
        (systemFolder.empty() || !suite::FileExists(LogonProgramFile(systemFolder))))
        return false;
    if (store && !KeepRepairedValue(op, systemFolder, *store)) return false;
    switch (op.action) {
        case RepairAction::SetDword:
            return WriteRegDword(op.hive, op.key, op.valueName, op.number);
        case RepairAction::SetString:
            return WriteRegString(op.hive, op.key, op.valueName, op.text);
        case RepairAction::SetLogonProgram:
            if (systemFolder.empty() || !suite::FileExists(LogonProgramFile(systemFolder))) return false;
            return WriteRegString(op.hive, op.key, op.valueName, LogonProgramText(systemFolder));
        case RepairAction::Delete:
            return DeleteRegValue(op.hive, op.key, op.valueName);
    }
    return false;
}

void RepairSystem(const std::wstring& systemFolder, quarantine::Store* store) {
    for (const RepairOperation& op : kRepairOperations) RunRepairOperation(op, systemFolder, store);
}

std::wstring HostsFilePath(const std::wstring& systemFolder) {
    std::wstring path = systemFolder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + L"drivers\\etc\\hosts";
}

std::wstring HostsBackupName(const std::wstring& hostsPath, int number) {
    return number == 0 ? hostsPath + L".bak" : hostsPath + L".bak." + std::to_wstring(number);
}

namespace {

// Backups tried before the repair gives up rather than lose a file.
constexpr int kMaxHostsBackups = 100;

// Where `current` is to be kept: the first backup name that is free, or
// empty with `kept` set when a backup already holds exactly this content.
// False when none can be used (a folder in the way, or every name taken by
// other content), so that nothing is replaced.
bool ChooseHostsBackup(const std::wstring& hostsPath, const std::vector<uint8_t>& current,
                       std::wstring& backup) {
    for (int number = 0; number < kMaxHostsBackups; ++number) {
        const std::wstring name = HostsBackupName(hostsPath, number);
        const DWORD attributes = GetFileAttributesW(suite::NativePath(name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
            backup = name;
            return true;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
        // An older backup with other content is never overwritten.
        const suite::FileContent old = suite::ReadFileContent(name);
        if (old.complete && old.bytes == current) return true;
    }
    return false;
}

}  // namespace

bool RestoreHostsFile(const std::wstring& hostsPath, suite::WorkHost& host, quarantine::Store* store) {
    if (!host.PumpEvents()) return false;
    KillProcessesRunningFrom(hostsPath, RunningImages(), host);
    const std::vector<uint8_t> fresh(kHostsText, kHostsText + sizeof(kHostsText) - 1);
    std::wstring backup;
    uint32_t kept = 0;
    if (suite::FileExists(hostsPath)) {
        // A file that cannot be read whole cannot be kept: it is left alone.
        const suite::FileContent current = suite::ReadFileContent(hostsPath);
        if (!current.complete) return false;
        if (current.bytes == fresh) {
            // Already fresh: nothing to keep, and no backup is touched.
            return SetFileAttributesW(suite::NativePath(hostsPath).c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
        }
        if (!ChooseHostsBackup(hostsPath, current.bytes, backup)) return false;
        // Kept as it stands, attributes included, before they are cleared.
        if (store && (!(kept = store->RecordPath(hostsPath, quarantine::ItemKind::Hosts)) || !store->Flush()))
            return false;
        SetFileAttributesW(suite::NativePath(hostsPath).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    if (ReplaceFileContent(hostsPath, fresh, backup)) return true;
    if (store) store->Forget(kept);
    return false;
}

void DeleteAutorunFiles(const std::vector<std::wstring>& drives, suite::WorkHost& host,
                        quarantine::Store* store) {
    // Drives without a medium fail quietly instead of asking for a disk.
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (const std::wstring& entry : drives) {
        if (!host.PumpEvents()) return;
        const std::wstring root = DriveRoot(entry);
        if (root.empty()) continue;  // drive A
        KillAndDeleteFile(root + L"autorun.inf", host, store, quarantine::ItemKind::Autorun);
    }
}

}  // namespace purgex
