// The one way the cleaner reads a registry value whole (its size asked,
// then its data), and the one mapping of its hives to the platform's
// predefined keys.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

// The predefined key of a hive; nullptr for Hive::None and any other number.
HKEY HiveKey(Hive hive);

struct RegValue {
    enum class Status {
        Read,      // type and data are the value's
        Missing,   // no such value
        Failed,    // its size could not be asked
        TooLarge,  // larger than the caller takes: not read
        Changed,   // it changed between the two calls
    };
    Status status = Status::Failed;
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

// The value of an open key, at most `maxBytes` of data.
RegValue ReadRegValue(HKEY key, const std::wstring& valueName, DWORD maxBytes = MAXDWORD);

}  // namespace purgex
