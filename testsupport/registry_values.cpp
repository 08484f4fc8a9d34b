/*
 * Plants, reads and deletes single registry values for tests. Each operation opens the key itself,
 * asking only for the access it needs combined with the caller's view flag, so no handle is shared
 * between calls. Text takes the same byte-level write as other types once it is turned into UTF-16
 * bytes. Failures come back as false, or as a value not marked present.
 */
#include "registry_values.h"

#include "common/handles.h"
#include "common/native_path.h"

namespace testsupport {

std::vector<uint8_t> RegistryText(const std::wstring& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
    // The + 1 takes in the final NUL that c_str() guarantees: L"ab" gives 3 * 2 = 6 bytes, an
    // empty text 2.
    return std::vector<uint8_t>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

bool SetRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                      const std::vector<uint8_t>& data, REGSAM view) {
    suite::RegKey opened;
    // RegCreateKeyExW opens a key that already exists, and the value is written only when that
    // succeeded.
    return RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, opened.put(),
                           nullptr) == ERROR_SUCCESS &&
           RegSetValueExW(opened.get(), name.c_str(), 0, type, data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool SetRegistryText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                     DWORD type, REGSAM view) {
    return SetRegistryValue(root, key, name, type, RegistryText(text), view);
}

RegistryValue ReadRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view) {
    RegistryValue value;
    suite::RegKey opened;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, opened.put()) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // With no buffer the call gives just the type and the size in bytes; a missing value ends
    // here, not present.
    if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.data.resize(size);
    value.present = RegQueryValueExW(opened.get(), name.c_str(), nullptr, &value.type, value.data.data(),
                                     &size) == ERROR_SUCCESS;
    // The second call sets `size` to what it copied, so a value that shrank between the calls
    // leaves no zero tail.
    value.data.resize(size);
    return value;
}

bool DeleteRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view) {
    suite::RegKey opened;
    const LONG open = RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE | view, opened.put());
    // Without the key there is no value either, so this counts as gone; other failures to open,
    // such as denied access, do not.
    if (open == ERROR_FILE_NOT_FOUND) return true;
    if (open != ERROR_SUCCESS) return false;
    const LONG deleted = RegDeleteValueW(opened.get(), name.c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool OnWindows64() {
    return sizeof(void*) == 8 || suite::RunsUnderWow64();
}

}  // namespace testsupport
