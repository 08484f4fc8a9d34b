// Benchmark section: MD5 against OpenSSL, HE3 against zstd level 1.
// Throughputs in MB/s with MB = 1,000,000 bytes, best of three runs; the
// decoders' best of seven, HE3's and zstd's runs taken in turn.
//
// HE3 works in place on a std::vector, so each call allocates its 100 MB
// output; glibc serves such blocks with a fresh mmap every time, and the page
// faults on first touch then cost as much as the coding itself on this VM.
// zstd writes into buffers the caller allocated once. For a like-for-like
// steady-state figure the section keeps freed memory in the heap while it
// runs (no mmap, no trim: the first run warms it), gives the
// memory back at its end, and also prints HE3's first, cold run.
#include <malloc.h>
#include <openssl/evp.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "lockcore/bench/bench.h"
#include "lockcore/he3.h"
#include "lockcore/md5.h"

namespace lockcore::bench {
namespace {

constexpr int kRuns = 3;

void Figure(const char* name, double value, const char* unit) {
    std::printf("figure %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double MbPerSecond(size_t bytes, double seconds) {
    return static_cast<double>(bytes) / 1e6 / seconds;
}

template <typename Run>
double Seconds(Run run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double ThreadCpuSeconds();

// Best time of kRuns calls of `run`; `prepare` (untimed) runs before each.
// `first`, when given, receives the time of the first run; `cpu`, the best
// thread CPU time, which a loaded machine disturbs less than the clock.
template <typename Prepare, typename Run>
double BestSeconds(Prepare prepare, Run run, double* first = nullptr, double* cpu = nullptr) {
    double best = 1e30, bestCpu = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const double c0 = ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bestCpu = std::min(bestCpu, ThreadCpuSeconds() - c0);
        if (i == 0 && first) *first = s;
        if (s < best) best = s;
    }
    if (cpu) *cpu = bestCpu;
    return best;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

std::string OpenSslMd5Text(const std::vector<uint8_t>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        Fail("OpenSSL MD5 failed");
    uint8_t d[16];
    for (int i = 0; i < 16; ++i) d[i] = digest[i];
    return DigestToText(d);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void RunMd5(const std::vector<uint8_t>& data) {
    const std::string_view view(reinterpret_cast<const char*>(data.data()), data.size());
    std::string ours, theirs;
    // Runs alternate so that a change of machine load hits both alike; the
    // thread's CPU time is kept too, as it does not count time spent waiting
    // for a core on a loaded machine.
    double tOurs = 1e30, tTheirs = 1e30, cOurs = 1e30, cTheirs = 1e30;
    for (int i = 0; i < 5; ++i) {
        double c0 = ThreadCpuSeconds();
        tOurs = std::min(tOurs, Seconds([&] { ours = MD5OfText(view); }));
        double c1 = ThreadCpuSeconds();
        cOurs = std::min(cOurs, c1 - c0);
        tTheirs = std::min(tTheirs, Seconds([&] { theirs = OpenSslMd5Text(data); }));
        cTheirs = std::min(cTheirs, ThreadCpuSeconds() - c1);
    }
    if (ours != theirs) Fail("MD5 digests differ from OpenSSL");
    const double a = MbPerSecond(data.size(), tOurs), b = MbPerSecond(data.size(), tTheirs);
    Figure("md5_lockcore", a, "MB/s");
    Figure("md5_openssl", b, "MB/s");
    Figure("md5_ratio_lockcore_vs_openssl", a / b, "x");
    Figure("md5_lockcore_cpu", MbPerSecond(data.size(), cOurs), "MB/s");
    Figure("md5_openssl_cpu", MbPerSecond(data.size(), cTheirs), "MB/s");
    Figure("md5_ratio_lockcore_vs_openssl_cpu", cTheirs / cOurs, "x");
}

struct CodecFigures {
    double encode = 0, decode = 0;          // MB/s of uncompressed bytes, best run
    double encodeCold = 0, decodeCold = 0;  // MB/s, first run
    double decodeCpu = 0;                   // MB/s of thread CPU time, best run
    size_t compressed = 0;
};

// Best and first of several timed runs, by the clock and by thread CPU time.
struct Timing {
    double best = 1e30, first = 0, cpu = 1e30;
    int runs = 0;
    template <typename Run>
    void Time(Run run) {
        const double c0 = ThreadCpuSeconds();
        const double s = Seconds(run);
        cpu = std::min(cpu, ThreadCpuSeconds() - c0);
        if (runs++ == 0) first = s;
        best = std::min(best, s);
    }
};

// Decoding runs of the two codecs alternate, and each keeps its best, so that
// a change of machine load during the section hits both alike.
constexpr int kDecodeRuns = 7;

void RunCodecs(const char* kind, const std::vector<uint8_t>& data) {
    CodecFigures he3, zstd;

    // HE3 works in place: each run starts from a fresh copy (untimed).
    std::vector<uint8_t> work;
    const double tEncode = BestSeconds([&] { work = data; },
                                       [&] {
                                           Work w;
                                           if (HuffmanEncode(work, w) != He3Status::Ok)
                                               Fail("HE3 encode failed");
                                       },
                                       &he3.encodeCold);
    const std::vector<uint8_t> encoded = work;
    he3.compressed = encoded.size();
    he3.encode = MbPerSecond(data.size(), tEncode);
    he3.encodeCold = MbPerSecond(data.size(), he3.encodeCold);

    std::vector<uint8_t> compressed(ZSTD_compressBound(data.size()));
    std::vector<uint8_t> restored(data.size());
    size_t size = 0;
    zstd.encode =
        MbPerSecond(data.size(), BestSeconds([] {},
                                             [&] {
                                                 size = ZSTD_compress(compressed.data(), compressed.size(),
                                                                      data.data(), data.size(), 1);
                                                 if (ZSTD_isError(size)) Fail("zstd compress failed");
                                             }));
    zstd.compressed = size;

    Timing he3Decode, zstdDecode;
    for (int i = 0; i < kDecodeRuns; ++i) {
        work = encoded;
        he3Decode.Time([&] {
            Work w;
            if (HuffmanDecode(work, w) != He3Status::Ok) Fail("HE3 decode failed");
        });
        if (work != data) Fail("HE3 round trip differs");
        zstdDecode.Time([&] {
            const size_t r = ZSTD_decompress(restored.data(), restored.size(), compressed.data(), size);
            if (ZSTD_isError(r) || r != data.size()) Fail("zstd decompress failed");
        });
        if (restored != data) Fail("zstd round trip differs");
    }
    he3.decode = MbPerSecond(data.size(), he3Decode.best);
    he3.decodeCold = MbPerSecond(data.size(), he3Decode.first);
    he3.decodeCpu = MbPerSecond(data.size(), he3Decode.cpu);
    zstd.decode = MbPerSecond(data.size(), zstdDecode.best);
    zstd.decodeCpu = MbPerSecond(data.size(), zstdDecode.cpu);

    const std::string k(kind);
    const auto name = [&](const char* what) { return std::string(what) + "_" + k; };
    Figure(name("he3_encode").c_str(), he3.encode, "MB/s");
    Figure(name("he3_decode").c_str(), he3.decode, "MB/s");
    Figure(name("he3_encode_cold").c_str(), he3.encodeCold, "MB/s");
    Figure(name("he3_decode_cold").c_str(), he3.decodeCold, "MB/s");
    Figure(name("zstd1_compress").c_str(), zstd.encode, "MB/s");
    Figure(name("zstd1_decompress").c_str(), zstd.decode, "MB/s");
    Figure(name("ratio_he3_encode_vs_zstd1_compress").c_str(), he3.encode / zstd.encode, "x");
    Figure(name("ratio_he3_decode_vs_zstd1_decompress").c_str(), he3.decode / zstd.decode, "x");
    Figure(name("ratio_he3_decode_vs_zstd1_decompress_cpu").c_str(), he3.decodeCpu / zstd.decodeCpu, "x");
    Figure(name("he3_size").c_str(),
           100.0 * static_cast<double>(he3.compressed) / static_cast<double>(data.size()), "%");
    Figure(name("zstd1_size").c_str(),
           100.0 * static_cast<double>(zstd.compressed) / static_cast<double>(data.size()), "%");
}

}  // namespace

void RunMd5AndHe3(const Buffers& buffers) {
    RunMd5(buffers.text);
    mallopt(M_MMAP_MAX, 0);              // large blocks from the heap ...
    mallopt(M_TRIM_THRESHOLD, 1 << 30);  // ... kept when freed
    RunCodecs("text", buffers.text);
    RunCodecs("random", buffers.random);
    mallopt(M_MMAP_MAX, 65536);  // glibc's defaults again
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);  // and the memory back to the system
}

}  // namespace lockcore::bench
