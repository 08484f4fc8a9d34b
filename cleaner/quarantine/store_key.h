// The store's MAC: HMAC-SHA256 through the platform (CNG) under the secret
// kept in the store's key file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "cleaner/quarantine/quarantine_format.h"
#include "common/strong_crypto.h"

namespace purgex::quarantine {

class StoreKey final : public Signer {
public:
    StoreKey() = default;
    ~StoreKey() override;
    StoreKey(const StoreKey&) = delete;
    StoreKey& operator=(const StoreKey&) = delete;

    bool Set(const uint8_t (&secret)[kKeyBytes]);
    bool ready() const { return ready_; }
    bool Sign(const Bytes* parts, size_t count, uint8_t (&mac)[kMacBytes]) const override;

    // A new secret from the system's random generator.
    static bool NewSecret(uint8_t (&secret)[kKeyBytes]);

private:
    suite::BcryptAlgorithm hmac_;
    uint8_t secret_[kKeyBytes] = {};
    // The hash object's room, which Windows 7 wants from the caller.
    mutable std::vector<uint8_t> object_;
    bool ready_ = false;
};

}  // namespace purgex::quarantine
