// A strong lock's chunks worked on in place, shared by its reading and
// writing halves: each chunk opened, or sealed, where it lies.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "lockcore/parallel.h"
#include "lockcore/strong.h"

namespace lockcore {

// Every chunk once, in any order: in turn with the events before each, or on
// as many parts as `parallel` runs, each part with a twin of the AEAD. The
// chunks are independent: their nonces, not their order, bind them.
class StrongChunks final : protected PartedJob {
public:
    // Seals `data`'s chunks in place, or opens them.
    StrongChunks(const StrongHead& head, uint8_t* data, const uint8_t* aad, size_t aadBytes,
                 bool seal = false);
    // Tampered when a chunk failed (the others may be done or not).
    StrongOpen Run(StrongAead& aead, Work& work, Parallel* parallel);

private:
    bool Chunk(StrongAead& aead, uint32_t index);
    void RunPart(unsigned part) override;

    const StrongHead& head_;
    uint8_t* const data_;
    const uint8_t* const aad_;
    const size_t aadBytes_;
    const bool seal_;
    const uint32_t count_;
    std::atomic<uint32_t> next_{0};
    std::atomic<bool> failed_{false};
    StrongAead* aeads_[kMaxParts];  // the first `parts` of them, set by Run
};

}  // namespace lockcore
