#include "opener/openssl_crypto.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <climits>

namespace opener {

OpensslAesGcm::OpensslAesGcm() : context_(EVP_CIPHER_CTX_new()) {}

OpensslAesGcm::~OpensslAesGcm() {
    OPENSSL_cleanse(key_, sizeof key_);
    EVP_CIPHER_CTX_free(context_);
}

bool OpensslAesGcm::SetKey(const uint8_t (&key)[lockcore::kStrongKeyBytes]) {
    std::copy(key, key + sizeof key_, key_);
    keyed_ = context_ != nullptr;
    return keyed_;
}

bool OpensslAesGcm::Run(bool seal, const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data,
                        size_t bytes, uint8_t* tag) {
    if (!keyed_ || aadBytes > INT_MAX || bytes > INT_MAX) return false;
    const int encrypt = seal ? 1 : 0;
    int out = 0;
    if (EVP_CipherInit_ex(context_, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_SET_IVLEN, lockcore::kStrongNonceBytes, nullptr) != 1 ||
        EVP_CipherInit_ex(context_, nullptr, nullptr, key_, nonce, encrypt) != 1)
        return false;
    if (aadBytes && EVP_CipherUpdate(context_, nullptr, &out, aad, static_cast<int>(aadBytes)) != 1)
        return false;
    if (bytes && EVP_CipherUpdate(context_, data, &out, data, static_cast<int>(bytes)) != 1) return false;
    if (!seal && EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_SET_TAG, lockcore::kStrongTagBytes, tag) != 1)
        return false;
    // Opening: a tag that does not match fails here. GCM gives no bytes of its own.
    uint8_t none[16];
    if (EVP_CipherFinal_ex(context_, none, &out) != 1) return false;
    return !seal || EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_GET_TAG, lockcore::kStrongTagBytes, tag) == 1;
}

bool DeriveStrongKey(std::string_view password, const lockcore::StrongHead& head,
                     uint8_t (&key)[lockcore::kStrongKeyBytes]) {
    if (password.size() > INT_MAX || head.iterations > INT_MAX) return false;
    // Never a null password, even an empty one.
    const char* bytes = password.empty() ? "" : password.data();
    return PKCS5_PBKDF2_HMAC(bytes, static_cast<int>(password.size()), head.salt, sizeof head.salt,
                             static_cast<int>(head.iterations), EVP_sha256(), sizeof key, key) == 1;
}

OpensslSha256::OpensslSha256() : context_(EVP_MD_CTX_new()) {}

OpensslSha256::~OpensslSha256() {
    EVP_MD_CTX_free(context_);
}

bool OpensslSha256::Update(const uint8_t* data, size_t bytes) {
    if (!context_) return false;
    if (!started_ && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) return false;
    started_ = true;
    return EVP_DigestUpdate(context_, data, bytes) == 1;
}

bool OpensslSha256::Final(uint8_t (&digest)[32]) {
    if (!context_ || (!started_ && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1)) return false;
    started_ = false;
    unsigned int length = 0;
    return EVP_DigestFinal_ex(context_, digest, &length) == 1 && length == sizeof digest;
}

}  // namespace opener
