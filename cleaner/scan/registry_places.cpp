// The registry phase's machine beyond values: the subkeys of a key (the
// debuggers' and the services' keys), and the kernel's own name of a key,
// which tells two paths that lead to one key.
#include <string>
#include <vector>

#include "cleaner/scan/system_startup.h"
#include "common/handles.h"

namespace purgex {

namespace {

// Subkey names are at most 255 characters.
constexpr DWORD kKeyNameUnits = 256;

}  // namespace

std::vector<std::wstring> SystemStartup::Subkeys(const std::wstring& keyText) {
    std::vector<std::wstring> names;
    suite::RegKey key;
    if (!OpenKeyText(keyText, KEY_READ, key)) return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kKeyNameUnits] = {};
        DWORD length = kKeyNameUnits;
        const LSTATUS status =
            RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;  // no key name is this long: pass it by
        if (status != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

// "\REGISTRY\MACHINE\...", which a key opened through a link does not
// share with the link.
std::wstring SystemStartup::KernelName(const std::wstring& keyText) {
    suite::RegKey key;
    if (!OpenKeyText(keyText, KEY_READ, key)) return {};
    using QueryKey = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    constexpr int kKeyNameInformation = 3;
    const auto query = reinterpret_cast<QueryKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
    if (!query) return {};
    std::vector<ULONG> buffer(1024);  // a length, then the name: far more than a key path takes
    ULONG got = 0;
    if (query(key.get(), kKeyNameInformation, buffer.data(),
              static_cast<ULONG>(buffer.size() * sizeof(ULONG)), &got) < 0)
        return {};
    const ULONG bytes = buffer[0];
    if (bytes > (buffer.size() - 1) * sizeof(ULONG)) return {};
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + 1), bytes / sizeof(wchar_t));
}

}  // namespace purgex
