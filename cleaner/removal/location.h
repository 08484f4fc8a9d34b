// A registry finding's Location ("HKEY_CURRENT_USER\Software\...\Run\abc")
// split into its root, key path and value name, and the hives the removal
// deletes values from. Portable: no Windows headers.
#pragma once

#include <string>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

// Text before the first backslash (the whole text when there is none).
std::wstring RootKeyOf(const std::wstring& location);
// Text between the first and the last backslash (empty when they are one).
std::wstring SubKeyOf(const std::wstring& location);
// Text after the last backslash (empty when there is none, or for a key's
// unnamed default value).
std::wstring ValueNameOf(const std::wstring& location);

// The key path and value name of a finding. A value name may hold
// backslashes, so when the Location ends with a backslash and the row's own
// value name, the split is made there; otherwise at the last backslash, as
// SubKeyOf and ValueNameOf do.
struct KeyAndValue {
    std::wstring subKey;
    std::wstring valueName;
};
KeyAndValue SplitLocation(const std::wstring& location, const std::wstring& rowValueName);

// Where a start-up finding lives, told by its Location and its row's value
// name:
// - Service: the Location is kServicesLocation, a backslash and the row's
//   value name (the service's name);
// - Task: the Location is a task scheduler path, which begins with one
//   backslash;
// - StartupEntry: the Location is a folder (a drive letter and a colon, or
//   a network path) and the row's value name an entry of it;
// - Value: a key and a value name (the Run keys, the policy Run keys, an
//   Image File Execution Options Debugger, the logon entries).
enum class StartupPlace { Value, Service, StartupEntry, Task };
StartupPlace StartupPlaceOf(const std::wstring& location, const std::wstring& rowValueName);

// The hive a Location's root names, letter case ignored: only
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; any other root (and a Location
// without a backslash, which names no value) gives Hive::None and its value
// is left alone.
Hive RemovableHiveOf(const std::wstring& location);

// Whether a value is an Image File Execution Options "Debugger" (the
// machine's key, one program's subkey, letter case ignored): its data is a
// command line, read by CommandProgram rather than as a Run value.
bool IsDebuggerValue(Hive hive, const std::wstring& subKey, const std::wstring& valueName);

}  // namespace purgex
