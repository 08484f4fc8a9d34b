/*
 * Turns a password into an AES key on a separate thread and encrypts or decrypts data with it
 * through the platform's CNG calls. DeriveStrongKey joins the parts: it uses a derivation begun
 * earlier by StartStrongKey if the inputs match, or else starts a fresh one, waits for it and
 * hands the key to AesGcm. The waiting side and the thread share a counted Job, so either may
 * finish first. An AesGcm needs a key, from SetKey or from Twin, before Run can do anything.
 */
#include "common/strong_crypto.h"

#include <cstring>

#include "common/text.h"

namespace suite {

namespace {

// Informational NTSTATUS codes are positive and count as success too; warnings and errors have the
// top bit set and are negative.
bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

BcryptAlgorithm::~BcryptAlgorithm() {
    if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
}

bool BcryptAlgorithm::Open(const wchar_t* algorithm, ULONG flags) {
    return Succeeded(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags));
}

BcryptKey::~BcryptKey() {
    if (handle_) BCryptDestroyKey(handle_);
}

bool BcryptKey::Generate(BCRYPT_ALG_HANDLE algorithm, const uint8_t* secret, size_t bytes) {
    // The old key goes first, since the call below overwrites the handle. Clearing it means that a
    // failure leaves no key rather than a destroyed one.
    if (handle_) BCryptDestroyKey(handle_);
    handle_ = nullptr;
    return Succeeded(BCryptGenerateSymmetricKey(algorithm, &handle_, nullptr, 0, const_cast<uint8_t*>(secret),
                                                static_cast<ULONG>(bytes), 0));
}

bool BcryptKey::Duplicate(const BcryptKey& other) {
    if (handle_) BCryptDestroyKey(handle_);
    handle_ = nullptr;
    return other.handle_ && Succeeded(BCryptDuplicateKey(other.handle_, &handle_, nullptr, 0, 0));
}

// The twin gets a key object of its own, copied from this one without the raw key bytes being
// needed again. Null when there is no key to copy.
std::unique_ptr<lockcore::StrongAead> AesGcm::Twin() {
    std::unique_ptr<AesGcm> twin(new AesGcm);
    if (!twin->key_.Duplicate(key_)) return nullptr;
    return twin;
}

bool AesGcm::SetKey(const uint8_t (&key)[lockcore::kStrongKeyBytes]) {
    // The provider is opened once and kept for later keys. The chaining mode must be set before
    // Generate, because a key takes its mode from the provider at the time it is made.
    if (!algorithm_.get()) {
        if (!algorithm_.Open(BCRYPT_AES_ALGORITHM)) return false;
        const wchar_t mode[] = BCRYPT_CHAIN_MODE_GCM;
        if (!Succeeded(BCryptSetProperty(algorithm_.get(), BCRYPT_CHAINING_MODE,
                                         reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)), sizeof mode,
                                         0)))
            return false;
    }
    return key_.Generate(algorithm_.get(), key, sizeof key);
}

namespace {

BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO ModeInfo(const uint8_t* nonce, const uint8_t* aad, size_t aadBytes,
                                               const uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    // The macro clears the structure and fills in its size and version. The pointers set below are
    // borrowed, so nonce, extra data and tag must outlive the cipher call.
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = const_cast<uint8_t*>(nonce);
    info.cbNonce = lockcore::kStrongNonceBytes;
    info.pbAuthData = const_cast<uint8_t*>(aad);
    info.cbAuthData = static_cast<ULONG>(aadBytes);
    info.pbTag = const_cast<uint8_t*>(tag);
    info.cbTag = lockcore::kStrongTagBytes;
    return info;
}

}  // namespace

// Works in place: data is both input and output, which fits because GCM keeps the length. Sealing
// writes the tag; opening checks it and gives false if the data, extra data, nonce or tag do not
// match.
bool AesGcm::Run(bool seal, const uint8_t* nonce, const uint8_t* aad, size_t aadBytes, uint8_t* data,
                 size_t bytes, uint8_t* tag) {
    if (!key_.get()) return false;
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = ModeInfo(nonce, aad, aadBytes, tag);
    ULONG done = 0;
    const auto crypt = seal ? BCryptEncrypt : BCryptDecrypt;
    return Succeeded(crypt(key_.get(), data, static_cast<ULONG>(bytes), &info, nullptr, 0, data,
                           static_cast<ULONG>(bytes), &done, 0)) &&
           done == bytes;
}

bool Pbkdf2Sha256(const void* password, size_t passwordBytes, const uint8_t* salt, size_t saltBytes,
                  uint64_t iterations, uint8_t* out, size_t outBytes) {
    BcryptAlgorithm hmac;
    // PBKDF2 runs on a keyed hash, so the SHA-256 provider has to be opened with the HMAC flag.
    if (!hmac.Open(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG)) return false;
    // `password` is never null (the platform takes no null pointer, even for no bytes).
    return Succeeded(BCryptDeriveKeyPBKDF2(hmac.get(), static_cast<PUCHAR>(const_cast<void*>(password)),
                                           static_cast<ULONG>(passwordBytes), const_cast<uint8_t*>(salt),
                                           static_cast<ULONG>(saltBytes), iterations, out,
                                           static_cast<ULONG>(outBytes), 0));
}

bool SystemRandom(uint8_t* out, size_t bytes) {
    return Succeeded(
        BCryptGenRandom(nullptr, out, static_cast<ULONG>(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

// Shared by the waiting window and the deriving thread; the last to let go frees it.
struct KeyDerivation::Job {
    // One for the KeyDerivation and one for the thread, counted before the thread starts so that a
    // quick finish cannot free the job under its starter.
    LONG owners = 2;
    std::string password;
    uint8_t salt[lockcore::kStrongSaltBytes] = {};
    uint32_t iterations = 0;
    uint8_t key[lockcore::kStrongKeyBytes] = {};
    bool ok = false;

    // On the deriving thread.
    void operator()() {
        ok = Pbkdf2Sha256(password.data(), password.size(), salt, sizeof salt, iterations, key, sizeof key);
        // Must stay the last step, as it may delete this object. The result is written before it.
        Release();
    }
    void Release() {
        // Only the owner that brings the count to zero goes on, so the password and key are wiped
        // once, when nobody reads them any more.
        if (InterlockedDecrement(&owners) != 0) return;
        WipeText(password);
        SecureZeroMemory(key, sizeof key);
        delete this;
    }
};

KeyDerivation::~KeyDerivation() {
    // A derivation given up finishes on its own and frees the job then.
    thread_.Detach();
    if (job_) job_->Release();
}

bool KeyDerivation::Start(std::string password, const uint8_t (&salt)[lockcore::kStrongSaltBytes],
                          uint32_t iterations) {
    // One object serves one derivation; a second Start is refused even after the first has
    // finished.
    if (job_) return false;
    Job* job = new Job;
    // Swapping hands the text to the job without making another copy and leaves the parameter
    // empty.
    job->password.swap(password);
    std::memcpy(job->salt, salt, sizeof salt);
    job->iterations = iterations;
    if (!thread_.Start(*job)) {
        // No thread holds the second share, so the count drops to one and Release wipes and frees
        // the job at once.
        job->owners = 1;
        job->Release();
        return false;
    }
    job_ = job;
    return true;
}

bool KeyDerivation::StartedFor(const std::string& password, const uint8_t (&salt)[lockcore::kStrongSaltBytes],
                               uint32_t iterations) const {
    // May be asked while the thread still runs: these fields do not change after Start, and our
    // share of the job keeps the password from being wiped.
    return job_ && job_->iterations == iterations && std::memcmp(job_->salt, salt, sizeof salt) == 0 &&
           job_->password == password;
}

KeyDerivation::Outcome KeyDerivation::Wait(WorkHost& host, bool stoppable,
                                           uint8_t (&key)[lockcore::kStrongKeyBytes]) {
    if (!job_) return Outcome::Failed;
    if (!thread_.Wait(host, stoppable)) return Outcome::Stopped;
    // The thread writes ok and key, so they are read only after the wait has reported its end.
    if (!job_->ok) return Outcome::Failed;
    std::memcpy(key, job_->key, sizeof key);
    return Outcome::Derived;
}

bool StartStrongKey(KeyDerivation& derivation, const std::wstring& password,
                    const uint8_t (&salt)[lockcore::kStrongSaltBytes], uint32_t iterations) {
    return derivation.Start(ToCodePage(password, CP_UTF8), salt, iterations);
}

StrongKeyOutcome DeriveStrongKey(const std::wstring& password,
                                 const uint8_t (&salt)[lockcore::kStrongSaltBytes], uint32_t iterations,
                                 WorkHost& host, AesGcm& aead, KeyDerivation& early) {
    std::string utf8 = ToCodePage(password, CP_UTF8);
    KeyDerivation fresh;
    const bool started = early.StartedFor(utf8, salt, iterations);
    // An early derivation for another password, salt or count is left untouched, and its owner
    // disposes of it.
    KeyDerivation& derivation = started ? early : fresh;
    // The fresh derivation takes the bytes over and wipes them once done.
    if (!started && !fresh.Start(std::move(utf8), salt, iterations)) return StrongKeyOutcome::Failed;
    // Needed when the early derivation is used, since the password was then not moved away and
    // still sits here.
    WipeText(utf8);
    uint8_t key[lockcore::kStrongKeyBytes];
    const KeyDerivation::Outcome outcome = derivation.Wait(host, true, key);
    // The key buffer is filled only for Derived, so the outcome is tested before SetKey may read
    // it.
    const bool keyed = outcome == KeyDerivation::Outcome::Derived && aead.SetKey(key);
    SecureZeroMemory(key, sizeof key);
    // A stop is told apart from a failure. A fresh derivation is then detached on return, so the
    // caller does not wait for the remaining iterations.
    if (outcome == KeyDerivation::Outcome::Stopped) return StrongKeyOutcome::Stopped;
    return keyed ? StrongKeyOutcome::Ready : StrongKeyOutcome::Failed;
}

}  // namespace suite
