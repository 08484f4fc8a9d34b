/*
 * Turns a key file's digest, or the reason there is none, into a fingerprint or a message for the
 * user, never both.
 */
#include "locker/key_file.h"

#include "common/fingerprint.h"

namespace sealdex {

KeyFileFingerprint FingerprintKeyFile(const std::wstring& path) {
    suite::KeyFileDigest key = suite::DigestKeyFile(path);
    switch (key.refusal) {
        case suite::KeyFileRefusal::None:
            return {std::move(key.digest), {}};
        case suite::KeyFileRefusal::Unreadable:
            return {{}, L"The key file can't be read. Please choose another key file."};
        case suite::KeyFileRefusal::Empty:
            return {{}, L"The key file is empty. Please choose a key file that has content."};
        case suite::KeyFileRefusal::NoDigest:
            break;
    }
    // Reached through the break of NoDigest; the other listed cases return from within the switch.
    return {{}, L"The key file's fingerprint can't be computed on this system."};
}

}  // namespace sealdex
