#include "locker/key_file.h"

#include "common/fingerprint.h"

namespace sealdex {

KeyFileFingerprint FingerprintKeyFile(const std::wstring& path) {
    const suite::FileContent content = suite::ReadFileContent(path);
    if (!content.complete) return {{}, L"The key file can't be read. Please choose another key file."};
    if (content.bytes.empty())
        return {{}, L"The key file is empty. Please choose a key file that has content."};
    std::string digest = suite::DigestText(content.bytes);
    if (digest.empty()) return {{}, L"The key file's fingerprint can't be computed on this system."};
    return {std::move(digest), {}};
}

}  // namespace sealdex
