// The quarantine's MAC in the native tests: HMAC-SHA256 through OpenSSL,
// the same bytes the platform's gives, under a fixed test key.
#pragma once

#include <cstdint>

#include "cleaner/quarantine/quarantine_format.h"

namespace purgex::quarantine::testing {

class TestSigner : public Signer {
public:
    // The key's 32 bytes count up from `first`.
    explicit TestSigner(uint8_t first = 0);
    bool Sign(const Bytes* parts, size_t count, uint8_t (&mac)[kMacBytes]) const override;

private:
    uint8_t key_[32];
};

}  // namespace purgex::quarantine::testing
