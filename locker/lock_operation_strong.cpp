// The strong lock's own steps: its key derived under a new salt while the
// file is read and compressed, with the progress the derivation's time gives,
// then the HE3 form sealed chunk by chunk.
#include <algorithm>
#include <optional>

#include "common/parallel.h"
#include "common/scope.h"
#include "lockcore/he3.h"
#include "locker/lock_operation_parts.h"

namespace sealdex::lock_parts {

namespace {

uint32_t g_strongIterations = lockcore::kStrongIterations;

// Shows a key derivation's progress from `from` up to 99 % by the time it
// has taken against the time it should take, never reaching the end early.
class DerivationProgress : public suite::WorkHost {
public:
    DerivationProgress(suite::WorkHost& host, ULONGLONG expectedMs, int from)
        : host_(host),
          expectedMs_(expectedMs ? expectedMs : 1),
          from_(from),
          shown_(from),
          start_(GetTickCount64()) {}
    bool StopRequested() const override { return host_.StopRequested(); }
    bool PumpEvents() override {
        const ULONGLONG passed = std::min<ULONGLONG>(GetTickCount64() - start_, expectedMs_);
        const int percent = from_ + static_cast<int>((99 - from_) * passed / expectedMs_);
        if (percent > shown_) host_.SetProgress(shown_ = percent);
        return host_.PumpEvents();
    }

private:
    suite::WorkHost& host_;
    ULONGLONG expectedMs_;
    int from_, shown_;
    ULONGLONG start_;
};

// How long the stored count takes here, timed on a short run of the same kind.
ULONGLONG ExpectedDerivationMs(uint32_t iterations) {
    constexpr uint32_t kTimed = 10000;
    uint8_t salt[lockcore::kStrongSaltBytes] = {}, key[lockcore::kStrongKeyBytes];
    const ULONGLONG start = GetTickCount64();
    suite::Pbkdf2Sha256("x", 1, salt, sizeof salt, kTimed, key, sizeof key);
    return (GetTickCount64() - start + 1) * iterations / kTimed;
}

}  // namespace

bool StartKeyUnderNewSalt(const std::string& password, lockcore::StrongHead& head,
                          suite::KeyDerivation& derivation) {
    head.iterations = g_strongIterations;
    head.chunkBytes = lockcore::kStrongChunkBytes;
    return suite::SystemRandom(head.salt, sizeof head.salt) &&
           suite::SystemRandom(head.prefix, sizeof head.prefix) &&
           derivation.Start(password, head.salt, head.iterations);
}

LockResult SealStrong(std::vector<uint8_t>& content, suite::KeyDerivation& derivation,
                      lockcore::StrongHead& head, suite::AesGcm& aead, std::vector<uint8_t>& sealed,
                      LockHost& host) {
    host.SetStopEnabled(true);
    suite::ScopeExit stopOff([&host] { host.SetStopEnabled(false); });
    // Compression and sealing run on every processor.
    suite::ThreadParallel parallel;
    {
        lockcore::Work work(&host.Work());
        // With room for the tags, so that the form is sealed where it lies.
        const size_t room =
            lockcore::StrongTagRoom(lockcore::MaxHe3FormBytes(content.size()), head.chunkBytes);
        const lockcore::He3Status packed = lockcore::HuffmanEncode(content, work, &parallel, room);
        if (packed == lockcore::He3Status::Aborted) return LockResult::Stopped;
        if (packed != lockcore::He3Status::Ok) return LockResult::Failed;
        // The key, when the compression did not outlast it: only then is its
        // progress worth the timing.
        const ULONGLONG expectedMs = derivation.Ended() ? 1 : ExpectedDerivationMs(head.iterations);
        DerivationProgress progress(host.Work(), expectedMs, 50);
        uint8_t key[lockcore::kStrongKeyBytes];
        const suite::KeyDerivation::Outcome derived = derivation.Wait(progress, true, key);
        if (derived == suite::KeyDerivation::Outcome::Stopped) return LockResult::Stopped;
        const bool keyed = derived == suite::KeyDerivation::Outcome::Derived && aead.SetKey(key);
        SecureZeroMemory(key, sizeof key);
        if (!keyed) return LockResult::Failed;
    }
    head.formBytes = content.size();
    if (!lockcore::SealKeyCheck(head, aead)) return LockResult::Failed;
    // Sealing runs at memory speed: its events run, the bar stays where it is.
    lockcore::Work work(&host.Work(), lockcore::Work::Use::EventsOnly);
    if (!lockcore::SealStrongForm(head, content, aead, work, &parallel)) return LockResult::Failed;
    sealed.swap(content);
    content = {};
    return LockResult::Locked;
}

}  // namespace sealdex::lock_parts

namespace sealdex {

uint32_t SetStrongIterations(uint32_t iterations) {
    const uint32_t before = lock_parts::g_strongIterations;
    lock_parts::g_strongIterations =
        std::clamp(iterations, lockcore::kStrongMinIterations, lockcore::kStrongMaxIterations);
    return before;
}

}  // namespace sealdex
