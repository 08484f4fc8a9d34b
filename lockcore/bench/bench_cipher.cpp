// Cipher figures: the key stream of FileCipher against a loop written
// straight from its description (with "mod"), and EncodeFile + DecodeFile of
// the 100 MB text buffer with their peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lockcore/bench/bench.h"
#include "lockcore/build_settings.h"
#include "lockcore/cipher.h"
#include "lockcore/tests/reference_cipher.h"

namespace lockcore::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times the cipher as a bare key stream in memory, then as EncodeFile and DecodeFile through
// files. RunCipher first compares the rate of FileCipher with that of the reference loop, then
// writes the text to a temporary directory, resets the peak-memory mark, runs the round trip and
// reads the peak. A last bare pass over as many bytes as the image holds gives the key stream's
// share of the round trip time.
const char kKey[] = "0123456789ABCDEF0123456789ABCDEF";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Figure(const char* name, double value, const char* unit) {
    std::printf("figure %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Peak resident memory since the last ResetPeak, in bytes: VmHWM after the
// kernel's high-water mark was cleared, else ru_maxrss.
long ReadStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon keeps a field name from matching a longer one that starts with it. stol skips the
    // padding and stops at the unit, so "VmHWM:   5120 kB" gives 5120; -1 means no such line.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the write, so a refusal by the kernel may show only on close; fail() is
    // therefore asked afterwards.
    clear.close();
    return !clear.fail();
}

// Runs one key stream over the data in place, overwriting it, and returns the seconds taken. Key
// setup comes before the clock starts. Spans are 5000 bytes, the last one shorter if need be:
// 12,000 bytes go as 5000, 5000 and 2000.
double KeyStreamSeconds(uint8_t* data, size_t size, bool decrypt) {
    FileCipher cipher;
    cipher.InitCipher(kKey, settings::kFixedCipherKey);
    const auto start = Clock::now();
    for (size_t pos = 0; pos < size; pos += 5000) {
        const size_t n = std::min<size_t>(5000, size - pos);
        if (decrypt)
            cipher.DecryptSpan(data + pos, n);
        else
            cipher.EncryptSpan(data + pos, n);
    }
    return Seconds(start);
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void RunCipher(const Buffers& buffers) {
    const std::vector<uint8_t>& text = buffers.text;
    const double mb = 1e6;

    // Key stream alone: ours over the whole buffer, the plain loop over a part.
    {
        std::vector<uint8_t> work(text);
        const double fast = KeyStreamSeconds(work.data(), work.size(), false);
        const double fastRate = static_cast<double>(work.size()) / fast / mb;
        Figure("cipher_keystream_encrypt", fastRate, "MB/s");
        // The encrypt pass overwrote work, so the text is put back; decryption is timed on plain
        // text, and only its time is used.
        std::copy(text.begin(), text.end(), work.begin());
        Figure("cipher_keystream_decrypt",
               static_cast<double>(work.size()) / KeyStreamSeconds(work.data(), work.size(), true) / mb,
               "MB/s");

        // The plain loop covers at most 30 million bytes. The speedup divides rates, not times, so
        // the two lengths may differ.
        const size_t plainBytes = std::min<size_t>(text.size(), 30u * 1000u * 1000u);
        reference::ReferenceCipher plain;
        plain.Init(kKey, settings::kFixedCipherKey);
        const auto start = Clock::now();
        for (size_t i = 0; i < plainBytes; ++i) work[i] = plain.Encrypt(text[i]);
        const double plainRate = static_cast<double>(plainBytes) / Seconds(start) / mb;
        Figure("cipher_keystream_plain_mod", plainRate, "MB/s");
        Figure("cipher_keystream_speedup", fastRate / plainRate, "x");
    }

    // EncodeFile + DecodeFile of the text buffer through files.
    const fs::path dir = fs::temp_directory_path() / ("bench_cipher_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path source = dir / "source.txt", image = dir / "image", restored = dir / "restored";
    WriteFile(source, text);

    // The mark is reset with the buffers already resident, and the resident size is taken as the
    // base, so the peak counts what the round trip adds. Without the reset, the growth of
    // ru_maxrss stands in, which stays 0 unless the process exceeds its earlier peak.
    const bool hwm = ResetPeak();
    const long baseKb = hwm ? ReadStatusKb("VmRSS") : 0;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);

    Work work;
    const auto start = Clock::now();
    const CipherResult encoded = EncodeFile(source, image, kKey, work);
    const double encodeSeconds = Seconds(start);
    const auto decodeStart = Clock::now();
    const CipherResult decoded = DecodeFile(image, restored, kKey, work);
    const double decodeSeconds = Seconds(decodeStart);
    const double total = Seconds(start);

    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double peakBytes = hwm ? static_cast<double>(ReadStatusKb("VmHWM") - baseKb) * 1024.0
                                 : static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024.0;
    if (!encoded.ok() || !decoded.ok())
        std::printf("cipher round trip failed: %s / %s\n", encoded.errorText.c_str(),
                    decoded.errorText.c_str());

    const size_t imageBytes = static_cast<size_t>(fs::file_size(image));
    // As long as the image, so that bare covers its bytes once in each direction, as the round
    // trip does.
    std::vector<uint8_t> same(imageBytes, 0x55);
    const double bare =
        KeyStreamSeconds(same.data(), same.size(), false) + KeyStreamSeconds(same.data(), same.size(), true);

    Figure("cipher_file_encode_seconds", encodeSeconds, "s");
    Figure("cipher_file_decode_seconds", decodeSeconds, "s");
    Figure("cipher_file_roundtrip_seconds", total, "s");
    Figure("cipher_file_image_size_ratio", static_cast<double>(imageBytes) / static_cast<double>(text.size()),
           "x");
    Figure("cipher_file_bare_keystream_seconds", bare, "s");
    Figure("cipher_file_roundtrip_vs_keystream", total / bare, "x");
    Figure("cipher_file_peak_memory", peakBytes / mb, "MB");
    Figure("cipher_file_peak_memory_vs_file", peakBytes / static_cast<double>(text.size()), "x");

    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace lockcore::bench
