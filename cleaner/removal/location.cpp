#include "cleaner/removal/location.h"

namespace purgex {

namespace {

std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

}  // namespace

std::wstring RootKeyOf(const std::wstring& location) {
    return location.substr(0, location.find(L'\\'));
}

std::wstring SubKeyOf(const std::wstring& location) {
    const size_t first = location.find(L'\\');
    const size_t last = location.rfind(L'\\');
    if (first == std::wstring::npos || first == last) return {};
    return location.substr(first + 1, last - first - 1);
}

std::wstring ValueNameOf(const std::wstring& location) {
    const size_t last = location.rfind(L'\\');
    if (last == std::wstring::npos) return {};
    return location.substr(last + 1);
}

Hive RemovableHiveOf(const std::wstring& location) {
    if (location.find(L'\\') == std::wstring::npos) return Hive::None;
    const std::wstring root = UpperAscii(RootKeyOf(location));
    if (root == L"HKEY_CURRENT_USER") return Hive::CurrentUser;
    if (root == L"HKEY_LOCAL_MACHINE") return Hive::LocalMachine;
    return Hive::None;
}

}  // namespace purgex
