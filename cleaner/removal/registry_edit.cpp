/*
 * Deletes, keeps and writes single registry values, opening the key anew for each operation. Where
 * a quarantine store takes part, the order is fixed: read the value, record it, flush the store,
 * and only then let the value be changed. DeleteRegValueNaming does all of this itself, while
 * KeepValueBefore does the recording half and leaves the change to its caller. The outcomes tell a
 * value that is gone from one that could not be read, since callers treat the two differently.
 */
#include "cleaner/removal/registry_edit.h"

#include <vector>

#include "cleaner/scan/registry_scan.h"
#include "cleaner/scan/scan_rules.h"
#include "common/handles.h"

namespace purgex {

namespace {

// A hive without a root handle fails here before the registry is touched. The key is opened for
// setting values only, so it cannot be used to read them.
bool CreateKey(Hive hive, const std::wstring& keyPath, suite::RegKey& key) {
    HKEY root = HiveKey(hive);
    return root && RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, RegistryAccess(KEY_SET_VALUE),
                                   nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

// The facts the store keeps of a value; the cleaner reads and writes the
// 64-bit view (RegistryAccess).
quarantine::ValueFacts ValueFactsOf(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                                    DWORD type, const std::vector<uint8_t>& data) {
    // The 64 records the registry view beside the hive and path, and must stay in step with the
    // view RegistryAccess opens.
    return {static_cast<uint8_t>(hive), 64, type, keyPath, valueName, data};
}

}  // namespace

bool DeleteRegValue(Hive hive, const std::wstring& keyPath, const std::wstring& valueName) {
    HKEY root = HiveKey(hive);
    suite::RegKey key;
    if (!root ||
        RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_SET_VALUE), key.put()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValueW(key.get(), valueName.c_str()) == ERROR_SUCCESS;
}

// Reads, checks, records and deletes through one open key, so each step works on the same key even
// if its path is created anew meanwhile. Any doubt about what the value holds ends before the
// delete.
ValueOutcome DeleteRegValueNaming(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                                  const std::wstring& filePath, quarantine::Store* store, ValueRule rule) {
    // Far more than the scan ever takes a path from: anything longer was not
    // what it found.
    constexpr DWORD kMaxData = 64 * 1024;
    HKEY root = HiveKey(hive);
    suite::RegKey key;
    if (!root) return ValueOutcome::Failed;
    const LSTATUS opened =
        RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_QUERY_VALUE | KEY_SET_VALUE), key.put());
    // Only a missing key counts as Absent. Any other error, such as access denied, is Failed,
    // because the value may still be there.
    if (opened == ERROR_FILE_NOT_FOUND) return ValueOutcome::Absent;
    if (opened != ERROR_SUCCESS) return ValueOutcome::Failed;
    const RegValue value = ReadRegValue(key.get(), valueName, kMaxData);
    switch (value.status) {
        case RegValue::Status::Read:
            break;
        case RegValue::Status::Missing:
            return ValueOutcome::Absent;
        case RegValue::Status::Failed:
            return ValueOutcome::Failed;
        case RegValue::Status::TooLarge:
        case RegValue::Status::Changed:
            // Data over the limit, or data that changed during the read, cannot be shown to name
            // the file, so it is treated like a value that names another one.
            return ValueOutcome::Repointed;
    }
    const std::vector<uint8_t>& data = value.data;
    const bool names =
        rule == ValueRule::Command
            ? IsTextType(value.type) && CommandStartsFile(RegistryDataText(value.type, data), filePath)
            : ValueNamesFile(value.type, data.data(), data.size(), filePath);
    if (!names) return ValueOutcome::Repointed;
    uint32_t kept = 0;
    // RecordValue returns the record's id, with 0 for failure, and `kept` holds it for the Forget
    // below. The flush has to succeed before the delete, or a crash in between could lose the
    // value from both places. Without a store the whole test is skipped.
    if (store && (!(kept = store->RecordValue(ValueFactsOf(hive, keyPath, valueName, value.type, data))) ||
                  !store->Flush()))
        return ValueOutcome::Unkept;
    if (RegDeleteValueW(key.get(), valueName.c_str()) == ERROR_SUCCESS) return ValueOutcome::Deleted;
    // The value is still in the registry, so its record is given up again.
    if (store) store->Forget(kept);
    return ValueOutcome::Failed;
}

bool KeepValueBefore(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                     quarantine::Store& store, DWORD newType, const std::vector<uint8_t>& newData) {
    HKEY root = HiveKey(hive);
    suite::RegKey key;
    // With no root handle there is no value that could be lost, so the caller may go on.
    if (!root) return true;
    const LSTATUS opened =
        RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_QUERY_VALUE), key.put());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const RegValue value = ReadRegValue(key.get(), valueName, static_cast<DWORD>(quarantine::kMaxValueData));
    if (value.status == RegValue::Status::Missing) return true;
    // A value that is too large, changing or unreadable cannot be kept whole. False tells the
    // caller to leave it alone.
    if (value.status != RegValue::Status::Read) return false;
    // Type and raw bytes must both match. The text "a" stored with its terminating zero is 4 bytes
    // and without it 2, so those two count as different and the old one is kept.
    if (value.type == newType && value.data == newData) return true;
    return store.RecordValue(ValueFactsOf(hive, keyPath, valueName, value.type, value.data)) && store.Flush();
}

bool WriteRegDword(Hive hive, const std::wstring& keyPath, const std::wstring& valueName, uint32_t number) {
    suite::RegKey key;
    if (!CreateKey(hive, keyPath, key)) return false;
    const DWORD data = number;
    return RegSetValueExW(key.get(), valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof(data)) == ERROR_SUCCESS;
}

bool WriteRegString(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                    const std::wstring& text) {
    suite::RegKey key;
    if (!CreateKey(hive, keyPath, key)) return false;
    // REG_SZ sizes are in bytes and include the zero: "abc" gives (3 + 1) * 2 = 8, and an empty
    // text gives 2.
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));  // with the terminating zero
    return RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace purgex
