#include "cleaner/removal/registry_edit.h"

#include <vector>

#include "cleaner/scan/registry_scan.h"
#include "cleaner/scan/scan_rules.h"
#include "common/handles.h"

namespace purgex {

namespace {

bool CreateKey(Hive hive, const std::wstring& keyPath, suite::RegKey& key) {
    HKEY root = HiveKey(hive);
    return root && RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, 0, RegistryAccess(KEY_SET_VALUE),
                                   nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

// The facts the store keeps of a value; the cleaner reads and writes the
// 64-bit view (RegistryAccess).
quarantine::ValueFacts ValueFactsOf(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                                    DWORD type, const std::vector<uint8_t>& data) {
    return {static_cast<uint8_t>(hive), 64, type, keyPath, valueName, data};
}

}  // namespace

HKEY HiveKey(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case Hive::CurrentUser:
            return HKEY_CURRENT_USER;
        case Hive::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case Hive::None:
            break;
    }
    return nullptr;
}

bool DeleteRegValue(Hive hive, const std::wstring& keyPath, const std::wstring& valueName) {
    HKEY root = HiveKey(hive);
    suite::RegKey key;
    if (!root ||
        RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_SET_VALUE), key.put()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValueW(key.get(), valueName.c_str()) == ERROR_SUCCESS;
}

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
    if (opened == ERROR_FILE_NOT_FOUND) return ValueOutcome::Absent;
    if (opened != ERROR_SUCCESS) return ValueOutcome::Failed;
    DWORD type = 0;
    DWORD size = 0;
    const LSTATUS asked = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    if (asked == ERROR_FILE_NOT_FOUND) return ValueOutcome::Absent;
    if (asked != ERROR_SUCCESS) return ValueOutcome::Failed;
    if (size > kMaxData) return ValueOutcome::Repointed;
    std::vector<uint8_t> data(size);
    DWORD got = size;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
        return ValueOutcome::Repointed;  // changed between the two calls
    const bool names =
        rule == ValueRule::Command
            ? IsTextType(type) && CommandStartsFile(RegistryDataText(type, data.data(), got), filePath)
            : ValueNamesFile(type, data.data(), got, filePath);
    if (!names) return ValueOutcome::Repointed;
    data.resize(got);
    uint32_t kept = 0;
    if (store &&
        (!(kept = store->RecordValue(ValueFactsOf(hive, keyPath, valueName, type, data))) || !store->Flush()))
        return ValueOutcome::Unkept;
    if (RegDeleteValueW(key.get(), valueName.c_str()) == ERROR_SUCCESS) return ValueOutcome::Deleted;
    if (store) store->Forget(kept);
    return ValueOutcome::Failed;
}

bool KeepValueBefore(Hive hive, const std::wstring& keyPath, const std::wstring& valueName,
                     quarantine::Store& store, DWORD newType, const std::vector<uint8_t>& newData) {
    HKEY root = HiveKey(hive);
    suite::RegKey key;
    if (!root) return true;
    const LSTATUS opened =
        RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_QUERY_VALUE), key.put());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    const LSTATUS asked = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    if (asked == ERROR_FILE_NOT_FOUND) return true;
    if (asked != ERROR_SUCCESS || size > quarantine::kMaxValueData) return false;
    std::vector<uint8_t> data(size);
    DWORD got = size;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
        return false;
    data.resize(got);
    if (type == newType && data == newData) return true;
    return store.RecordValue(ValueFactsOf(hive, keyPath, valueName, type, data)) && store.Flush();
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
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));  // with the terminating zero
    return RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace purgex
