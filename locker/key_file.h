// The key file: its fingerprint stands in for the password.
#pragma once

#include <string>

namespace sealdex {

struct KeyFileFingerprint {
    std::string digest;    // 32 upper-case hexadecimal digits; empty when refused
    std::wstring refusal;  // why the file cannot serve as a key
};

// An unreadable or empty key file is refused: its fingerprint would be the
// one of empty input, the same for everyone.
KeyFileFingerprint FingerprintKeyFile(const std::wstring& path);

}  // namespace sealdex
