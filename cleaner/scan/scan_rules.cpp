/*
 * Turns registry data and command lines into program paths that can be compared with a file.
 * Registry bytes become text in RegistryDataText and a path in ValueToPath; command lines go
 * through CommandProgram, which uses ValueToPath for quoted text and asks its caller which pieces
 * are files. ValueNamesFile and CommandNamesFile repeat those same readings for one known path, so
 * a change to a reading changes both what is found and what is later confirmed. Nothing here keeps
 * state between calls.
 */
#include "cleaner/scan/scan_rules.h"

namespace purgex {

// The scan builds a finding's Location from these texts as spelled here, and StartupHiveNamed
// knows a root only in this exact upper-case form.
const wchar_t* const kStartupKeys[5] = {
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
};

const wchar_t* const kStartupKeys32BitView[3] = {
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
};

const wchar_t* const kPolicyRunKeys[3] = {
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run",
};

std::wstring ExtensionOf(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return path;
    return path.substr(dot + 1);
}

std::wstring ValueToPath(const std::wstring& text) {
    // Only a quote at the very first character counts; a space before it leaves the text whole.
    // `"C:\a b\x.exe" -s` has its closing quote at index 13, so the 12 characters between give
    // C:\a b\x.exe.
    if (text.empty() || text[0] != L'"') return text;
    const size_t closing = text.find(L'"', 1);
    // No closing quote: the rest still names the program the system would try.
    if (closing == std::wstring::npos) return text.substr(1);
    return text.substr(1, closing - 1);
}

namespace {

// A dot in the last name counts, even a dot that ends it: the system then
// never adds ".exe".
bool HasExtension(const std::wstring& path) {
    // Dots in folder names must not count: in C:\a.b\run the search starts after the last
    // separator, finds none, and StartedName gives C:\a.b\run.exe.
    const size_t slash = path.find_last_of(L"\\/");
    return path.find(L'.', slash == std::wstring::npos ? 0 : slash + 1) != std::wstring::npos;
}

// The name CreateProcess looks for: one without an extension only with
// ".exe" added (a file "C:\Program" never starts).
std::wstring StartedName(const std::wstring& piece) {
    return piece.empty() || HasExtension(piece) ? piece : piece + L".exe";
}

// The file one piece of a command starts; empty when it is no file.
std::wstring PieceProgram(const std::wstring& piece, const std::function<bool(const std::wstring&)>& isFile) {
    std::wstring name = StartedName(piece);
    return !name.empty() && isFile(name) ? name : std::wstring();
}

}  // namespace

std::wstring CommandProgram(const std::wstring& command,
                            const std::function<bool(const std::wstring&)>& isFile) {
    std::wstring text = command;
    const size_t start = text.find_first_not_of(L' ');
    text = start == std::wstring::npos ? std::wstring() : text.substr(start);
    // Done before the quote test, so that a quoted path behind the prefix is still read as quoted.
    if (text.rfind(L"\\??\\", 0) == 0) text.erase(0, 4);
    if (!text.empty() && text[0] == L'"') {
        // isFile is not asked here, so the result may name no file and the caller has to test it.
        return StartedName(ValueToPath(text));
    }
    // `C:\My App\run -s` is tried as C:\My.exe, then as C:\My App\run.exe. The whole text, left
    // for the return below, is handed back untested.
    for (size_t space = text.find(L' '); space != std::wstring::npos; space = text.find(L' ', space + 1)) {
        const std::wstring program = PieceProgram(text.substr(0, space), isFile);
        if (!program.empty()) return program;
    }
    return StartedName(text);
}

bool CommandNamesFile(const std::wstring& command, const std::wstring& filePath) {
    // The predicate accepts only filePath, so the cuts are tried without touching the disk. The
    // final comparison is still needed, because CommandProgram falls back to a quoted path or the
    // whole text that the predicate never accepted. An empty filePath is refused first, or an
    // empty command would equal it.
    return !filePath.empty() && CommandProgram(command, [&filePath](const std::wstring& cut) {
                                    return cut == filePath;
                                }) == filePath;
}

wchar_t UpperAscii(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::wstring TrimNull(const std::wstring& name) {
    const size_t nul = name.find(L'\0');
    return nul == std::wstring::npos ? name : name.substr(0, nul);
}

std::wstring QualifyPath(const std::wstring& folder) {
    if (!folder.empty() && folder.back() == L'\\') return folder;
    return folder + L'\\';
}

std::wstring DriveRoot(const std::wstring& driveEntry) {
    // Guards the two characters read below; the rest of the entry is ignored.
    if (driveEntry.size() < 2) return {};
    const wchar_t letter = UpperAscii(driveEntry[0]);
    if (letter == L'A') return {};
    return std::wstring{letter, UpperAscii(driveEntry[1]), L'\\'};
}

bool ParseProcessId(const std::wstring& text, uint32_t& pid) {
    // 4294967295 has ten digits, so longer texts are refused, leading zeros included. Ten digits
    // reach at most 9999999999, which cannot overflow the 64-bit sum.
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
    }
    if (value > 0xFFFFFFFFu) return false;
    // Written only on success: after false the caller's pid is unchanged.
    pid = static_cast<uint32_t>(value);
    return true;
}

std::wstring ExtensionPattern(const std::wstring& extensionText) {
    // Both "scr" and "a.scr" give "*.scr", since ExtensionOf returns a text without a dot whole.
    return L"*." + ExtensionOf(extensionText);
}

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

// Upper-case hexadecimal without a leading zero: 0x0A gives "A", 0 gives "0".
std::wstring ShortHex(uint8_t value) {
    std::wstring text;
    if (value >= 0x10) text.push_back(kHexDigits[value >> 4]);
    text.push_back(kHexDigits[value & 0x0F]);
    return text;
}

}  // namespace

bool IsTextType(uint32_t type) {
    return type == regtype::kSz || type == regtype::kExpandSz || type == regtype::kMultiSz;
}

std::wstring RegistryDataText(uint32_t type, const uint8_t* data, size_t size) {
    if (IsTextType(type)) {
        std::wstring text;
        // Comparing i + 1 with size drops an odd last byte and reads nothing when size is 0, where
        // data may be null.
        for (size_t i = 0; i + 1 < size; i += 2) {
            const auto unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
            // For a multi-string this keeps only the first string.
            if (unit == L'\0') break;
            text.push_back(unit);
        }
        return text;
    }
    switch (type) {
        case regtype::kBinary: {
            std::wstring text;
            text.reserve(size * 3);
            for (size_t i = 0; i < size; ++i) {
                text.push_back(kHexDigits[data[i] >> 4]);
                text.push_back(kHexDigits[data[i] & 0x0F]);
                text.push_back(L' ');
            }
            return text;
        }
        case regtype::kDword: {
            std::wstring text;
            // Every byte present is shown, whatever the size: 0A 10 00 00 gives "0", "0", "10",
            // "A", joined as "0010A".
            for (size_t i = size; i > 0; --i) text += ShortHex(data[i - 1]);
            return text;
        }
        default:
            return kUnknownDataText;
    }
}

Hive StartupHiveNamed(std::wstring_view root) {
    if (root == L"HKEY_LOCAL_MACHINE") return Hive::LocalMachine;
    if (root == L"HKEY_CURRENT_USER") return Hive::CurrentUser;
    return Hive::None;
}

bool ValueNamesFile(uint32_t type, const uint8_t* data, size_t size, const std::wstring& filePath) {
    // Without the first test, an empty value would match an empty filePath. Case counts in the
    // comparison.
    return !filePath.empty() && ValueToPath(RegistryDataText(type, data, size)) == filePath;
}

}  // namespace purgex
