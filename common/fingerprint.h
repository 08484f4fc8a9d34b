// The MD5 fingerprint through the platform's cryptographic provider;
// shared by all three programs. The files it digests are read whole
// through the file layer (whole_file.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/whole_file.h"

namespace suite {

// A context of the provider the digests are taken through; empty when it is
// not available.
CryptContext OpenDigestProvider();

// 32 upper-case hexadecimal digits of the MD5 of the bytes, or the empty text
// when the provider or the hash object is not available.
std::string DigestText(const std::vector<uint8_t>& bytes);

// The same through a provider context the caller holds: digesting many files
// then costs no context of its own each (acquiring one takes far longer
// than hashing a small file).
std::string DigestText(const CryptContext& provider, const std::vector<uint8_t>& bytes);

// DigestText of the file's bytes (ReadWholeFile): an unreadable or empty file gives the digest
// of empty input.
std::string FileFingerprint(const std::wstring& path);

// The fingerprint only when the whole file was read and digested; nothing
// otherwise.
std::optional<std::string> CompleteFileFingerprint(const std::wstring& path);

// A key file's digest, which stands in for a password. An unreadable or empty
// file is refused: its digest would be the one of empty input, the same for
// everyone. Each program words the refusal itself.
enum class KeyFileRefusal { None, Unreadable, Empty, NoDigest };
struct KeyFileDigest {
    std::string digest;  // 32 upper-case hexadecimal digits when not refused
    KeyFileRefusal refusal = KeyFileRefusal::None;
};
KeyFileDigest DigestKeyFile(const std::wstring& path);

}  // namespace suite
