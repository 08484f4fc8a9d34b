#include "cleaner/scan/registry_scan.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cleaner/scan/scan_rules.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/text.h"

namespace purgex {

static_assert(kRegistry64BitView == KEY_WOW64_64KEY, "the portable rule names the platform's 64-bit view");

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

// The value enumeration's limits: a name of 255 characters or more, or data
// of more than 255 bytes, ends the key. Names and text are measured as the
// system's code page holds them, so that for text of that code page the
// enumeration ends at the same value as it always has; other data by its
// bytes.
constexpr size_t kNameLimit = 255;  // the terminating NUL included
constexpr size_t kDataLimit = 255;
// What the Unicode calls are given. Each UTF-16 unit, or pair of them, takes
// at least one byte in the code page, so anything longer is over the limits.
constexpr DWORD kNameUnits = 2 * kNameLimit + 2;
constexpr DWORD kDataBytes = 4 * kDataLimit + 4;

size_t CodePageSize(std::wstring_view text) {
    return suite::ToAnsi(text).size();
}

bool WithinLimits(std::wstring_view name, DWORD type, const BYTE* data, DWORD size) {
    if (CodePageSize(name) + 1 > kNameLimit) return false;
    if (!IsTextType(type)) return size <= kDataLimit;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
    return CodePageSize(text) + size % sizeof(wchar_t) <= kDataLimit;
}

}  // namespace

HKEY RootNamed(const std::wstring& name) {
    if (name == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (name == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    return nullptr;
}

namespace {

// A command line as the system reads it before looking for its program:
// environment variables expanded, "\SystemRoot\" and a path without a
// drive taken from the system's folder, as the service manager does.
std::wstring ExpandedCommand(const std::wstring& command) {
    std::wstring text = command;
    if (text.rfind(L"\\SystemRoot\\", 0) == 0 || text.rfind(L"\\systemroot\\", 0) == 0)
        text = L"%SystemRoot%" + text.substr(11);
    wchar_t expanded[4 * MAX_PATH] = {};
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), expanded, 4 * MAX_PATH);
    if (n > 0 && n <= 4 * MAX_PATH) text = expanded;
    // Without a drive or a leading backslash a service's image lies in the
    // system's folder.
    const bool rooted =
        (text.size() >= 2 && text[1] == L':') || (!text.empty() && (text[0] == L'\\' || text[0] == L'"'));
    if (!rooted && !text.empty()) {
        wchar_t windows[MAX_PATH] = {};
        const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
        if (length > 0 && length < MAX_PATH) text = std::wstring(windows) + L"\\" + text;
    }
    return text;
}

}  // namespace

std::wstring ProgramOfCommand(const std::wstring& command) {
    return CommandProgram(ExpandedCommand(command),
                          [](const std::wstring& path) { return suite::FileExists(path); });
}

bool CommandStartsFile(const std::wstring& command, const std::wstring& filePath) {
    return CommandNamesFile(ExpandedCommand(command), filePath);
}

namespace {

std::wstring ReadText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                      bool expandable) {
    const auto accepted = [expandable](DWORD type) {
        return type == REG_SZ || (expandable && type == REG_EXPAND_SZ);
    };
    suite::RegKey key;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_READ), key.put()) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        !accepted(type))
        return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &got) != ERROR_SUCCESS ||
        !accepted(type))
        return {};
    text.resize(got / sizeof(wchar_t));
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

}  // namespace

std::wstring ReadRegString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
    return ReadText(root, keyPath, valueName, false);
}

std::wstring ReadRegText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
    return ReadText(root, keyPath, valueName, true);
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
    if (RegOpenKeyExW(root, keyText.substr(slash + 1).c_str(), 0, RegistryAccess(KEY_ALL_ACCESS),
                      key.put()) != ERROR_SUCCESS)
        return;

    for (DWORD index = 0;; ++index) {
        wchar_t name[kNameUnits] = {};
        BYTE data[kDataBytes] = {};
        DWORD nameLength = kNameUnits;
        DWORD dataLength = kDataBytes;
        DWORD type = 0;
        if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            return;
        const std::wstring valueName(name, nameLength < kNameUnits ? nameLength : kNameUnits - 1);
        const DWORD dataSize = dataLength < kDataBytes ? dataLength : kDataBytes;
        if (!WithinLimits(valueName, type, data, dataSize)) return;
        if (!valueName.empty() && valueName[0] == L' ') continue;
        const std::wstring path = ValueToPath(RegistryDataText(type, data, dataSize));
        if (!matcher.CheckFile(path)) continue;
        LVREG.AddRow({valueName, path, keyText + L"\\" + valueName});
    }
}

void ScanRegistry(suite::ListView LVREG, const SampleMatcher& matcher) {
    LVREG.Clear();
    CheckWinlogon(LVREG, matcher);
    for (const wchar_t* keyText : kStartupKeys) ListStartupValues(keyText, LVREG, matcher);
    for (const wchar_t* keyText : kStartupKeys32BitView) ListStartupValues(keyText, LVREG, matcher);
    ListPolicyRunValues(LVREG, matcher);
    ListDebuggerValues(LVREG, matcher);
    ListServices(LVREG, matcher);
    ListStartupFolders(LVREG, matcher);
    ListScheduledTasks(LVREG, matcher);
    LVREG.CheckAll();
}

}  // namespace purgex
