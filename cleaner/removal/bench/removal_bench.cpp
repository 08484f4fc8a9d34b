// The removal's file phase, with the quarantine keeping every copy, against
// a bare loop of SetFileAttributes and DeleteFile over the same number of
// copies on the test drive; the quarantine's growth per copy removed; and
// the time the virus report takes for 10,000 findings; and the folders
// hidden beside those 10,000 copies, as the USB worm leaves them, shown
// again; and the opening of a quarantine of 100,000 records, in a process
// of its own so that its peak memory is the open's.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cleaner/frm_main_rows.h"
#include "cleaner/main_window_link.h"
#include "cleaner/removal/frm_report.h"
#include "cleaner/removal/removal.h"
#include "cleaner/removal/report_facts.h"
#include "cleaner/removal/unhide_folders.h"
#include "cleaner/removal/virus_report.h"
#include "cleaner/sample_list.h"
#include "common/controls.h"
#include "common/file_beside.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/message_loop.h"
#include "common/whole_file.h"
#include "common/window_work_host.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;  // 10,000 copies
// The timings of the removal are averaged over the rounds; the report's is the lower of the two.
constexpr int kRounds = 2;
const wchar_t kRoot[] = L"D:\\bench";
const wchar_t kSample[] = L"C:\\bench-samples\\virus.exe";

std::vector<uint8_t> SampleBytes() {
    std::vector<uint8_t> bytes(4321);
    // Byte 0 is 17, byte 1 is 148, byte 2 is 279 & 0xFF = 23. As 131 is odd, all 256 values occur
    // before the pattern repeats, and each run plants the same content.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 131 + 17) & 0xFF);
    return bytes;
}

// 10,000 copies of the sample below `set`, a few of them hidden, system and
// read-only as such copies often are; their paths.
std::vector<std::wstring> PlantCopies(const std::wstring& set, const std::vector<uint8_t>& bytes) {
    std::vector<std::wstring> paths;
    const std::wstring top = std::wstring(kRoot) + L"\\" + set;
    CreateDirectoryW(kRoot, nullptr);
    CreateDirectoryW(top.c_str(), nullptr);
    for (int f = 0; f < kFolders; ++f) {
        const std::wstring folder = top + L"\\dir" + std::to_wstring(f);
        CreateDirectoryW(folder.c_str(), nullptr);
        for (int n = 0; n < kFilesPerFolder; ++n) {
            const std::wstring path = folder + L"\\copy" + std::to_wstring(n) + L".exe";
            // An empty list stands for failure; main stops on it, so no figure is taken from a
            // half-planted set.
            if (!suite::WriteWholeFile(path, bytes)) return {};
            // Copies 0, 10, 20 and so on in each folder: 1,000 of the 10,000. The read-only ones
            // make both contenders clear the attributes before they can delete.
            if (n % 10 == 0)
                SetFileAttributesW(path.c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
            paths.push_back(path);
        }
    }
    return paths;
}

// A hidden folder beside each copy, named after it ("copy7" beside
// "copy7.exe"); their paths.
std::vector<std::wstring> PlantHiddenFolders(const std::vector<std::wstring>& copies) {
    std::vector<std::wstring> folders;
    for (const std::wstring& copy : copies) {
        // Cuts the four characters of ".exe", so every path passed in must end in an extension of
        // that length.
        const std::wstring folder = copy.substr(0, copy.size() - 4);
        // CreateDirectoryW also fails for a folder that already exists, so the drive must hold
        // none of these folders from an earlier run.
        if (!CreateDirectoryW(folder.c_str(), nullptr) ||
            !SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN))
            return {};
        folders.push_back(folder);
    }
    return folders;
}

size_t StillHidden(const std::vector<std::wstring>& folders) {
    return static_cast<size_t>(std::count_if(folders.begin(), folders.end(), [](const std::wstring& f) {
        const DWORD attributes = GetFileAttributesW(f.c_str());
        // A folder whose attributes cannot be read counts as hidden, so one that vanished fails
        // the check instead of passing as shown.
        return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    }));
}

size_t Remaining(const std::vector<std::wstring>& paths) {
    return static_cast<size_t>(std::count_if(paths.begin(), paths.end(),
                                             [](const std::wstring& p) { return suite::FileExists(p); }));
}

// Seconds on a clock with no fixed starting point; only the difference between two calls means
// anything.
double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double BareDelete(const std::vector<std::wstring>& paths) {
    const double start = Now();
    for (const std::wstring& path : paths) {
        // DeleteFile refuses a read-only file, so the attributes go first. The results of both
        // calls are left unread here; main counts the files that remain once the round is over.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    return Now() - start;
}

// The file phase over `paths` with a machine made once for the whole run.
double FilePhase(const std::vector<std::wstring>& paths, purgex::SystemRemoval& machine, bool& allGone) {
    std::vector<purgex::FileRow> rows;
    rows.reserve(paths.size());
    for (const std::wstring& path : paths) rows.push_back({path, true});
    // The rows are built before the clock starts, so that only RemoveFiles is timed.
    const double start = Now();
    std::vector<bool> keep;
    const bool done = purgex::RemoveFiles(rows, machine, keep);
    const double seconds = Now() - start;
    // A true entry in `keep` marks a row that was not dealt with, so one such entry, or a phase
    // that did not finish, makes the chunk count as failed.
    allGone = done && std::none_of(keep.begin(), keep.end(), [](bool k) { return k; });
    return seconds;
}

// The main window's records and the list views that show them: 10,000
// file findings.
class BenchResults final : public purgex::ScanResults {
public:
    // Makes four list views that are never shown, each with three columns. Only the last receives
    // rows, one per finding; the findings and the rows are added in step, as the scan's records
    // and lists have to match.
    BenchResults() {
        for (int i = 0; i < 4; ++i) {
            lists_[i] = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 400, 300, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
            const suite::ListView::Column column{L"", 1440};
            for (int c = 0; c < 3; ++c) suite::ListView(lists_[i]).AddColumns(&column, 1, 96);
        }
        samples_.push_back({kSample});
        for (size_t i = 0; i < kFindings; ++i) {
            // Finding 1234 becomes dir12\copy34.exe. The planted copies lie one folder deeper,
            // below their set's name, so these paths are text for the report and not files to be
            // removed.
            findings_.files.push_back({L"D:\\bench\\dir" + std::to_wstring(i / 100) + L"\\copy" +
                                       std::to_wstring(i % 100) + L".exe"});
            purgex::AddFindingRow(LVFILE(), findings_.files.back());
        }
    }
    ~BenchResults() {
        for (HWND list : lists_) DestroyWindow(list);
    }
    // The destructor destroys the windows, so a copy would destroy the same four handles twice.
    BenchResults(const BenchResults&) = delete;
    BenchResults& operator=(const BenchResults&) = delete;

    suite::ListView lstFile() const { return suite::ListView(lists_[0]); }
    suite::ListView LVREG() const { return suite::ListView(lists_[1]); }
    suite::ListView LVPRO() const { return suite::ListView(lists_[2]); }
    suite::ListView LVFILE() const { return suite::ListView(lists_[3]); }

    purgex::KillRequest KillRows() const override { return purgex::KillRowsOf(samples_, findings_, Lists()); }
    purgex::ReportInput ReportRows() const override { return purgex::ReportInputOf(samples_, findings_); }
    void RemoveDealt(const purgex::RemovalResult& result) override {
        purgex::RemoveDealtRows(findings_, Lists(), result);
    }
    void ReturnToIdle() override {}

    static constexpr size_t kFindings = 10000;

private:
    purgex::ResultLists Lists() const { return {lstFile(), LVREG(), LVPRO(), LVFILE()}; }

    HWND lists_[4] = {};
    std::vector<purgex::Sample> samples_;
    purgex::Findings findings_;
};

// As the main window builds it at the end of a scan: from its records, the
// sample's size and attributes read again, the clock, the text.
double ReportSeconds(const BenchResults& results, size_t& length) {
    const double start = Now();
    // The length goes back to main, which uses it to check that a full report was built.
    length = purgex::BuildVirusReport(results, purgex::CurrentReportClock()).size();
    return Now() - start;
}

constexpr size_t kQuarantineRecords = 100000;
const wchar_t kQuarantineFolder[] = L"C:\\bench-quarantine";
const wchar_t kOpenQuarantine[] = L"--open-quarantine";

// 100,000 file records with 60-character paths, signed with the store's
// own key, as its index.
bool PlantQuarantine(const std::string& fingerprint) {
    {
        // Opening has to leave key.pqk in the folder, as it is read next. The inner scope ends the
        // store before the index is replaced underneath it.
        purgex::quarantine::Store store(kQuarantineFolder);
        if (!store.Open()) return false;
    }
    const std::vector<uint8_t> keyFile = suite::ReadWholeFile(std::wstring(kQuarantineFolder) + L"\\key.pqk");
    purgex::quarantine::KeyState state;
    uint8_t secret[purgex::quarantine::kKeyBytes];
    purgex::quarantine::StoreKey key;
    if (!purgex::quarantine::ParseKeyFile(keyFile.data(), keyFile.size(), state, secret) || !key.Set(secret))
        return false;
    std::vector<purgex::quarantine::Item> items(kQuarantineRecords);
    for (size_t i = 0; i < items.size(); ++i) {
        purgex::quarantine::Item& item = items[i];
        // Ids run from 1 to 100,000, because 0 means "not kept" to the removal. IndexBytes is then
        // given 100,001, the first number past them.
        item.id = static_cast<uint32_t>(i + 1);
        // Each 1,000 records in a row share a time, which makes 100 different times in all.
        item.killTime = 0x01D9000000000000ull + i / 1000;
        std::wstring path = L"D:\\bench\\quarantine\\dir" + std::to_wstring(i / 100) + L"\\copy" +
                            std::to_wstring(i % 100) + L".exe";
        // Pads the name with x before ".exe" up to 60 characters. For record 1234 the path is 36
        // long, so 24 are inserted. The longest, with dir999 and a two-digit copy number, is 37,
        // so the count cannot go below zero.
        path.insert(path.size() - 4, 60 - path.size(), L'x');
        item.file = {path, FILE_ATTRIBUTE_ARCHIVE, 1, 2, 3, 4321, fingerprint};
    }
    const std::vector<uint8_t> index =
        purgex::quarantine::IndexBytes(static_cast<uint32_t>(items.size() + 1), items, key);
    return !index.empty() && suite::ReplaceWholeFile(std::wstring(kQuarantineFolder) + L"\\index.pqx", index);
}

// Gives 0 when the counters cannot be read; OpenQuarantine reports failure if its first reading is
// 0.
uint64_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize
                                                                                 : 0;
}

// In the process started for it: the store opened as the window opens it.
int OpenQuarantine() {
    // A process's peak never falls, so the first reading is taken before the store exists and the
    // difference is what opening it added.
    const uint64_t before = PeakWorkingSet();
    const double start = Now();
    purgex::quarantine::Store store(kQuarantineFolder);
    const bool opened = store.Open();
    const double seconds = Now() - start;
    const uint64_t after = PeakWorkingSet();
    std::printf("figure quarantine_open_100k_seconds %.3f s\n", seconds);
    std::printf("figure quarantine_open_100k_peak_mb %.1f MB\n",
                static_cast<double>(after - before) / (1024.0 * 1024.0));
    std::fflush(stdout);
    // The number of records is checked too, so that a store which opens without taking in the
    // planted index does not pass as a fast open. The exit code carries the result to the waiting
    // process.
    return opened && store.items().size() == kQuarantineRecords && before > 0 ? 0 : 1;
}

bool OpenQuarantineInItsOwnProcess() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quotes keep a program path with spaces as one argument; OpenQuarantineAsked expects
    // exactly two. The string is not const because CreateProcessW may write into the command line
    // it is given.
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + kOpenQuarantine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Handles are inherited, so the figures the child prints reach the same output as this
    // process's own.
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    // Starts as failure, so an exit code that cannot be read does not count as success.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0;
}

bool OpenQuarantineAsked() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    const bool asked = argv && count == 2 && std::wstring(argv[1]) == kOpenQuarantine;
    LocalFree(argv);
    return asked;
}

}  // namespace

int main() {
    // Comes before everything else: the child must neither start the whole benchmark again nor
    // raise its peak memory before the first reading.
    if (OpenQuarantineAsked()) return OpenQuarantine();
    suite::InitCommonControls();
    const std::vector<uint8_t> bytes = SampleBytes();
    CreateDirectoryW(L"C:\\bench-samples", nullptr);
    // The sample has to be on disk before TakeSample reads it on the next line. The copies are
    // planted from the same bytes, so the matcher recognises them.
    if (!suite::WriteWholeFile(kSample, bytes)) return 1;
    const purgex::SampleMatcher matcher({purgex::TakeSample(kSample)});

    // The two take turns folder by folder, each going first every other
    // time, so that a change in the machine's load falls on both alike.
    double bare = 0, phase = 0, unhide = 0;
    uint64_t storeGrowth = 0, copiesRemoved = 0;
    bool good = true;
    for (int round = 0; round < kRounds; ++round) {
        std::printf("round %d: planting...\n", round + 1);
        std::fflush(stdout);
        const std::vector<std::wstring> bareSet = PlantCopies(L"bare" + std::to_wstring(round), bytes);
        const std::vector<std::wstring> phaseSet = PlantCopies(L"phase" + std::to_wstring(round), bytes);
        const std::vector<std::wstring> hiddenSet = PlantHiddenFolders(phaseSet);
        if (bareSet.empty() || phaseSet.empty() || hiddenSet.empty()) return 1;
        suite::WindowWorkHost turns;  // the kill window's host, as it lets events run
        // Timing starts here so that opening the store and taking the snapshot of the processes
        // are charged to the file phase, as a real kill pays for them once.
        const double made = Now();
        purgex::quarantine::Store store;  // the machine's, as a kill uses it
        // The store may already hold copies from before, so its size is noted and only this
        // round's growth is counted.
        const uint64_t storeBefore = store.Open() ? store.TotalBytes() : 0;
        purgex::SystemRemoval machine(matcher, turns, store);  // its snapshot of the processes
        double roundBare = 0, roundPhase = Now() - made;
        for (int f = 0; f < kFolders; ++f) {
            // Chunk f covers one folder: for f = 3 it is paths 300 to 399, which PlantCopies put
            // in dir3.
            const auto from = static_cast<std::ptrdiff_t>(f) * kFilesPerFolder;
            const std::vector<std::wstring> bareChunk(bareSet.begin() + from,
                                                      bareSet.begin() + from + kFilesPerFolder);
            const std::vector<std::wstring> phaseChunk(phaseSet.begin() + from,
                                                       phaseSet.begin() + from + kFilesPerFolder);
            bool allGone = false;
            if (f % 2 == 0) {
                roundBare += BareDelete(bareChunk);
                roundPhase += FilePhase(phaseChunk, machine, allGone);
            } else {
                roundPhase += FilePhase(phaseChunk, machine, allGone);
                roundBare += BareDelete(bareChunk);
            }
            // One failure is remembered to the end: the rounds go on and print their figures, but
            // the exit code is 1.
            good = good && allGone;
        }
        // After the file phase: the folders the copies stood in for.
        const double unhiding = Now();
        // Once `good` is false the call is skipped, here and at Compact, so the figures count only
        // when the exit code is 0.
        good = good && purgex::UnhideWormFolders(phaseSet, turns, store);
        const double roundUnhide = Now() - unhiding;
        good = good && StillHidden(hiddenSet) == 0;
        unhide += roundUnhide;
        // As a kill ends: the journal into the index.
        const double compacting = Now();
        good = good && store.Compact();
        // Compacting is part of what a kill costs, so its time is added to the file phase. The
        // folders' time is kept apart as a figure of its own.
        roundPhase += Now() - compacting;
        storeGrowth += store.TotalBytes() - storeBefore;
        copiesRemoved += phaseSet.size();
        // Counts both sets, since this is the only check on what the bare loop deleted; a ratio
        // against deletions that failed would mean nothing.
        const size_t left = Remaining(bareSet) + Remaining(phaseSet);
        std::printf("round %d: bare %.3f s, file phase %.3f s, %zu files left, folders shown in %.3f s\n",
                    round + 1, roundBare, roundPhase, left, roundUnhide);
        good = good && left == 0;
        bare += roundBare;
        phase += roundPhase;
    }

    size_t length = 0;
    // Larger than any real time, so the first measurement replaces it. The minimum is kept because
    // other load can only make a build slower.
    double report = 1e9;
    const BenchResults results;
    for (int round = 0; round < kRounds; ++round) report = std::min(report, ReportSeconds(results, length));
    // More than 300,000 characters for the 10,000 findings; a shorter text cannot be the full
    // report and its time is not accepted.
    good = good && length > BenchResults::kFindings * 30;

    std::printf("figure removal_file_phase_seconds %.3f s\n", phase / kRounds);
    std::printf("figure bare_delete_seconds %.3f s\n", bare / kRounds);
    // Both sums cover the same rounds, so the ratio needs no averaging.
    std::printf("figure removal_files_over_bare_delete %.3f ratio\n", bare > 0 ? phase / bare : 0);
    std::printf("figure quarantine_bytes_per_copy %.0f bytes\n",
                copiesRemoved ? static_cast<double>(storeGrowth) / static_cast<double>(copiesRemoved) : 0);
    std::printf("figure report_build_seconds %.3f s\n", report);
    std::printf("figure unhide_folders_seconds %.3f s\n", unhide / kRounds);
    // Flushed before the child starts, so that its lines come after these in the shared output.
    std::fflush(stdout);

    // `good` stands last so that the quarantine is planted and its opening measured even when an
    // earlier step failed. The records carry the real sample's fingerprint.
    good = PlantQuarantine(matcher.samples()[0].fingerprint) && OpenQuarantineInItsOwnProcess() && good;
    return good ? 0 : 1;
}
