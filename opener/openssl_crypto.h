// The strong lock's cryptography and the program part's digest from
// OpenSSL's libcrypto: thin owners of its contexts, no primitive of our own.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lockcore/strong.h"
#include "locker/program_part.h"

namespace opener {

// AES-256-GCM under one key.
class OpensslAesGcm : public lockcore::StrongAead {
public:
    OpensslAesGcm();
    ~OpensslAesGcm() override;
    OpensslAesGcm(const OpensslAesGcm&) = delete;
    OpensslAesGcm& operator=(const OpensslAesGcm&) = delete;
    bool SetKey(const uint8_t (&key)[lockcore::kStrongKeyBytes]);

protected:
    bool Run(bool seal, const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data,
             size_t bytes, uint8_t* tag) override;

private:
    EVP_CIPHER_CTX* context_;
    uint8_t key_[lockcore::kStrongKeyBytes] = {};
    bool keyed_ = false;
};

// PBKDF2-HMAC-SHA256 of the password's bytes under the head's salt and count.
bool DeriveStrongKey(std::string_view password, const lockcore::StrongHead& head,
                     uint8_t (&key)[lockcore::kStrongKeyBytes]);

class OpensslSha256 : public sealdex::Sha256 {
public:
    OpensslSha256();
    ~OpensslSha256() override;
    OpensslSha256(const OpensslSha256&) = delete;
    OpensslSha256& operator=(const OpensslSha256&) = delete;
    bool Update(const uint8_t* data, size_t bytes) override;
    bool Final(uint8_t (&digest)[32]) override;

private:
    EVP_MD_CTX* context_;
    bool started_ = false;
};

}  // namespace opener
