/*
 * Computes an HMAC-SHA256 over a list of byte ranges, fed in order as one run. Set must succeed
 * before Sign: it opens the algorithm once, sizes the hash object and copies the secret, which the
 * destructor wipes. Sign is const yet works in the shared object_ buffer, so one key must not sign
 * on two threads at once.
 */
#include "cleaner/quarantine/store_key.h"

#include <cstring>

namespace purgex::quarantine {

namespace {

// A BCRYPT_HASH_HANDLE, destroyed when it goes.
class Hash {
public:
    ~Hash() {
        if (handle_) BCryptDestroyHash(handle_);
    }
    BCRYPT_HASH_HANDLE* put() { return &handle_; }
    BCRYPT_HASH_HANDLE get() const { return handle_; }

private:
    BCRYPT_HASH_HANDLE handle_ = nullptr;
};

bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

StoreKey::~StoreKey() {
    SecureZeroMemory(secret_, sizeof secret_);
}

bool StoreKey::NewSecret(uint8_t (&secret)[kKeyBytes]) {
    return suite::SystemRandom(secret, sizeof secret);
}

bool StoreKey::Set(const uint8_t (&secret)[kKeyBytes]) {
    // Cleared first, so that after a failed Set the key refuses to sign instead of using the
    // earlier secret.
    ready_ = false;
    if (!hmac_.get() && !hmac_.Open(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG)) return false;
    DWORD objectBytes = 0;
    ULONG got = 0;
    if (!Succeeded(BCryptGetProperty(hmac_.get(), BCRYPT_OBJECT_LENGTH,
                                     reinterpret_cast<PUCHAR>(&objectBytes), sizeof objectBytes, &got, 0)) ||
        objectBytes == 0)
        return false;
    object_.assign(objectBytes, 0);
    std::memcpy(secret_, secret, sizeof secret_);
    ready_ = true;
    return true;
}

bool StoreKey::Sign(const Bytes* parts, size_t count, uint8_t (&mac)[kMacBytes]) const {
    if (!ready_) return false;
    // Destroyed on each return, before the next Sign reuses object_.
    Hash hash;
    if (!Succeeded(BCryptCreateHash(hmac_.get(), hash.put(), object_.data(),
                                    static_cast<ULONG>(object_.size()), const_cast<uint8_t*>(secret_),
                                    sizeof secret_, 0)))
        return false;
    for (size_t i = 0; i < count; ++i) {
        // The length goes down as 32 bits; a larger part would be cut short unnoticed, so it fails
        // instead.
        if (parts[i].size > 0xFFFFFFFFu ||
            !Succeeded(BCryptHashData(hash.get(), const_cast<uint8_t*>(parts[i].data),
                                      static_cast<ULONG>(parts[i].size), 0)))
            return false;
    }
    return Succeeded(BCryptFinishHash(hash.get(), mac, sizeof mac, 0));
}

}  // namespace purgex::quarantine
