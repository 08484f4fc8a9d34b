/*
 * Maps a locked file into memory and passes its bytes to CheckProgramPart with the carried stub,
 * the built-in digests and a hasher over the platform's CNG provider. A hasher that could not be
 * set up is not reported at once: its Update and Final return false, which matters only if a
 * digest is needed.
 */
#include "locker/program_check.h"

#include <windows.h>

#include <bcrypt.h>

#include <iterator>

#include "common/mapped_file.h"
#include "common/strong_crypto.h"
#include "latchkin_digests.h"
#include "lockcore/locked_file.h"

namespace sealdex {

namespace {

// SHA-256 through the platform's provider.
class BcryptSha256 : public Sha256 {
public:
    BcryptSha256() {
        if (algorithm_.Open(BCRYPT_SHA256_ALGORITHM) &&
            !BCRYPT_SUCCESS(BCryptCreateHash(algorithm_.get(), &hash_, nullptr, 0, nullptr, 0, 0)))
            hash_ = nullptr;
    }
    ~BcryptSha256() override {
        if (hash_) BCryptDestroyHash(hash_);
    }
    BcryptSha256(const BcryptSha256&) = delete;
    BcryptSha256& operator=(const BcryptSha256&) = delete;

    bool Update(const uint8_t* data, size_t bytes) override {
        while (hash_ && bytes > 0) {
            // BCryptHashData takes its length as a 32-bit ULONG, so larger input goes in pieces of
            // at most 1 GiB.
            const ULONG piece = bytes > 0x40000000 ? 0x40000000 : static_cast<ULONG>(bytes);
            if (!BCRYPT_SUCCESS(BCryptHashData(hash_, const_cast<PUCHAR>(data), piece, 0))) return false;
            data += piece;
            bytes -= piece;
        }
        return hash_ != nullptr;
    }
    bool Final(uint8_t (&digest)[32]) override {
        return hash_ && BCRYPT_SUCCESS(BCryptFinishHash(hash_, digest, sizeof digest, 0));
    }

private:
    // The destructor's body destroys the hash before this member goes, so the provider outlives
    // the hash made from it.
    suite::BcryptAlgorithm algorithm_;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

ProgramPart CheckLockedProgram(const std::wstring& lockedPath, const std::vector<uint8_t>& ownStub) {
    // Read as data: the file is never started or loaded as a module.
    suite::MappedFile file;
    if (!file.Open(lockedPath, lockcore::kMaxLockedFileBytes)) return ProgramPart::Unread;
    // An empty stub is passed on as null below, which skips the byte comparison and leaves the
    // decision to the digests.
    BcryptSha256 sha256;
    return CheckProgramPart(file.data(), file.size(), ownStub.empty() ? nullptr : &ownStub, stubs::kBoth,
                            std::size(stubs::kBoth), sha256);
}

}  // namespace sealdex
