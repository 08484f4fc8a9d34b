/*
 * Maps hives to predefined keys and reads a value in two calls, size first, so that the caller's
 * limit applies before memory is taken.
 */
#include "cleaner/scan/registry_read.h"

namespace purgex {

HKEY HiveKey(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case Hive::CurrentUser:
            return HKEY_CURRENT_USER;
        case Hive::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case Hive::None:
            break;
    }
    return nullptr;
}

RegValue ReadRegValue(HKEY key, const std::wstring& valueName, DWORD maxBytes) {
    RegValue value;
    DWORD size = 0;
    const LSTATUS asked = RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, nullptr, &size);
    if (asked == ERROR_FILE_NOT_FOUND) {
        value.status = RegValue::Status::Missing;
        return value;
    }
    if (asked != ERROR_SUCCESS) return value;
    if (size > maxBytes) {
        value.status = RegValue::Status::TooLarge;
        return value;
    }
    value.data.resize(size);
    DWORD got = size;
    // Any failure here counts as Changed, such as data that has outgrown the size just asked; the
    // partly filled buffer is emptied.
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, value.data.data(), &got) !=
        ERROR_SUCCESS) {
        value.status = RegValue::Status::Changed;
        value.data.clear();
        return value;
    }
    // The value may have shrunk between the calls, so the length this call reported decides.
    value.data.resize(got);
    value.status = RegValue::Status::Read;
    return value;
}

}  // namespace purgex
