// Registry values planted and read by the tests, in the 64-bit view unless a
// test asks for another: a 32-bit test then plants where the 64-bit one does,
// which is where the 64-bit system (and either Purgex) reads them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct RegistryValue {
    bool present = false;
    DWORD type = 0;
    std::vector<uint8_t> data;
    bool operator==(const RegistryValue& o) const {
        return present == o.present && type == o.type && data == o.data;
    }
};

// A text's bytes as the registry keeps a string: UTF-16 with its final NUL.
std::vector<uint8_t> RegistryText(const std::wstring& text);

// Creates the key when it is missing; false when the value was not written.
bool SetRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                      const std::vector<uint8_t>& data, REGSAM view = KEY_WOW64_64KEY);
bool SetRegistryText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                     DWORD type = REG_SZ, REGSAM view = KEY_WOW64_64KEY);

RegistryValue ReadRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name,
                                REGSAM view = KEY_WOW64_64KEY);

// True when the value is gone, whether or not it was there.
bool DeleteRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name,
                         REGSAM view = KEY_WOW64_64KEY);

// True on 64-bit Windows, whichever build the test is.
bool OnWindows64();

}  // namespace testsupport
