// Reads a strong lock's description from arbitrary bag bytes, as the stub
// does at load, then opens its chunks and expands the form as a restore does.
// The AEAD stands in for the platform's: a chunk opens when its tag starts
// with the nonce's last byte (the seeds are sealed that way), so the fuzzer
// reaches every length and chunk the head can describe.
#include <cstddef>
#include <cstdint>

#include "lockcore/bag.h"
#include "lockcore/he3.h"
#include "lockcore/strong.h"

namespace {

class StandInAead : public lockcore::StrongAead {
protected:
    bool Run(bool seal, const uint8_t* nonce, const uint8_t*, size_t, uint8_t*, size_t,
             uint8_t* tag) override {
        if (seal) tag[0] = nonce[11];
        return tag[0] == nonce[11];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bag = lockcore::LockedFileDescription::Parse(data, size);
    if (!bag) return 0;
    lockcore::StrongLocated located;
    if (!lockcore::LocateStrong(*bag, located)) return 0;
    StandInAead aead;
    lockcore::Work work;
    if (!lockcore::KeyCheckPasses(located.head, aead) ||
        !lockcore::FirstChunkOpens(located.head, *located.data, aead))
        return 0;
    std::vector<uint8_t> content = *located.data;
    if (lockcore::OpenStrongData(located.head, content, aead, work) == lockcore::StrongOpen::Ok)
        lockcore::HuffmanDecode(content, work);
    return 0;
}
