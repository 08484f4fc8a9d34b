// Start-up places in the registry beyond the Run keys: the policy Run keys,
// the debuggers the system starts in place of a program, and services.
#include <algorithm>
#include <string>
#include <vector>

#include "cleaner/scan/registry_scan.h"
#include "common/handles.h"

namespace purgex {

namespace {

// Subkey names are at most 255 characters.
constexpr DWORD kKeyNameUnits = 256;

// The key path of a machine Location ("HKEY_LOCAL_MACHINE\..." without
// its root).
std::wstring MachinePath(const std::wstring& location) {
    return location.substr(location.find(L'\\') + 1);
}

std::vector<std::wstring> SubkeysOf(HKEY root, const std::wstring& keyPath) {
    std::vector<std::wstring> names;
    suite::RegKey key;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_READ), key.put()) != ERROR_SUCCESS)
        return names;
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

// One row for each subkey of the machine key `location` whose value
// `valueName` is a command starting a sample: {subkey, program, Location
// and subkey, then `locationTail`}.
void ListCommands(const std::wstring& location, const std::wstring& valueName,
                  const std::wstring& locationTail, suite::ListView LVREG, const SampleMatcher& matcher) {
    const std::wstring keyPath = MachinePath(location);
    for (const std::wstring& name : SubkeysOf(HKEY_LOCAL_MACHINE, keyPath)) {
        const std::wstring command = ReadRegText(HKEY_LOCAL_MACHINE, keyPath + L"\\" + name, valueName);
        if (command.empty()) continue;
        const std::wstring program = ProgramOfCommand(command);
        if (!matcher.CheckFile(program)) continue;
        LVREG.AddRow({name, program, location + L"\\" + name + locationTail});
    }
}

// The key's own name as the kernel holds it ("\REGISTRY\MACHINE\..."),
// which a key opened through a link does not share with the link; empty
// when the key cannot be opened or named.
std::wstring KernelNameOf(const std::wstring& location) {
    const size_t slash = location.find(L'\\');
    const HKEY root = slash == std::wstring::npos ? nullptr : RootNamed(location.substr(0, slash));
    suite::RegKey key;
    if (!root || RegOpenKeyExW(root, location.substr(slash + 1).c_str(), 0, RegistryAccess(KEY_READ),
                               key.put()) != ERROR_SUCCESS)
        return {};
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

}  // namespace

void ListPolicyRunValues(suite::ListView LVREG, const SampleMatcher& matcher) {
    // The machine's policies are one key for both views since Windows 7 (the
    // 32-bit view's path a link to it): such a key is read once.
    std::vector<std::wstring> read;
    for (const wchar_t* keyText : kPolicyRunKeys) {
        const std::wstring name = KernelNameOf(keyText);
        if (!name.empty() && std::find(read.begin(), read.end(), name) != read.end()) continue;
        read.push_back(name);
        ListStartupValues(keyText, LVREG, matcher);
    }
}

void ListDebuggerValues(suite::ListView LVREG, const SampleMatcher& matcher) {
    ListCommands(kDebuggerOptionsLocation, kDebuggerValueName, std::wstring(L"\\") + kDebuggerValueName,
                 LVREG, matcher);
}

void ListServices(suite::ListView LVREG, const SampleMatcher& matcher) {
    ListCommands(kServicesLocation, L"ImagePath", {}, LVREG, matcher);
}

}  // namespace purgex
