#include "cleaner/scan/registry_scan.h"

#include <string>
#include <vector>

#include "cleaner/scan/scan_rules.h"
#include "common/handles.h"
#include "common/text.h"

namespace purgex {

const wchar_t* const kStartupKeys[5] = {
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
};

namespace {

constexpr wchar_t kWinlogonKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

struct LogonEntry {
    const wchar_t* name;  // row text and the value read
    const wchar_t* file;  // the system's own file, a fixed text
    const wchar_t* location;
};

constexpr LogonEntry kLogonEntries[] = {
    {L"Shell", L"C:\\WINDOWS\\explorer.exe",
     L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Shell"},
    {L"Userinit", L"C:\\WINDOWS\\system32\\userinit.exe",
     L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Userinit"},
};

// Buffers of the value enumeration: a longer name or data ends the key.
constexpr DWORD kNameChars = 255;
constexpr DWORD kDataBytes = 255;

HKEY RootNamed(const std::wstring& name) {
    if (name == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (name == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    return nullptr;
}

}  // namespace

std::wstring ReadRegString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
    suite::RegKey key;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &got) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    text.resize(got / sizeof(wchar_t));
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

void CheckWinlogon(suite::ListView LVREG, const SampleMatcher& matcher) {
    for (const LogonEntry& entry : kLogonEntries) {
        if (!matcher.CheckFile(entry.file)) continue;
        LVREG.AddRow({entry.name, ValueToPath(ReadRegString(HKEY_LOCAL_MACHINE, kWinlogonKey, entry.name)),
                      entry.location});
    }
}

void ListStartupValues(const std::wstring& keyText, suite::ListView LVREG, const SampleMatcher& matcher) {
    const size_t slash = keyText.find(L'\\');
    if (slash == std::wstring::npos) return;
    const HKEY root = RootNamed(keyText.substr(0, slash));
    if (!root) return;
    suite::RegKey key;
    if (RegOpenKeyExW(root, keyText.substr(slash + 1).c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
        return;

    // The ANSI form gives names and data in the system code page, and the
    // byte counts the buffers are measured in.
    for (DWORD index = 0;; ++index) {
        char name[kNameChars] = {};
        BYTE data[kDataBytes] = {};
        DWORD nameLength = kNameChars;
        DWORD dataLength = kDataBytes;
        DWORD type = 0;
        if (RegEnumValueA(key.get(), index, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            return;
        if (nameLength > 0 && name[0] == ' ') continue;
        const std::wstring valueName =
            suite::FromAnsi(std::string_view(name, nameLength < kNameChars ? nameLength : kNameChars - 1));
        const size_t dataSize = dataLength < kDataBytes ? dataLength : kDataBytes;
        const std::wstring path = ValueToPath(suite::FromAnsi(RegistryDataText(type, data, dataSize)));
        if (!matcher.CheckFile(path)) continue;
        LVREG.AddRow({valueName, path, keyText + L"\\" + valueName});
    }
}

void ScanRegistry(suite::ListView LVREG, const SampleMatcher& matcher) {
    LVREG.Clear();
    CheckWinlogon(LVREG, matcher);
    for (const wchar_t* keyText : kStartupKeys) ListStartupValues(keyText, LVREG, matcher);
    LVREG.CheckAll();
}

}  // namespace purgex
