// The disk phase as the main window runs it (its status bar, its host of
// long work, its events), against bare file searches of the same tree on the
// test drive. Prints:
//   disk_phase_over_bare_walks  what the phase costs over walking the tree
//                               once per extension: the best of the rounds
//                               of each, since other work on the machine
//                               only ever adds time
//   disk_max_event_gap_ms       the longest time an event waited for its turn
//                               during the walk, with one always waiting
//   disk_phase_100k_samples_over_1
//                               the walk and match of the disk phase with
//                               100,001 samples from a fingerprint list (all
//                               but one of sizes no file has) over the same
//                               with that one: the size prefilter is a lookup
//                               whatever the number of samples. The report,
//                               whose length grows with the samples, is left
//                               out of both.
// Ends with 0 when every disk phase listed every planted copy exactly once.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cleaner/frm_main.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/message_loop.h"
#include "window_driver.h"

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubFolders = 99;      // 50 + 50 * 99 = 5,000 folders
constexpr int kFilesPerFolder = 20;  // 100,000 files
constexpr int kRounds = 8;
const wchar_t kRoot[] = L"D:\\bench";
const wchar_t kSampleExe[] = L"C:\\bench-samples\\virus.exe";
const wchar_t kSampleScr[] = L"C:\\bench-samples\\virus.scr";
constexpr int kExtensions = 2;  // exe and scr

uint32_t g_seed = 2463534242u;
uint32_t NextRandom() {
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 17;
    g_seed ^= g_seed << 5;
    return g_seed;
}

std::vector<uint8_t> Bytes(size_t size, uint32_t tag) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + tag) & 0xFF);
    return bytes;
}

// Mostly other extensions; one file in ten an .exe and one in twenty an .scr
// of other sizes, a few of a sample's size but other content, and a handful
// of real copies, whose paths it gives.
std::vector<std::wstring> BuildTree(const std::vector<uint8_t>& exeSample,
                                    const std::vector<uint8_t>& scrSample) {
    CreateDirectoryW(kRoot, nullptr);
    std::vector<std::wstring> copies;
    int fileNumber = 0;
    auto fill = [&](const std::wstring& folder) {
        CreateDirectoryW(folder.c_str(), nullptr);
        for (int f = 0; f < kFilesPerFolder; ++f, ++fileNumber) {
            const uint32_t r = NextRandom() % 100;
            const wchar_t* extension = r < 10 ? L"exe" : r < 15 ? L"scr" : r < 50 ? L"dll" : L"txt";
            const std::wstring path = folder + L"\\file" + std::to_wstring(f) + L"." + extension;
            std::vector<uint8_t> bytes = Bytes(200 + NextRandom() % 3000, NextRandom());
            if (r < 15 && fileNumber % 997 == 0) {
                bytes = r < 10 ? exeSample : scrSample;  // a copy
                copies.push_back(path);
            } else if (r < 15 && fileNumber % 101 == 0) {
                bytes = r < 10 ? exeSample : scrSample;  // the size of a sample, other content
                bytes[bytes.size() / 2] ^= 0x5A;
            }
            suite::WriteWholeFile(path, bytes);
        }
    };
    for (int t = 0; t < kTopFolders; ++t) {
        const std::wstring top = std::wstring(kRoot) + L"\\top" + std::to_wstring(t);
        fill(top);
        for (int s = 0; s < kSubFolders; ++s) fill(top + L"\\sub" + std::to_wstring(s));
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

// The reference: every folder's entries listed once, nothing examined.
size_t BareWalk(const std::wstring& folder) {
    size_t entries = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        ++entries;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != L'.')
            entries += BareWalk(folder + L"\\" + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND ControlOf(HWND window, purgex::Ctl id) {
    return testsupport::WindowDriver(window).Control(id);
}

// Keeps one event always waiting for the window's thread, from a thread of
// its own: each event is posted as soon as the last one has run. The longest
// time between two of them running is the longest time the user waited.
class EventWaiter {
public:
    EventWaiter() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BenchEventWaiter";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ran_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    ~EventWaiter() {
        DestroyWindow(window_);
        CloseHandle(ran_);
    }

    void Start() {
        longest_ = 0;
        last_ = Now();
        going_ = true;
        poster_ = std::thread([this] {
            while (going_) {
                PostMessageW(window_, WM_APP, 0, 0);
                while (going_ && WaitForSingleObject(ran_, 50) == WAIT_TIMEOUT) {
                }
            }
        });
    }
    // The longest wait in milliseconds, the time since the last event
    // included.
    double Stop() {
        Ran();  // before the poster is waited for
        going_ = false;
        poster_.join();
        const double longest = longest_;
        suite::PumpPendingMessages();  // the last event posted, still waiting
        return longest * 1000.0;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
        auto* self = reinterpret_cast<EventWaiter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            self->Ran();
            SetEvent(self->ran_);
        }
        return 0;
    }
    void Ran() {
        const double now = Now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    HWND window_ = nullptr;
    HANDLE ran_ = nullptr;
    std::thread poster_;
    std::atomic<bool> going_{false};
    double last_ = 0;
    double longest_ = 0;
};

// One scan through the window, the way the user starts it; the disk phase
// runs inside the last tick of the memory animation. Gives its seconds and
// the rows it listed, sorted.
double DiskPhase(purgex::frmMain& window, EventWaiter* waiter, std::vector<std::wstring>& found) {
    HWND start = ControlOf(window.handle(), purgex::Ctl::cmdStart);
    window.ReturnToIdle();
    SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(start), BN_CLICKED),
                 reinterpret_cast<LPARAM>(start));
    for (int tick = 0; tick < 100; ++tick)
        SendMessageW(window.handle(), WM_TIMER, static_cast<WPARAM>(purgex::Timer::tmrREG), 0);
    for (int tick = 0; tick < 99; ++tick)
        SendMessageW(window.handle(), WM_TIMER, static_cast<WPARAM>(purgex::Timer::tmrPRO), 0);
    if (waiter) waiter->Start();
    const double begin = Now();
    SendMessageW(window.handle(), WM_TIMER, static_cast<WPARAM>(purgex::Timer::tmrPRO), 0);
    const double seconds = Now() - begin;
    found.clear();
    const suite::ListView rows(ControlOf(window.handle(), purgex::Ctl::LVFILE));
    if (window.state() == purgex::ScanState::Finished)
        for (int row = 0; row < rows.Count(); ++row) found.push_back(rows.Cell(row, 0));
    std::sort(found.begin(), found.end());
    return seconds;
}

constexpr int kListRounds = 6;
constexpr int kManyListSamples = 100000;

// A main window whose samples are one list line (the .exe sample's), and
// with `more` further lines of distinct sizes no file of the tree has.
bool PrepareListWindow(purgex::frmMain& window, const std::vector<uint8_t>& exeSample, int more) {
    window.SetEvents({nullptr, nullptr, [] {}});  // no report: its length grows with the samples
    if (!window.Create(SW_SHOWNOACTIVATE)) return false;
    window.SetDrives({L"D:"});
    std::vector<purgex::ListedSample> lines{{suite::DigestText(exeSample), exeSample.size(), L"bench.exe"}};
    for (int i = 0; i < more; ++i) {
        char fingerprint[33];
        std::snprintf(fingerprint, sizeof(fingerprint), "%032X", i + 1);
        // The tree's files are below 3,500 bytes.
        lines.push_back({fingerprint, static_cast<uint64_t>(4000 + i), L"absent " + std::to_wstring(i)});
    }
    if (window.AddListedSamples(lines) != lines.size()) return false;
    // The sample list's first paint after the load belongs to the load.
    UpdateWindow(window.handle());
    suite::PumpPendingMessages();
    return true;
}

// The disk phase with one list sample against the same with 100,001, in
// alternate rounds so that other work on the machine weighs on both alike;
// the best round of each. False when a phase did not list exactly the
// copies of the .exe sample.
bool ListSamplePhases(const std::vector<uint8_t>& exeSample, const std::vector<std::wstring>& copies) {
    std::vector<std::wstring> exeCopies;
    for (const std::wstring& copy : copies)
        if (copy.size() > 4 && copy.compare(copy.size() - 4, 4, L".exe") == 0) exeCopies.push_back(copy);

    purgex::frmMain oneWindow, manyWindow;
    std::printf("adding %d list samples...\n", kManyListSamples + 1);
    std::fflush(stdout);
    const double loadBegin = Now();
    if (!PrepareListWindow(manyWindow, exeSample, kManyListSamples)) return false;
    const double load = Now() - loadBegin;
    if (!PrepareListWindow(oneWindow, exeSample, 0)) return false;

    bool good = true;
    double one = 1e30, many = 1e30;
    std::vector<std::wstring> found;
    for (int round = 0; round < kListRounds; ++round) {
        const double a = DiskPhase(oneWindow, nullptr, found);
        good = good && found == exeCopies;
        const double b = DiskPhase(manyWindow, nullptr, found);
        good = good && found == exeCopies;
        std::printf("list round %d: 1 sample %.3f s, %d samples %.3f s, %zu rows\n", round + 1, a,
                    kManyListSamples + 1, b, found.size());
        one = std::min(one, a);
        many = std::min(many, b);
    }

    std::printf("figure disk_phase_1_list_sample_seconds %.3f s\n", one);
    std::printf("figure disk_phase_100k_list_samples_seconds %.3f s\n", many);
    std::printf("figure disk_phase_100k_samples_over_1 %.3f ratio\n", many / one);
    std::printf("figure list_samples_100k_load_seconds %.3f s\n", load);
    if (!good) std::printf("a phase with list samples did not list exactly the copies of the .exe sample\n");
    return good;
}

}  // namespace

int main() {
    suite::InitCommonControls();

    const std::vector<uint8_t> exeSample = Bytes(2345, 7);
    const std::vector<uint8_t> scrSample = Bytes(3456, 9);
    CreateDirectoryW(L"C:\\bench-samples", nullptr);
    suite::WriteWholeFile(kSampleExe, exeSample);
    suite::WriteWholeFile(kSampleScr, scrSample);

    std::printf("building the tree...\n");
    std::fflush(stdout);
    const std::vector<std::wstring> copies = BuildTree(exeSample, scrSample);
    const size_t entries = BareWalk(kRoot);  // warms the caches for every measurement
    std::printf("tree: %zu entries, %zu copies\n", entries, copies.size());

    purgex::frmMain window;
    if (!window.Create(SW_SHOWNOACTIVATE) || !window.AddSample(kSampleExe) || !window.AddSample(kSampleScr)) {
        std::printf("the main window could not be made ready\n");
        return 1;
    }
    suite::ListBox(ControlOf(window.handle(), purgex::Ctl::Drive1)).SetTexts({L"D:\\"});

    bool good = true;
    double bestDisk = 1e30, bestBare = 1e30;
    std::vector<std::wstring> found;
    for (int round = 0; round < kRounds; ++round) {
        const double phase = DiskPhase(window, nullptr, found);
        const double t = Now();
        for (int e = 0; e < kExtensions; ++e) BareWalk(L"D:");
        const double walks = Now() - t;
        std::printf("round %d: disk phase %.3f s, bare walks %.3f s, %zu rows\n", round + 1, phase, walks,
                    found.size());
        good = good && found == copies;
        bestDisk = std::min(bestDisk, phase);
        bestBare = std::min(bestBare, walks);
    }

    EventWaiter waiter;
    const double waited = DiskPhase(window, &waiter, found);
    const double maxGap = waiter.Stop();
    std::printf("with an event always waiting: disk phase %.3f s, %zu rows\n", waited, found.size());
    good = good && found == copies;

    good = ListSamplePhases(exeSample, copies) && good;

    std::printf("figure disk_phase_seconds %.3f s\n", bestDisk);
    std::printf("figure bare_walks_seconds %.3f s\n", bestBare);
    std::printf("figure disk_phase_over_bare_walks %.3f ratio\n", bestDisk / bestBare);
    std::printf("figure disk_max_event_gap_ms %.1f ms\n", maxGap);
    if (!good) std::printf("not every planted copy was listed exactly once\n");
    return good ? 0 : 1;
}
