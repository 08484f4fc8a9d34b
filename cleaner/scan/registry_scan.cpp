/*
 * Carries the start-up scan's questions to the live registry, file system and task scheduler. A
 * key travels as one text, hive name first; it is split at its first backslash and opened in the
 * view RegistryAccess names, and what cannot be opened or read comes back as empty text or no
 * values. Commands pass through one expansion before they are searched for a program or compared
 * with a file, so both readings start from the same text. The COM apartment and the scheduler are
 * made on first need and kept by the SystemStartup object, which lasts for one scan.
 */
#include "cleaner/scan/registry_scan.h"

#include <string>
#include <vector>

#include "cleaner/scan/registry_read.h"
#include "cleaner/scan/startup_scan.h"
#include "cleaner/scan/system_startup.h"
#include "common/file_find.h"
#include "common/handles.h"
#include "common/shortcut.h"
#include "common/task_scheduler.h"
#include "common/text.h"

namespace purgex {

static_assert(kRegistry64BitView == KEY_WOW64_64KEY, "the portable rule names the platform's 64-bit view");

namespace {

// What the value enumeration is given. Each UTF-16 unit, or pair of them,
// takes at least one byte in the code page, so anything longer is over the
// scan's limits (255 of each) anyway.
constexpr DWORD kNameUnits = 2 * 255 + 2;
// In bytes: 255 surrogate pairs of 4 bytes make 1020, and 4 more leave room for a terminator.
constexpr DWORD kDataBytes = 4 * 255 + 4;

std::wstring ReadText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName,
                      bool expandable) {
    suite::RegKey key;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, RegistryAccess(KEY_READ), key.put()) != ERROR_SUCCESS)
        return {};
    const RegValue value = ReadRegValue(key.get(), valueName);
    if (value.status != RegValue::Status::Read ||
        !(value.type == REG_SZ || (expandable && value.type == REG_EXPAND_SZ)))
        return {};
    // An expandable text is decoded as a plain one too: its variables stay as stored, and
    // expanding them is left to ExpandedCommand.
    return RegistryDataText(regtype::kSz, value.data);
}

// A key text's root and path.
bool SplitKeyText(const std::wstring& keyText, HKEY& root, std::wstring& path) {
    // Only the first backslash divides, so the path keeps its own. A text without one is refused,
    // even if it names a hive.
    const size_t slash = keyText.find(L'\\');
    if (slash == std::wstring::npos) return false;
    root = HiveKey(StartupHiveNamed(std::wstring_view(keyText).substr(0, slash)));
    path = keyText.substr(slash + 1);
    return root != nullptr;
}

}  // namespace

bool OpenKeyText(const std::wstring& keyText, REGSAM rights, suite::RegKey& key) {
    HKEY root = nullptr;
    std::wstring path;
    return SplitKeyText(keyText, root, path) &&
           RegOpenKeyExW(root, path.c_str(), 0, RegistryAccess(rights), key.put()) == ERROR_SUCCESS;
}

std::wstring ExpandedCommand(const std::wstring& command) {
    std::wstring text = command;
    // The 11 characters dropped are "\SystemRoot" without the backslash after it, so
    // "\SystemRoot\System32\x.sys" becomes "%SystemRoot%\System32\x.sys" and is expanded below.
    if (text.rfind(L"\\SystemRoot\\", 0) == 0 || text.rfind(L"\\systemroot\\", 0) == 0)
        text = L"%SystemRoot%" + text.substr(11);
    wchar_t expanded[4 * MAX_PATH] = {};
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), expanded, 4 * MAX_PATH);
    // The count includes the terminating NUL and exceeds the buffer when the result does not fit;
    // the text then goes on unexpanded rather than cut.
    if (n > 0 && n <= 4 * MAX_PATH) text = expanded;
    // Without a drive or a leading backslash a service's image lies in the
    // system's folder.
    const bool rooted =
        (text.size() >= 2 && text[1] == L':') || (!text.empty() && (text[0] == L'\\' || text[0] == L'"'));
    // "System32\drivers\x.sys" becomes "C:\Windows\System32\drivers\x.sys" where Windows is in
    // C:\Windows. An opening quote counts as rooted, since a folder put before it would spoil the
    // quoted path.
    if (!rooted && !text.empty()) {
        wchar_t windows[MAX_PATH] = {};
        const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
        if (length > 0 && length < MAX_PATH) text = std::wstring(windows) + L"\\" + text;
    }
    return text;
}

std::wstring ProgramOfCommand(const std::wstring& command) {
    return CommandProgram(ExpandedCommand(command),
                          [](const std::wstring& path) { return suite::FileExists(path); });
}

bool CommandStartsFile(const std::wstring& command, const std::wstring& filePath) {
    return CommandNamesFile(ExpandedCommand(command), filePath);
}

std::wstring ReadRegString(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
    return ReadText(root, keyPath, valueName, false);
}

std::wstring ReadRegText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName) {
    return ReadText(root, keyPath, valueName, true);
}

SystemStartup::SystemStartup(const SampleMatcher& matcher) : matcher_(matcher) {}

SystemStartup::~SystemStartup() = default;

// Hands over values by index until the callback returns false or the enumeration fails, as it does
// past the last value. The callback should not delete values of this key: later ones would move
// down an index and be passed by.
void SystemStartup::ForEachValue(const std::wstring& keyText,
                                 const std::function<bool(const RegistryValue&)>& each) {
    suite::RegKey key;
    if (!OpenKeyText(keyText, KEY_ALL_ACCESS, key)) return;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kNameUnits] = {};
        BYTE data[kDataBytes] = {};
        DWORD nameLength = kNameUnits;
        DWORD dataLength = kDataBytes;
        DWORD type = 0;
        if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            return;
        RegistryValue value;
        // On success the length leaves out the NUL; the bound keeps the copy inside the buffer.
        value.name.assign(name, nameLength < kNameUnits ? nameLength : kNameUnits - 1);
        value.type = type;
        value.data.assign(data, data + (dataLength < kDataBytes ? dataLength : kDataBytes));
        if (!each(value)) return;
    }
}

std::wstring SystemStartup::ReadString(const std::wstring& keyText, const std::wstring& valueName) {
    HKEY root = nullptr;
    std::wstring path;
    return SplitKeyText(keyText, root, path) ? ReadRegString(root, path, valueName) : std::wstring();
}

std::wstring SystemStartup::ReadText(const std::wstring& keyText, const std::wstring& valueName) {
    HKEY root = nullptr;
    std::wstring path;
    return SplitKeyText(keyText, root, path) ? ReadRegText(root, path, valueName) : std::wstring();
}

size_t SystemStartup::CodePageLength(const std::wstring& text) {
    return suite::ToAnsi(text).size();
}

std::wstring SystemStartup::ExpandedCommand(const std::wstring& command) {
    return purgex::ExpandedCommand(command);
}

bool SystemStartup::FileExists(const std::wstring& path) {
    return suite::FileExists(path);
}

// The apartment is made once, and later calls repeat its answer.
bool SystemStartup::ComReady() {
    if (!com_) com_ = std::make_unique<suite::ComApartment>();
    return com_->ready();
}

const suite::TaskScheduler& SystemStartup::Scheduler() {
    // Called for its effect: the apartment has to exist before the scheduler is made. Its answer
    // is not looked at here, so a caller that needs it asks ComReady itself.
    ComReady();
    if (!scheduler_) scheduler_ = std::make_unique<suite::TaskScheduler>();
    return *scheduler_;
}

void ScanRegistry(const SampleMatcher& matcher, ScanSink& sink) {
    SystemStartup machine(matcher);
    ScanStartupPlaces(machine, sink);
}

}  // namespace purgex
