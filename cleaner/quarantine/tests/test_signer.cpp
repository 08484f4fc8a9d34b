/*
 * Computes HMAC-SHA256 over a list of byte ranges with OpenSSL's EVP_MAC calls, building a new
 * context for each signature so that the key is the only state kept between calls.
 */
#include "test_signer.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace purgex::quarantine::testing {

TestSigner::TestSigner(uint8_t first) {
    for (size_t i = 0; i < sizeof key_; ++i) key_[i] = static_cast<uint8_t>(first + i);
}

bool TestSigner::Sign(const Bytes* parts, size_t count, uint8_t (&mac)[kMacBytes]) const {
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
    // A writable array, since OpenSSL takes a plain char*; length 0 makes it measure the string.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    bool ok = ctx && EVP_MAC_init(ctx, key_, sizeof key_, params) == 1;
    for (size_t i = 0; ok && i < count; ++i) ok = EVP_MAC_update(ctx, parts[i].data, parts[i].size) == 1;
    size_t length = 0;
    ok = ok && EVP_MAC_final(ctx, mac, &length, sizeof mac) == 1 && length == sizeof mac;
    // Both frees accept null, so a failed fetch also ends here.
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(hmac);
    return ok;
}

}  // namespace purgex::quarantine::testing
