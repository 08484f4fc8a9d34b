// Text rules of the scan that need no platform: extensions, paths taken from
// start-up values, process ids, search names and registry data shown as text.
// Kept free of Windows headers so that they are built and tested natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace purgex {

// The part after the last "."; empty when the last character is "."; the
// whole text when there is no "." at all. The whole path is searched, so
// C:\A.B\VIRUS gives "B\VIRUS".
std::wstring ExtensionOf(const std::wstring& path);

// The program path a start-up value names. A text that begins with a double
// quote gives what lies between it and the next double quote; when there is
// no closing quote, the rest of the text after the opening one. Any other text
// is taken whole, arguments included.
std::wstring ValueToPath(const std::wstring& text);

// The program a command line starts (a service's image, a debugger, a
// shortcut's or a task's command), found as the system finds it: a text
// that begins with a double quote gives what lies between the quotes (the
// rest when there is no closing one); any other text is cut before each
// space in turn, shortest first, the whole text last. A piece whose last
// name has no dot is tried only with ".exe" added, as CreateProcess does,
// any other as it is; the first that `isFile` accepts is taken, the quoted
// path or the whole text (with ".exe" when it has no dot) when none is. The kernel's "\??\" before a path is
// dropped. Environment variables are the caller's to expand first.
std::wstring CommandProgram(const std::wstring& command,
                            const std::function<bool(const std::wstring&)>& isFile);

// Whether a command line still starts `filePath` as CommandProgram reads
// it, the file itself no longer needed: the removal deletes the file before
// the place that starts it, so it checks the place by the text alone.
bool CommandNamesFile(const std::wstring& command, const std::wstring& filePath);

// The letter in upper case when it is an ASCII letter; any other character
// as it is.
wchar_t UpperAscii(wchar_t c);

// Equal texts when ASCII letters are compared in upper case; other
// characters must match exactly.
bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b);

// A fixed-length name of the file search cut at its first NUL.
std::wstring TrimNull(const std::wstring& name);

// The folder with a trailing backslash, added only when missing.
std::wstring QualifyPath(const std::wstring& folder);

// The root a drive entry is walked from ("c: [label]" gives "C:\"), or the
// empty text for entries never walked: drive A and entries too short to name
// a drive.
std::wstring DriveRoot(const std::wstring& driveEntry);

// A process id as a row shows it: plain decimal digits within 32 bits; false
// for anything else, so that no unrelated process is touched.
bool ParseProcessId(const std::wstring& text, uint32_t& pid);

// The search name for one text of the extension list: "*." and its extension.
std::wstring ExtensionPattern(const std::wstring& extensionText);

// Registry value types, with the platform's values.
namespace regtype {
constexpr uint32_t kNone = 0;
constexpr uint32_t kSz = 1;
constexpr uint32_t kExpandSz = 2;
constexpr uint32_t kBinary = 3;
constexpr uint32_t kDword = 4;
constexpr uint32_t kDwordBigEndian = 5;
constexpr uint32_t kLink = 6;
constexpr uint32_t kMultiSz = 7;
constexpr uint32_t kQword = 11;
}  // namespace regtype

// Shown for a value whose type has no text form.
constexpr wchar_t kUnknownDataText[] = L" Khong xac dinh duoc !";

// A start-up value's data as text, by its type, the data being what the
// platform's Unicode calls give: strings (UTF-16, little-endian) up to their
// first NUL, a last odd byte ignored; binary as "XX " per byte; a DWORD as its
// bytes from the last to the first, each in upper-case hexadecimal without a
// leading zero (01 00 00 00 gives "0001"); any other type kUnknownDataText.
std::wstring RegistryDataText(uint32_t type, const uint8_t* data, size_t size);
inline std::wstring RegistryDataText(uint32_t type, const std::vector<uint8_t>& data) {
    return RegistryDataText(type, data.data(), data.size());
}

// Whether the type's data is text (and so measured as text).
bool IsTextType(uint32_t type);

// Whether a start-up value's data still names `filePath`: read as the scan
// reads it (RegistryDataText, then ValueToPath), the path compared exactly.
// The removal deletes a value only while this holds, so a value pointed
// elsewhere since the scan is left alone.
bool ValueNamesFile(uint32_t type, const uint8_t* data, size_t size, const std::wstring& filePath);

// Start-up keys in the order they are searched; the part before the first
// backslash names the root.
extern const wchar_t* const kStartupKeys[5];

// The machine keys of the 32-bit view, where a 32-bit program's start-up
// values land, named by their path in the 64-bit view. Searched after
// kStartupKeys by either build, so that a Location says which view its value
// is in.
extern const wchar_t* const kStartupKeys32BitView[3];

// The policy Run keys, read as the Run keys are: the user's, the machine's,
// and the machine's in the 32-bit view (named as kStartupKeys32BitView).
extern const wchar_t* const kPolicyRunKeys[3];

// The key whose subkeys, one per program name, may hold a "Debugger" the
// system starts in place of that program.
constexpr wchar_t kDebuggerOptionsLocation[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr wchar_t kDebuggerValueName[] = L"Debugger";

// The services' key: one subkey per service, its "ImagePath" the command
// the service manager starts.
constexpr wchar_t kServicesLocation[] = L"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services";

// The platform's KEY_WOW64_64KEY: the 64-bit view of the registry, without
// redirection (ignored by 32-bit Windows, which has no other view).
constexpr uint32_t kRegistry64BitView = 0x0100;

// The rights every key of the scan and the removal is opened with: the
// 64-bit view, in the 32-bit build too, so that the scan reads and the
// removal deletes in the one key a Location names.
constexpr uint32_t RegistryAccess(uint32_t rights) {
    return rights | kRegistry64BitView;
}

// The platform's predefined keys the cleaner reads and writes to; the
// quarantine stores a value's hive as this number.
enum class Hive { None, ClassesRoot, CurrentUser, LocalMachine };

// The hive of a start-up key's root, named exactly: HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER only, Hive::None for any other text.
Hive StartupHiveNamed(std::wstring_view root);

}  // namespace purgex
