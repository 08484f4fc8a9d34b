#include "cleaner/removal/repair.h"

#include <windows.h>

#include "cleaner/removal/file_removal.h"
#include "cleaner/removal/processes.h"
#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/text_file.h"
#include "cleaner/scan/scan_rules.h"
#include "common/file_find.h"

namespace purgex {

const char kHostsText[] = "127.0.0.1       localhost\r\n";

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

bool RunRepairOperation(const RepairOperation& op, const std::wstring& systemFolder) {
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

void RepairSystem(const std::wstring& systemFolder) {
    for (const RepairOperation& op : kRepairOperations) RunRepairOperation(op, systemFolder);
}

std::wstring HostsFilePath(const std::wstring& systemFolder) {
    std::wstring path = systemFolder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + L"drivers\\etc\\hosts";
}

bool RestoreHostsFile(const std::wstring& hostsPath, suite::WorkHost& host) {
    if (!host.PumpEvents()) return false;
    KillProcessesRunningFrom(hostsPath, RunningImages(), host);
    if (suite::FileExists(hostsPath)) SetFileAttributesW(hostsPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::vector<uint8_t> bytes(kHostsText, kHostsText + sizeof(kHostsText) - 1);
    return ReplaceFileContent(hostsPath, bytes, hostsPath + L".bak");
}

void DeleteAutorunFiles(const std::vector<std::wstring>& drives, suite::WorkHost& host) {
    // Drives without a medium fail quietly instead of asking for a disk.
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (const std::wstring& entry : drives) {
        if (!host.PumpEvents()) return;
        const std::wstring root = DriveRoot(entry);
        if (root.empty()) continue;  // drive A
        KillAndDeleteFile(root + L"autorun.inf", host);
    }
}

}  // namespace purgex
