/*
 * Takes the Location text of a finding apart and tells what kind of place it names. SplitLocation
 * gives the key path and value name, falling back on SubKeyOf and ValueNameOf when the row's own
 * value name does not settle the split. StartupPlaceOf and RemovableHiveOf classify by the shape
 * and root of the text, and IsDebuggerValue checks parts that are already split. All of it is text
 * work: the registry is not opened.
 */
#include "cleaner/removal/location.h"

#include <string_view>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

std::wstring RootKeyOf(const std::wstring& location) {
    return location.substr(0, location.find(L'\\'));
}

std::wstring SubKeyOf(const std::wstring& location) {
    const size_t first = location.find(L'\\');
    const size_t last = location.rfind(L'\\');
    // With a single backslash the length below would wrap round to the largest number and return
    // the value name as the key path.
    if (first == std::wstring::npos || first == last) return {};
    return location.substr(first + 1, last - first - 1);
}

std::wstring ValueNameOf(const std::wstring& location) {
    const size_t last = location.rfind(L'\\');
    if (last == std::wstring::npos) return {};
    return location.substr(last + 1);
}

KeyAndValue SplitLocation(const std::wstring& location, const std::wstring& rowValueName) {
    const size_t first = location.find(L'\\');
    // Only a value name with a backslash needs this. For "HKEY_CURRENT_USER\A\b\c" and the row
    // value "b\c", first is 17 and cut is 19, giving key "A" and value "b\c", where the last
    // backslash would give "A\b" and "c". The size test ensures a key path of at least one
    // character.
    if (first != std::wstring::npos && rowValueName.find(L'\\') != std::wstring::npos &&
        location.size() > first + 1 + rowValueName.size() + 1) {
        const size_t cut = location.size() - rowValueName.size() - 1;
        if (location[cut] == L'\\' && location.compare(cut + 1, std::wstring::npos, rowValueName) == 0)
            return {location.substr(first + 1, cut - first - 1), rowValueName};
    }
    return {SubKeyOf(location), ValueNameOf(location)};
}

StartupPlace StartupPlaceOf(const std::wstring& location, const std::wstring& rowValueName) {
    const std::wstring services = kServicesLocation;
    if (!rowValueName.empty() && location.size() == services.size() + 1 + rowValueName.size() &&
        SameIgnoringAsciiCase(location.substr(0, services.size()), services) &&
        location[services.size()] == L'\\' &&
        location.compare(services.size() + 1, std::wstring::npos, rowValueName) == 0)
        return StartupPlace::Service;
    if (location.size() >= 2 && location[1] == L':') return StartupPlace::StartupEntry;
    // Must come before the next test, since a network path also begins with a single backslash.
    if (location.rfind(L"\\\\", 0) == 0) return StartupPlace::StartupEntry;
    if (location.rfind(L"\\", 0) == 0) return StartupPlace::Task;
    return StartupPlace::Value;
}

Hive RemovableHiveOf(const std::wstring& location) {
    if (location.find(L'\\') == std::wstring::npos) return Hive::None;
    const std::wstring root = RootKeyOf(location);
    if (SameIgnoringAsciiCase(root, L"HKEY_CURRENT_USER")) return Hive::CurrentUser;
    if (SameIgnoringAsciiCase(root, L"HKEY_LOCAL_MACHINE")) return Hive::LocalMachine;
    return Hive::None;
}

bool IsDebuggerValue(Hive hive, const std::wstring& subKey, const std::wstring& valueName) {
    if (hive != Hive::LocalMachine || !SameIgnoringAsciiCase(valueName, kDebuggerValueName)) return false;
    const std::wstring_view location = kDebuggerOptionsLocation;
    // The constant begins with its root name, but subKey comes without one, so the root is dropped
    // before comparing.
    const std::wstring_view options = location.substr(location.find(L'\\') + 1);
    // Exactly one level below the options key is accepted: the key itself and anything deeper than
    // a program's subkey are refused. The size test also keeps the index within subKey.
    if (subKey.size() <= options.size() + 1 || subKey[options.size()] != L'\\') return false;
    return SameIgnoringAsciiCase(std::wstring_view(subKey).substr(0, options.size()), options) &&
           subKey.find(L'\\', options.size() + 1) == std::wstring::npos;
}

}  // namespace purgex
