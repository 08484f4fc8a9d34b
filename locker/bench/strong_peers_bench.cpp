// Sealdex's strong lock and Latchkin's strong restore of one file, in this
// process as the lock and restore benchmarks time them: the lock with its
// read-back, the restore with its checks and its writing. Both at the
// format's lowest key derivation (100,000 rounds) and at the 600,000 a lock
// stores; scripts/peers-bench times the peers on the same file.
//   strong_peers_bench text FILE          writes the lock benchmark's 100 MiB text
//   strong_peers_bench KIND FILE RUNS     the best of RUNS locks and restores,
//                                         as figures named after KIND
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_find.h"
#include "common/handles.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "locker/bench/bench_text.h"
#include "locker/lock_operation.h"
#include "locker/stub_image.h"
#include "stub/restore.h"

namespace {

constexpr size_t kTextBytes = 100u << 20;
const wchar_t kPassword[] = L"bench-Password-1";

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

class QuietLockHost : public sealdex::LockHost {
public:
    sealdex::OriginalFile OriginalFileChoice() override { return sealdex::OriginalFile::Delete; }
};

// "Save" into a fixed folder, without messages.
class QuietRestoreHost : public latchkin::RestoreHost {
public:
    explicit QuietRestoreHost(std::wstring folder) : folder_(std::move(folder)) {}
    void ShowMessage(const std::wstring& text, const wchar_t*, UINT) override { last_ = text; }
    std::wstring ChooseFolder() override { return folder_; }
    std::wstring Templates() override { return folder_; }
    const std::wstring& last() const { return last_; }

private:
    std::wstring folder_;
    std::wstring last_;
};

// Byte for byte, a block at a time: the files are too big to hold twice.
bool SameBytes(const std::wstring& a, const std::wstring& b) {
    const auto open = [](const std::wstring& path) {
        return suite::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    };
    suite::UniqueHandle first = open(a), second = open(b);
    if (!first || !second) return false;
    std::vector<uint8_t> x(1u << 20), y(1u << 20);
    for (;;) {
        DWORD gotX = 0, gotY = 0;
        if (!ReadFile(first.get(), x.data(), static_cast<DWORD>(x.size()), &gotX, nullptr) ||
            !ReadFile(second.get(), y.data(), static_cast<DWORD>(y.size()), &gotY, nullptr) || gotX != gotY)
            return false;
        if (gotX == 0) return true;
        if (!std::equal(x.begin(), x.begin() + gotX, y.begin())) return false;
    }
}

// The count the locked file's head stores, so that a figure is known to be
// of the rounds it names.
uint32_t StoredIterations(const std::wstring& lockedPath) {
    const auto description = lockcore::ReadDescriptionFile(std::filesystem::path(lockedPath));
    lockcore::StrongLocated located;
    if (!description || !lockcore::LocateStrong(*description, located)) return 0;
    return located.head.iterations;
}

struct Best {
    double lock = 1e9;
    double restore = 1e9;
    uint64_t lockedBytes = 0;
};

// One lock and restore of a copy of `original`, beside it; false (after
// saying why) when either fails or the restored file differs.
bool LockAndRestore(const std::wstring& original, const std::wstring& folder, uint32_t rounds,
                    const std::vector<uint8_t>& stub, Best& best) {
    const std::wstring name = original.substr(original.rfind(L'\\') + 1);
    const std::wstring path = folder + L"\\" + name;
    const std::wstring restoredFolder = folder + L"\\restored";
    const std::wstring restored = restoredFolder + L"\\" + name;
    CreateDirectoryW(restoredFolder.c_str(), nullptr);
    DeleteFileW(restored.c_str());
    if (!CopyFileW(original.c_str(), path.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy %ls\n", original.c_str());
        return false;
    }

    sealdex::SetStrongIterations(rounds);
    sealdex::LockRequest request;
    request.path = path;
    request.password = kPassword;
    request.strong = true;
    request.stub = stub;
    QuietLockHost lockHost;
    double start = Now();
    const sealdex::LockOutcome locked = sealdex::LockSelectedFile(request, lockHost);
    const double lockSeconds = Now() - start;
    if (locked.result != sealdex::LockResult::Locked) {
        std::fprintf(stderr, "the strong lock failed: %ls\n", locked.message.c_str());
        return false;
    }
    if (StoredIterations(locked.lockedPath) != rounds) {
        std::fprintf(stderr, "the locked file does not store %u rounds\n", rounds);
        return false;
    }

    QuietRestoreHost restoreHost(restoredFolder);
    start = Now();
    const latchkin::RestoreResult result =
        latchkin::RestoreFile(locked.lockedPath, kPassword, latchkin::RestoreAction::Save, restoreHost);
    const double restoreSeconds = Now() - start;
    if (result.outcome != latchkin::RestoreOutcome::Restored) {
        std::fprintf(stderr, "the strong restore failed: %ls\n", restoreHost.last().c_str());
        return false;
    }
    if (!SameBytes(original, restored)) {
        std::fprintf(stderr, "the restored file differs from the original\n");
        return false;
    }
    best.lock = std::min(best.lock, lockSeconds);
    best.restore = std::min(best.restore, restoreSeconds);
    best.lockedBytes = suite::FileSize(locked.lockedPath).value_or(0);
    DeleteFileW(locked.lockedPath.c_str());
    DeleteFileW(restored.c_str());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"text") == 0)
        return suite::WriteWholeFile(argv[2], sealdex::bench::BenchText(kTextBytes)) ? 0 : 1;
    if (argc != 4) {
        std::fprintf(stderr, "usage: strong_peers_bench text FILE | KIND FILE RUNS\n");
        return 2;
    }
    const std::wstring kind = argv[1], original = argv[2];
    const int runs = std::max(1, _wtoi(argv[3]));
    const std::wstring folder = original + L".strong";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::vector<uint8_t> stub = sealdex::LoadStubImage();

    struct Count {
        uint32_t rounds;
        const wchar_t* suffix;  // of the figures' names
    };
    const Count kCounts[] = {{lockcore::kStrongMinIterations, L"_100k"}, {lockcore::kStrongIterations, L""}};
    for (const Count& count : kCounts) {
        Best best;
        for (int run = 0; run < runs; ++run)
            if (!LockAndRestore(original, folder, count.rounds, stub, best)) return 1;
        std::printf("figure strong_lock%ls_seconds_%ls %.3f s\n", count.suffix, kind.c_str(), best.lock);
        std::printf("figure strong_restore%ls_seconds_%ls %.3f s\n", count.suffix, kind.c_str(),
                    best.restore);
        if (count.rounds == lockcore::kStrongIterations)
            std::printf("figure strong_locked_mb_%ls %.3f MB\n", kind.c_str(),
                        static_cast<double>(best.lockedBytes) / 1e6);
    }
    RemoveDirectoryW((folder + L"\\restored").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
