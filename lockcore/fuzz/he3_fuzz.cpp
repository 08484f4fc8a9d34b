// HE3 fuzz target: decodes arbitrary bytes (which must never crash, hang or
// allocate beyond 8 bytes per input byte) and checks that the decoder gives
// the plain bit-by-bit decoder's status and bytes, also when the bytes come
// in pieces (their lengths taken from the input itself), then checks that
// encoding the input and decoding the result gives the input back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lockcore/he3.h"
#include "lockcore/tests/he3_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using lockcore::He3Status;
    const std::vector<uint8_t> input(data, data + size);

    // 1. Decode the input as it is.
    {
        std::vector<uint8_t> bytes = input;
        lockcore::Work work;
        const He3Status status = lockcore::HuffmanDecode(bytes, work);
        switch (status) {
            case He3Status::Ok:
            case He3Status::ChecksumMismatch:
                if (bytes.size() > 8 * size) std::abort();
                break;
            case He3Status::BadIdentification:
            case He3Status::Corrupt:
                if (bytes != input) std::abort();  // rejected input is left alone
                break;
            case He3Status::Aborted:
                std::abort();  // nobody asked
        }
        std::vector<uint8_t> expected;
        if (lockcore::reference::DecodeHe3(input, expected) != status) std::abort();
        if ((status == He3Status::Ok || status == He3Status::ChecksumMismatch) && bytes != expected)
            std::abort();
    }

    // 2. The same in pieces of 1 to 64 bytes, each length taken from the
    // input's bytes in turn.
    {
        std::vector<uint8_t> whole = input;
        lockcore::Work work;
        const He3Status status = lockcore::HuffmanDecode(whole, work);
        lockcore::He3Decoder decoder(size, work);
        std::vector<uint8_t> out;
        for (size_t at = 0, k = 0; at < size; ++k) {
            const size_t piece = std::min<size_t>(size - at, 1 + data[k % size] % 64);
            const std::vector<uint8_t> copy(data + at, data + at + piece);  // only while it is fed
            decoder.Feed(copy.data(), copy.size());
            out.insert(out.end(), decoder.Output().begin(), decoder.Output().end());
            decoder.DropOutput();
            at += piece;
        }
        if (decoder.Finish() != status) std::abort();
        if ((status == He3Status::Ok || status == He3Status::ChecksumMismatch) && out != whole) std::abort();
    }

    // 3. Round trip.
    {
        std::vector<uint8_t> bytes = input;
        lockcore::Work work;
        if (lockcore::HuffmanEncode(bytes, work) != He3Status::Ok) std::abort();
        if (bytes.size() < 4 || bytes[0] != 'H' || bytes[1] != 'E' || bytes[3] != '\r') std::abort();
        if (bytes[2] == '0' && bytes.size() != size + 4) std::abort();
        if (lockcore::HuffmanDecode(bytes, work) != He3Status::Ok) std::abort();
        if (bytes != input) std::abort();
    }
    return 0;
}
