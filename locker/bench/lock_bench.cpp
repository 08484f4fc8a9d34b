// The lock (enciphered, original deleted, read-back check included), and the
// strong lock (its key derivation and read-back included), against EncodeFile
// alone on the same 100 MB file. Each runs in a process of its own, so that
// each peak of memory is its own.
//   lock_bench               makes the file, runs all three, prints the figures
//   lock_bench encode|lock|strong FILE RESULT   one measurement, written to RESULT
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "lockcore/cipher.h"
#include "lockcore/derive.h"
#include "locker/bench/bench_text.h"
#include "locker/lock_operation.h"
#include "locker/stub_image.h"

namespace {

// 100 << 20 is 104,857,600 bytes. The memory figures are divided by it, so a growth of 209,715,200
// bytes prints as 2.000.
constexpr size_t kFileBytes = 100u << 20;
constexpr int kRuns = 3;
const wchar_t kFolder[] = L"D:\\lockbench";

// The counter has no meaningful zero point, so a single value says nothing and callers subtract
// two of them.
double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The peak is the highest working set since the process began and never falls again. Measurements
// sharing a process would therefore inherit each other's peak, which is why RunChild gives each
// its own.
size_t ResidentBytes(bool peak) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

class QuietHost : public sealdex::LockHost {
public:
    // With the original deleted, the path must be free after a lock; wmain tests for that before
    // it accepts the run.
    sealdex::OriginalFile OriginalFileChoice() override { return sealdex::OriginalFile::Delete; }
};

const char kPassword[] = "bench-Password-1";
const char kHint[] = "No hint!";

// One measurement in this process: seconds and the growth of resident memory.
int Measure(const std::wstring& mode, const std::wstring& file, const std::wstring& result) {
    // Loaded before the memory baseline and the clock, so that reading the stub is not timed. The
    // encode mode loads it too, which gives all three modes the same starting point.
    std::vector<uint8_t> stub = sealdex::LoadStubImage();
    const size_t before = ResidentBytes(false);
    const double start = Now();
    bool ok = false;
    if (mode == L"encode") {
        lockcore::Work work;
        const std::string name = "data.bin";
        // The output goes beside the input as FILE.kvr, the name wmain deletes after the run.
        ok = lockcore::EncodeFile(file, file + L".kvr", lockcore::ContentKey(kPassword, kHint, name), work)
                 .ok();
    } else {
        sealdex::LockRequest request;
        request.path = file;
        request.password = L"bench-Password-1";
        request.encipher = true;
        // Whatever mode is not "encode" comes through this branch, and the word "strong" alone
        // turns the strong lock on.
        request.strong = mode == L"strong";
        request.stub = std::move(stub);
        QuietHost host;
        const auto outcome = sealdex::LockSelectedFile(request, host);
        ok = outcome.result == sealdex::LockResult::Locked;
        if (!ok) std::fprintf(stderr, "lock: %ls\n", outcome.message.c_str());
    }
    const double seconds = Now() - start;
    // A peak is at least as large as any working set read earlier in the process, so this unsigned
    // subtraction cannot wrap.
    const size_t growth = ResidentBytes(true) - before;
    FILE* out = _wfopen(result.c_str(), L"w");
    if (!out) return 1;
    // One line of three fields, such as "1 0.512000 4096": success, seconds, bytes of growth.
    // RunChild scans them in this order, so the two formats must change together.
    std::fprintf(out, "%d %.6f %zu\n", ok ? 1 : 0, seconds, growth);
    std::fclose(out);
    return ok ? 0 : 1;
}

// The defaults describe a failed measurement. RunChild returns them untouched when the child
// cannot be started or its result cannot be opened.
struct Figures {
    bool ok = false;
    double seconds = 0;
    size_t growth = 0;
};

// Starts this same program with three arguments, which makes argc 4 and sends the child into
// Measure, then reads the figures back from the result file named after the mode.
Figures RunChild(const wchar_t* mode, const std::wstring& file) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring result = std::wstring(kFolder) + L"\\" + mode + L".result";
    // The program's path comes first so that the mode lands in argv[1], and the paths are quoted
    // so that a space cannot split them. CreateProcessW may write into its command line, hence a
    // string that is not const.
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" " + mode + L" \"" + file + L"\" \"" + result + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    Figures figures;
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return figures;
    // The child closes its result file before it ends, so after this wait the line can be read
    // whole.
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    FILE* in = _wfopen(result.c_str(), L"r");
    if (!in) return figures;
    int ok = 0;
    // All three fields must parse; a short or garbled line leaves ok false.
    if (std::fscanf(in, "%d %lf %zu", &ok, &figures.seconds, &figures.growth) == 3) figures.ok = ok == 1;
    std::fclose(in);
    return figures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4) return Measure(argv[1], argv[2], argv[3]);

    CreateDirectoryW(kFolder, nullptr);
    const std::wstring file = std::wstring(kFolder) + L"\\data.bin";
    // Kept for the whole program, because each lock deletes the file and it has to be written
    // again from here.
    const std::vector<uint8_t> content = sealdex::bench::BenchText(kFileBytes);
    // The machine is shared: the best of a few runs of each is the figure.
    Figures encode, lock, strong;
    bool good = true;
    for (int run = 0; run < kRuns && good; ++run) {
        if (!suite::WriteWholeFile(file, content)) {
            std::fprintf(stderr, "cannot write the test file\n");
            return 1;
        }
        // EncodeFile goes first because it leaves the input in place for the lock that follows.
        // The lock removes it, so the strong lock needs a fresh copy.
        const Figures e = RunChild(L"encode", file);
        DeleteFileW((file + L".kvr").c_str());
        const Figures l = RunChild(L"lock", file);
        DeleteFileW((file + L".exe").c_str());
        // Failing attributes are the proof that the original was deleted. The test for seconds
        // above zero protects the ratios below, which divide by the encode time.
        good = e.ok && l.ok && e.seconds > 0 && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES;
        const bool rewritten = suite::WriteWholeFile(file, content);
        const Figures st = RunChild(L"strong", file);
        DeleteFileW((file + L".exe").c_str());
        good = good && rewritten && st.ok && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES;
        std::printf(
            "run %d: EncodeFile %.3f s, lock %.3f s, strong lock %.3f s; memory %.3f, %.3f and %.3f of the "
            "file\n",
            run + 1, e.seconds, l.seconds, st.seconds, static_cast<double>(e.growth) / kFileBytes,
            static_cast<double>(l.growth) / kFileBytes, static_cast<double>(st.growth) / kFileBytes);
        // Times start at 0, which no run could beat, so the first run is taken as it is and later
        // ones only when faster. Memory goes the other way: the largest growth of the runs is
        // kept.
        if (run == 0 || st.seconds < strong.seconds) strong.seconds = st.seconds;
        strong.growth = std::max(strong.growth, st.growth);
        if (run == 0 || e.seconds < encode.seconds) encode.seconds = e.seconds;
        if (run == 0 || l.seconds < lock.seconds) lock.seconds = l.seconds;
        encode.growth = std::max(encode.growth, e.growth);
        lock.growth = std::max(lock.growth, l.growth);
    }
    std::printf("file: %zu bytes\n", kFileBytes);
    std::printf("figure encodefile_seconds %.3f s\n", encode.seconds);
    std::printf("figure lock_seconds %.3f s\n", lock.seconds);
    // After a failed run the encode time may be 0, so the ratio is printed as 0 instead of being
    // divided.
    std::printf("figure lock_over_encodefile %.3f ratio\n", good ? lock.seconds / encode.seconds : 0.0);
    std::printf("figure strong_lock_seconds %.3f s\n", strong.seconds);
    std::printf("figure strong_lock_over_encodefile %.3f ratio\n",
                good ? strong.seconds / encode.seconds : 0.0);
    std::printf("figure strong_lock_peak_memory_vs_file %.3f ratio\n",
                static_cast<double>(strong.growth) / static_cast<double>(kFileBytes));
    std::printf("figure encodefile_peak_memory_vs_file %.3f ratio\n",
                static_cast<double>(encode.growth) / static_cast<double>(kFileBytes));
    std::printf("figure lock_peak_memory_vs_file %.3f ratio\n",
                static_cast<double>(lock.growth) / static_cast<double>(kFileBytes));
    return good ? 0 : 1;
}
