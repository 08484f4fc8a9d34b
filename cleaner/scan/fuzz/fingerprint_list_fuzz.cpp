// Fingerprint lists are shared between machines and other scanners: the
// reader must take any bytes without crashing, and what it read must write
// out and read back as the same samples.
#include <cstdint>
#include <cstdlib>

#include "cleaner/scan/fingerprint_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const purgex::ListReading first = purgex::ReadFingerprintList(data, size);
    if (first.refused.size() > purgex::kMaxReportedLines || first.refused.size() > first.refusedCount)
        std::abort();
    const purgex::ListReading again =
        purgex::ReadFingerprintList(purgex::WriteFingerprintList(first.samples));
    if (again.refusedCount != 0 || again.samples.size() != first.samples.size()) std::abort();
    for (size_t i = 0; i < first.samples.size(); ++i) {
        const purgex::ListedSample &a = first.samples[i], &b = again.samples[i];
        if (a.fingerprint != b.fingerprint || a.size != b.size || a.name != b.name) std::abort();
    }
    return 0;
}
