// Reading the repaired registry back against the repair table, shared by
// the repair test and the end-to-end clean.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cleaner/removal/registry_edit.h"
#include "cleaner/removal/repair_table.h"
#include "common/handles.h"

namespace repairtest {

using purgex::Hive;
using purgex::HiveKey;
using purgex::kRepairOperations;
using purgex::RepairAction;
using purgex::RepairOperation;

// Plants damage for the rows of the repair table and later checks each row against the registry. A
// caller runs Damage, then the repair, then ExpectRepaired for each operation; since both sides
// walk the same table, a new row needs no new check. Reading goes straight to the Windows API,
// through the 64-bit view. Damage overwrites real keys of the user and the machine, so it belongs
// only in a registry that can be thrown away.
struct RegValue {
    bool present = false;
    DWORD type = 0;
    std::vector<uint8_t> data;
};

inline RegValue ReadValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    RegValue value;
    suite::RegKey k;
    // A key that cannot be opened and a value that is absent look alike to the caller: present
    // stays false.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, k.put()) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // With no buffer this call yields only the type and the size in bytes; the second call fills
    // the data.
    if (RegQueryValueExW(k.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.data.resize(size);
    if (RegQueryValueExW(k.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size) ==
        ERROR_SUCCESS)
        value.present = true;
    return value;
}

inline std::vector<uint8_t> StringData(const std::wstring& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
    // The terminating null is counted, as it is in stored REG_SZ data: two characters make three
    // wchar_t, 6 bytes on Windows.
    return std::vector<uint8_t>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

// What a virus leaves behind: every value to be deleted, wrong numbers and
// texts for every value to be written, and keys to be created anew.
inline void Damage() {
    for (const RepairOperation& op : kRepairOperations) {
        if (op.hive == Hive::LocalMachine && op.action == RepairAction::SetDword) {
            RegDeleteKeyExW(HiveKey(op.hive), op.key, KEY_WOW64_64KEY, 0);  // created again by the repair
            continue;
        }
        switch (op.action) {
            case RepairAction::SetDword:
                // Adding 7 gives a number that always differs from the right one, so a skipped
                // repair cannot pass.
                purgex::WriteRegDword(op.hive, op.key, op.valueName, op.number + 7);
                break;
            case RepairAction::SetString:
            case RepairAction::SetLogonProgram:
                purgex::WriteRegString(op.hive, op.key, op.valueName, L"C:\\virus.exe");
                break;
            case RepairAction::Delete:
                // Any data will do, since only the value's absence is checked later.
                purgex::WriteRegDword(op.hive, op.key, op.valueName, 1);
                break;
        }
    }
}

// A failed ASSERT leaves only this function, so a caller's loop goes on to the next row. The logon
// program's text is passed in because it depends on the system folder. The index counts from 0,
// the message from 1.
inline void ExpectRepaired(const RepairOperation& op, const std::wstring& logonProgram, size_t index) {
    const RegValue value = ReadValue(HiveKey(op.hive), op.key, op.valueName);
    const std::wstring what = L"#" + std::to_wstring(index + 1) + L" " + op.valueName;
    switch (op.action) {
        case RepairAction::SetDword: {
            // The size must be checked before the four bytes are copied out.
            ASSERT_TRUE(value.present && value.type == REG_DWORD && value.data.size() == 4) << what;
            DWORD number = 0;
            memcpy(&number, value.data.data(), 4);
            EXPECT_EQ(number, op.number) << what;
            break;
        }
        case RepairAction::SetString:
        case RepairAction::SetLogonProgram:
            ASSERT_TRUE(value.present && value.type == REG_SZ) << what;
            EXPECT_EQ(value.data, StringData(op.action == RepairAction::SetString ? op.text : logonProgram))
                << what;
            break;
        case RepairAction::Delete:
            EXPECT_FALSE(value.present) << what;
            break;
    }
}

}  // namespace repairtest
