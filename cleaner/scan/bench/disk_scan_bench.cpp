// Disk phase against bare file searches of the same tree, on the test drive.
// Prints how much the examination (pattern searches, events, status text and
// the sample match) costs over walking the tree once per extension.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cleaner/scan/disk_scan.h"
#include "cleaner/scan/sample_match.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/message_loop.h"

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubFolders = 99;      // 50 + 50 * 99 = 5,000 folders
constexpr int kFilesPerFolder = 20;  // 100,000 files
const wchar_t kRoot[] = L"D:\\bench";
const wchar_t* const kExtensions[] = {L"EXE", L"SCR"};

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

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

// Mostly other extensions; one file in ten an .exe and one in twenty an .scr
// of other sizes, a few of a sample's size but other content, and a handful
// of real copies.
int BuildTree(const std::vector<uint8_t>& exeSample, const std::vector<uint8_t>& scrSample) {
    CreateDirectoryW(kRoot, nullptr);
    int copies = 0;
    int fileNumber = 0;
    auto fill = [&](const std::wstring& folder) {
        CreateDirectoryW(folder.c_str(), nullptr);
        for (int f = 0; f < kFilesPerFolder; ++f, ++fileNumber) {
            const uint32_t r = NextRandom() % 100;
            const wchar_t* extension = r < 10 ? L"exe" : r < 15 ? L"scr" : r < 50 ? L"dll" : L"txt";
            std::vector<uint8_t> bytes = Bytes(200 + NextRandom() % 3000, NextRandom());
            if (r < 15 && fileNumber % 997 == 0) {
                bytes = r < 10 ? exeSample : scrSample;  // a copy
                ++copies;
            } else if (r < 15 && fileNumber % 101 == 0) {
                bytes = r < 10 ? exeSample : scrSample;  // the size of a sample, other content
                bytes[bytes.size() / 2] ^= 0x5A;
            }
            WriteFileBytes(folder + L"\\file" + std::to_wstring(f) + L"." + extension, bytes);
        }
    };
    for (int t = 0; t < kTopFolders; ++t) {
        const std::wstring top = std::wstring(kRoot) + L"\\top" + std::to_wstring(t);
        fill(top);
        for (int s = 0; s < kSubFolders; ++s) fill(top + L"\\sub" + std::to_wstring(s));
    }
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

// What the main window does at each point: runs its pending events and shows
// the path. Without events, the walk's own cost is measured alone.
class WindowHost : public suite::WorkHost {
public:
    explicit WindowHost(bool events) : events_(events) {}
    void ShowItem(const std::wstring& path) override {
        status_ = path;
        ++shown_;
    }
    bool PumpEvents() override {
        ++pumps_;
        return events_ ? suite::PumpPendingMessages() : true;
    }
    size_t shown() const { return shown_; }
    size_t pumps() const { return pumps_; }

private:
    bool events_;
    size_t pumps_ = 0;
    std::wstring status_;
    size_t shown_ = 0;
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
    suite::InitCommonControls();

    const std::vector<uint8_t> exeSample = Bytes(2345, 7);
    const std::vector<uint8_t> scrSample = Bytes(3456, 9);
    CreateDirectoryW(L"C:\\bench-samples", nullptr);
    WriteFileBytes(L"C:\\bench-samples\\virus.exe", exeSample);
    WriteFileBytes(L"C:\\bench-samples\\virus.scr", scrSample);
    const purgex::SampleMatcher matcher({purgex::TakeSample(L"C:\\bench-samples\\virus.exe"),
                                         purgex::TakeSample(L"C:\\bench-samples\\virus.scr")});

    std::printf("building the tree...\n");
    std::fflush(stdout);
    const int copies = BuildTree(exeSample, scrSample);
    const size_t entries = BareWalk(kRoot);  // warms the caches for both measurements
    std::printf("tree: %zu entries, %d copies\n", entries, copies);

    HWND window = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 300, 200, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 200;
    SendMessageW(window, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    suite::ListView lvfile(window);
    WindowHost observer(true), quiet(false);
    const std::vector<std::wstring> extensions(std::begin(kExtensions), std::end(kExtensions));

    LARGE_INTEGER t0, t1, t2, t3;
    QueryPerformanceCounter(&t0);
    purgex::SearchDrives({L"D:\\"}, extensions, lvfile, matcher, observer);
    QueryPerformanceCounter(&t1);
    size_t walked = 0;
    for (size_t e = 0; e < extensions.size(); ++e) walked += BareWalk(L"D:");
    QueryPerformanceCounter(&t2);
    const int found = lvfile.Count();
    lvfile.Clear();
    purgex::SearchDrives({L"D:\\"}, extensions, lvfile, matcher, quiet);
    QueryPerformanceCounter(&t3);

    const double disk = Seconds(t0, t1);
    const double bare = Seconds(t1, t2);
    const double walkAlone = Seconds(t2, t3);
    std::printf("found %d of %d copies, %zu files examined, %zu event points, %zu entries walked\n", found,
                copies, observer.shown(), observer.pumps(), walked);
    std::printf("figure disk_phase_seconds %.3f s\n", disk);
    std::printf("figure bare_walks_seconds %.3f s\n", bare);
    std::printf("figure disk_phase_over_bare_walks %.3f ratio\n", bare > 0 ? disk / bare : 0.0);
    // The same phase with events that do nothing: what the walk and the
    // match cost without the window's event handling.
    std::printf("figure disk_phase_without_events_seconds %.3f s\n", walkAlone);
    std::printf("figure disk_phase_without_events_over_bare_walks %.3f ratio\n",
                bare > 0 ? walkAlone / bare : 0.0);
    DestroyWindow(window);
    return found == copies && lvfile.Count() == copies ? 0 : 1;
}
