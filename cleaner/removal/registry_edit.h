// Writing and deleting registry values for the removal and the repair. The
// key path names the key itself: keys are opened in the view the scan reads
// (RegistryAccess: the 64-bit view, in either build), so a path under
// Software\WOW6432Node reaches the 32-bit view's key.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "cleaner/removal/location.h"
#include "cleaner/removal/removal_phases.h"
#include "cleaner/scan/registry_read.h"

namespace purgex {

// Opens the key, deletes the named value (empty: the key's default value),
// closes the key. True when the value was deleted.
bool DeleteRegValue(Hive hive, const std::wstring& keyPath, const std::wstring& valueName);

// How a value's data names its program: as a Run value (ValueNamesFile) or
// as a command line (CommandStartsFile: a debugger).
enum class ValueRule { RunValue, Command };

// The removal's deletion of a start-up value: the value's data is read
// again and the value deleted only while it still names `filePath` as the
// scan reads it (by `rule`). With a store, the value is kept there first
// (Unkept, and not deleted, when it cannot be).
ValueOutcome DeleteRegValueNaming(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                                  const std::wstring& filePath, quarantine::Store* store = nullptr,
                                  ValueRule rule = ValueRule::RunValue);

// Keeps the value as it stands in the store before it is deleted (`newType`
// REG_NONE) or written over with `newData`. True when it is kept and
// flushed, or when there is nothing to keep: no such value, or it already
// holds that data.
bool KeepValueBefore(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                     quarantine::Store& store, DWORD newType = REG_NONE,
                     const std::vector<uint8_t>& newData = {});

// Open the key (creating it when missing), write the value, close the key.
// True when the value was written.
bool WriteRegDword(Hive hive, const std::wstring& keyPath, const std::wstring& valueName, uint32_t number);
bool WriteRegString(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                    const std::wstring& text);

}  // namespace purgex
