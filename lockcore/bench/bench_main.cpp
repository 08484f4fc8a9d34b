// The locker core benchmark: builds the two 100 MB buffers once, then runs
// each section. Every figure is printed as `figure NAME VALUE UNIT`.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lockcore/bench/bench.h"

namespace {

// Builds the inputs the benchmark sections share, then runs the sections in turn. MakeText and
// MakeRandom each seed their own Rng with a constant, so neither depends on the other's draws.
// main fills both buffers before a section starts, reports the building time on a line of its own
// and passes the buffers on as const.
constexpr size_t kBufferSize = 100u * 1000u * 1000u;

struct Rng {  // xorshift64*, fixed seed: the same buffers on every run
    uint64_t s;
    // A zero state would stay zero through every shift, so the seed must not be 0.
    uint64_t Next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1DULL;
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }
};

// Text-like bytes: a vocabulary of words drawn with English letter
// frequencies, used with a Zipf-like skew, with capitals, punctuation, digits
// and CR LF line breaks.
std::vector<uint8_t> MakeText(size_t size, uint64_t seed) {
    // English letter frequencies in tenths of a percent, a..z.
    static const int kLetterFreq[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                        67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
    // Each letter fills as many slots as its frequency, which makes a uniform draw weighted: 'e'
    // has 127 of the 1003 slots, 'z' has one.
    std::vector<char> letterTable;
    for (int i = 0; i < 26; ++i)
        letterTable.insert(letterTable.end(), static_cast<size_t>(kLetterFreq[i]),
                           static_cast<char>('a' + i));
    Rng rng{seed};
    std::vector<std::string> words;
    static const char* const kCommon[] = {"the", "of", "and",  "to", "a",  "in", "is", "it",   "that", "for",
                                          "was", "on", "with", "as", "be", "by", "at", "this", "from", "or"};
    for (const char* w : kCommon) words.emplace_back(w);
    while (words.size() < 8000) {
        // Lengths run from 2 to 10, the middle ones likelier because two draws are added.
        const uint32_t len = 2 + rng.Below(4) + rng.Below(6);
        std::string w;
        for (uint32_t i = 0; i < len; ++i)
            w.push_back(letterTable[rng.Below(static_cast<uint32_t>(letterTable.size()))]);
        words.push_back(w);
    }
    // Zipf-like choice: index = floor(count^u) - 1 for u uniform in [0, 1).
    std::vector<uint32_t> zipf(1 << 16);
    // Worked out once, so that choosing a word costs one draw and a lookup. With 8000 words, u = 0
    // gives 1 - 1 = 0 and u = 0.5 gives 89 - 1 = 88, so about half the draws fall on the first 89
    // words, where the common ones stand.
    for (size_t i = 0; i < zipf.size(); ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(zipf.size());
        zipf[i] = static_cast<uint32_t>(std::pow(static_cast<double>(words.size()), u)) - 1;
    }
    std::vector<uint8_t> out;
    // The last pass may overshoot size, but a pass adds at most 17 bytes (a 10-letter word, a
    // space and four digits, CR LF), so the buffer never reallocates.
    out.reserve(size + 64);
    size_t lineLength = 0;
    bool capital = true;
    while (out.size() < size) {
        const std::string& w = words[zipf[rng.Below(static_cast<uint32_t>(zipf.size()))]];
        const size_t start = out.size();
        out.insert(out.end(), w.begin(), w.end());
        if (capital) out[start] = static_cast<uint8_t>(out[start] - 'a' + 'A');
        capital = false;
        lineLength += w.size() + 1;
        const uint32_t r = rng.Below(100);
        if (r < 6) {
            out.push_back('.');
            capital = true;
        } else if (r < 12) {
            out.push_back(',');
        } else if (r < 13) {
            const uint32_t number = rng.Below(10000);
            out.push_back(' ');
            for (char c : std::to_string(number)) out.push_back(static_cast<uint8_t>(c));
        }
        // The limit is redrawn after each word, from 60 to 79, so line lengths vary; punctuation
        // and digits are not counted.
        if (lineLength > 60 + rng.Below(20)) {
            out.push_back('\r');
            out.push_back('\n');
            lineLength = 0;
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> MakeRandom(size_t size, uint64_t seed) {
    std::vector<uint8_t> out(size);
    Rng rng{seed};
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t v = rng.Next();
        for (int k = 0; k < 8; ++k) out[i + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    }
    // A tail of fewer than 8 bytes takes one draw per byte; a size divisible by 8, such as
    // kBufferSize, leaves none.
    for (; i < size; ++i) out[i] = static_cast<uint8_t>(rng.Next() >> 56);
    return out;
}

}  // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    lockcore::bench::Buffers buffers;
    buffers.text = MakeText(kBufferSize, 0x5EA1DE7ULL);
    buffers.random = MakeRandom(kBufferSize, 0x1A7C4C1ULL);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("# buffers: %zu bytes of text, %zu bytes of random data, built in %.2f s\n",
                buffers.text.size(), buffers.random.size(), seconds);
    std::fflush(stdout);
    lockcore::bench::RunMd5AndHe3(buffers);
    lockcore::bench::RunCipher(buffers);
    return 0;
}
