#include "cleaner/scan/scan_rules.h"

namespace purgex {

std::wstring ExtensionOf(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return path;
    return path.substr(dot + 1);
}

std::wstring ValueToPath(const std::wstring& text) {
    if (text.empty() || text[0] != L'"') return text;
    const size_t closing = text.find(L'"', 1);
    // No closing quote: the rest still names the program the system would try.
    if (closing == std::wstring::npos) return text.substr(1);
    return text.substr(1, closing - 1);
}

wchar_t UpperAscii(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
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
    if (driveEntry.size() < 2) return {};
    const wchar_t letter = UpperAscii(driveEntry[0]);
    if (letter == L'A') return {};
    return std::wstring{letter, UpperAscii(driveEntry[1]), L'\\'};
}

std::wstring ExtensionPattern(const std::wstring& extensionText) {
    return L"*." + ExtensionOf(extensionText);
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Upper-case hexadecimal without a leading zero: 0x0A gives "A", 0 gives "0".
std::string ShortHex(uint8_t value) {
    std::string text;
    if (value >= 0x10) text.push_back(kHexDigits[value >> 4]);
    text.push_back(kHexDigits[value & 0x0F]);
    return text;
}

}  // namespace

std::string RegistryDataText(uint32_t type, const uint8_t* data, size_t size) {
    switch (type) {
        case regtype::kSz:
        case regtype::kExpandSz:
        case regtype::kMultiSz: {
            std::string text(reinterpret_cast<const char*>(data), size);
            const size_t nul = text.find('\0');
            if (nul != std::string::npos) text.resize(nul);
            return text;
        }
        case regtype::kBinary: {
            std::string text;
            text.reserve(size * 3);
            for (size_t i = 0; i < size; ++i) {
                text.push_back(kHexDigits[data[i] >> 4]);
                text.push_back(kHexDigits[data[i] & 0x0F]);
                text.push_back(' ');
            }
            return text;
        }
        case regtype::kDword: {
            std::string text;
            for (size_t i = size; i > 0; --i) text += ShortHex(data[i - 1]);
            return text;
        }
        default:
            return kUnknownDataText;
    }
}

}  // namespace purgex
