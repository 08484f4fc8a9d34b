// The platform's threads for the core's parted jobs (lockcore/parallel.h): a
// thread a part while the caller's thread runs the window's events, every
// thread joined before Run returns, whatever happened meanwhile.
// Fit for the compact stub: no exceptions, no std::function.
#pragma once

#include "lockcore/parallel.h"

namespace suite {

class ThreadParallel final : public lockcore::Parallel {
public:
    // The processors, at most lockcore::kMaxParts.
    unsigned Width() const override;
    bool Run(lockcore::PartedJob& job, unsigned parts, lockcore::Work& work) override;
};

}  // namespace suite
