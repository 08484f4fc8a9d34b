// The platform's cryptography for the strong lock (bcrypt.dll): PBKDF2 with
// HMAC-SHA256, AES-256-GCM and the system random generator. Nothing here is
// a primitive of our own; these are thin owners of the platform's handles.
// Fit for the compact stub: no exceptions, no streams.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/thread.h"
#include "common/work_host.h"
#include "lockcore/strong.h"

namespace suite {

// An algorithm provider, closed when it goes.
class BcryptAlgorithm {
public:
    BcryptAlgorithm() = default;
    ~BcryptAlgorithm();
    BcryptAlgorithm(const BcryptAlgorithm&) = delete;
    BcryptAlgorithm& operator=(const BcryptAlgorithm&) = delete;
    bool Open(const wchar_t* algorithm, ULONG flags = 0);
    BCRYPT_ALG_HANDLE get() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// A symmetric key, destroyed when it goes.
class BcryptKey {
public:
    BcryptKey() = default;
    ~BcryptKey();
    BcryptKey(const BcryptKey&) = delete;
    BcryptKey& operator=(const BcryptKey&) = delete;
    bool Generate(BCRYPT_ALG_HANDLE algorithm, const uint8_t* secret, size_t bytes);
    // A key of its own with `other`'s secret, for use at the same time.
    bool Duplicate(const BcryptKey& other);
    BCRYPT_KEY_HANDLE get() const { return handle_; }

private:
    BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// AES-256-GCM under one key. One object serves one thread at a time: the
// platform's key keeps the state of a call.
class AesGcm : public lockcore::StrongAead {
public:
    bool SetKey(const uint8_t (&key)[lockcore::kStrongKeyBytes]);
    // A key handle of its own under the same key; it must go before this
    // object does, whose algorithm it uses.
    std::unique_ptr<lockcore::StrongAead> Twin() override;

protected:
    bool Run(bool seal, const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data,
             size_t bytes, uint8_t* tag) override;

private:
    BcryptAlgorithm algorithm_;
    BcryptKey key_;
};

// PBKDF2-HMAC-SHA256 of `password` (never null, even for no bytes) into `out`; blocks until done.
bool Pbkdf2Sha256(const void* password, size_t passwordBytes, const uint8_t* salt, size_t saltBytes,
                  uint64_t iterations, uint8_t* out, size_t outBytes);

// Overwrites a secret's characters (SecureZeroMemory) and empties it.
template <typename Text>
void WipeText(Text& text) {
    if (!text.empty()) SecureZeroMemory(&text[0], text.size() * sizeof text[0]);
    text.clear();
}

// Bytes from the system's random generator.
bool SystemRandom(uint8_t* out, size_t bytes);

// A strong key being derived on a thread of its own, so that the window
// keeps handling its events. A derivation given up (Stop, or the program
// closing) finishes on its own thread and frees itself.
class KeyDerivation {
public:
    KeyDerivation() = default;
    ~KeyDerivation();
    KeyDerivation(const KeyDerivation&) = delete;
    KeyDerivation& operator=(const KeyDerivation&) = delete;

    // Starts deriving from `password` (its UTF-8 bytes, taken over and wiped
    // once done) under `salt` and `iterations`.
    bool Start(std::string password, const uint8_t (&salt)[lockcore::kStrongSaltBytes], uint32_t iterations);
    // Whether it was started for this password (its UTF-8 bytes), under this salt and count.
    bool StartedFor(const std::string& password, const uint8_t (&salt)[lockcore::kStrongSaltBytes],
                    uint32_t iterations) const;
    // Whether it has ended (derived or failed), without waiting.
    bool Ended() const { return job_ && thread_.WaitFor(0); }
    enum class Outcome { Derived, Failed, Stopped };
    // Waits for the key while the host's events run (every 10 ms; a host
    // that shows progress does it there). Stopped when the host asks to stop
    // (when `stoppable`) or closes.
    Outcome Wait(WorkHost& host, bool stoppable, uint8_t (&key)[lockcore::kStrongKeyBytes]);

    struct Job;  // shared with the thread

private:
    Job* job_ = nullptr;
    Thread thread_;
};

// Starts deriving the strong key for a typed password (its UTF-8 bytes) or a
// key file's fingerprint.
bool StartStrongKey(KeyDerivation& derivation, const std::wstring& password,
                    const uint8_t (&salt)[lockcore::kStrongSaltBytes], uint32_t iterations);

// The strong key for `password` under `salt` and `iterations`, derived while
// the host's events run, set into `aead`; Stopped when the host asks to stop
// or closes. `early` is waited for when it was started for this password
// under the same salt and count; the key is derived afresh otherwise.
enum class StrongKeyOutcome { Ready, Failed, Stopped };
StrongKeyOutcome DeriveStrongKey(const std::wstring& password,
                                 const uint8_t (&salt)[lockcore::kStrongSaltBytes], uint32_t iterations,
                                 WorkHost& host, AesGcm& aead, KeyDerivation& early);

}  // namespace suite
