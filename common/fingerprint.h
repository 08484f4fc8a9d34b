// Whole-file reading, and the MD5 fingerprint through the platform's
// cryptographic provider; shared by all three programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/handles.h"

namespace suite {

// The file's bytes; empty when it cannot be opened, is empty or cannot be read.
// A short read gives the bytes actually returned.
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);

// Like ReadWholeFile, but says whether the content is the whole file: opened,
// read in full, and as long as its size said. Matching must never rest on
// content that could not be read, so the cleaner uses this form.
// A file larger than `maxBytes` is not read (error ERROR_FILE_TOO_LARGE).
struct FileContent {
    std::vector<uint8_t> bytes;
    bool complete = false;
    unsigned long error = 0;  // the system's error code when not complete
};
constexpr uint64_t kMaxWholeRead = 0x7FFFFFFF;
FileContent ReadFileContent(const std::wstring& path, uint64_t maxBytes = kMaxWholeRead);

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

// DigestText of ReadWholeFile: an unreadable or empty file gives the digest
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
