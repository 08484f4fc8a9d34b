// The system repair as data: the 39 registry operations that put back what
// such viruses change, in the order they run. RepairSystem runs this table
// and the tests read the registry back against it. Portable: no Windows
// headers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cleaner/removal/location.h"

namespace purgex {

enum class RepairAction {
    SetDword,         // write `number` as REG_DWORD, creating the key
    SetString,        // write `text` as REG_SZ, creating the key
    SetLogonProgram,  // REG_SZ: the system folder's userinit.exe and a comma
    Delete,           // delete the value; a missing one is no error
};

struct RepairOperation {
    Hive hive;
    const wchar_t* key;
    const wchar_t* valueName;  // empty: the key's default value
    RepairAction action;
    uint32_t number;      // SetDword
    const wchar_t* text;  // SetString
};

constexpr size_t kRepairOperationCount = 39;
extern const std::array<RepairOperation, kRepairOperationCount> kRepairOperations;

// The open command of executables: the file quoted, then all further
// arguments ("%1" %*).
extern const wchar_t kOpenCommand[];

// The text written by SetLogonProgram: "C:\WINDOWS\system32\userinit.exe,"
// for the system folder C:\WINDOWS\system32.
std::wstring LogonProgramText(const std::wstring& systemFolder);

// The file the logon program text names (without the comma).
std::wstring LogonProgramFile(const std::wstring& systemFolder);

// The operation that writes back the value a Location names, when the table
// has one (the logon shell and logon program): such a value is one the
// system needs, so the removal sets it to its standard text instead of
// deleting it. Root, key and name compare with letter case ignored.
const RepairOperation* RestoringOperationOf(Hive hive, const KeyAndValue& value);

}  // namespace purgex
