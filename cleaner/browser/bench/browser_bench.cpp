// Listing one large folder against a bare enumeration of it, on the test
// drive: 20,000 files of 50 extensions (one in ten hidden) and a few
// subfolders. Prints how much the whole listing (search, rows, order, icons,
// the list view's item count) costs over FindFirstFileW/FindNextFileW alone,
// and how many icons it asked of the shell.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cleaner/browser/folder_read.h"
#include "cleaner/browser/list_icons.h"
#include "cleaner/browser/pictures.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/ui.h"

namespace {

constexpr int kFiles = 20000;
constexpr int kExtensions = 50;
constexpr int kFolders = 20;
constexpr int kRuns = 5;
const wchar_t kFolder[] = L"D:\\bench\\big";

bool BuildFolder() {
    CreateDirectoryW(L"D:\\bench", nullptr);
    CreateDirectoryW(kFolder, nullptr);
    for (int f = 0; f < kFolders; ++f) {
        const std::wstring folder = std::wstring(kFolder) + L"\\folder" + std::to_wstring(f);
        CreateDirectoryW(folder.c_str(), nullptr);
        if (f % 4 == 0) SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    for (int i = 0; i < kFiles; ++i) {
        // Names and extensions spread like a real folder's, not sorted already.
        const int extension = (i * 7) % kExtensions;
        const std::wstring name = L"f" + std::to_wstring((i * 7919) % 100003) + L"_" + std::to_wstring(i) +
                                  L".x" + std::to_wstring(extension);
        const std::wstring path = std::wstring(kFolder) + L"\\" + name;
        if (!suite::WriteWholeFile(path, std::vector<uint8_t>(static_cast<size_t>(i % 97), 'b')))
            return false;
        if (i % 10 == 0 && !SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN)) return false;
    }
    return true;
}

size_t BareEnumeration() {
    size_t entries = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(kFolder) + L"\\*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do ++entries;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct ListingRun {
    size_t rows = 0;
    size_t requests = 0;
};

// What the browser does to show a folder, short of painting: the listing,
// its icons, and the owner-data list view told how many rows it has.
ListingRun ListOnce(HWND list, HIMAGELIST images, HICON parentPicture) {
    purgex::Listing listing = purgex::ListFolderRows(kFolder, purgex::SortState{});
    ListingRun run;
    run.requests = purgex::LoadListIcons(images, listing, parentPicture);
    ListView_SetItemCountEx(list, static_cast<int>(listing.size()), LVSICF_NOINVALIDATEALL);
    run.rows = listing.size();
    return run;
}

}  // namespace

int main() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::printf("building %d files of %d extensions...\n", kFiles, kExtensions);
    std::fflush(stdout);
    if (!BuildFolder()) {
        std::printf("cannot build the folder\n");
        return 1;
    }
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_OWNERDATA, 0, 0, 600, 400,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    suite::ImageListHandle images = purgex::MakeSmallImageList();
    const suite::OwnedIcon picture = purgex::ParentRowPicture(suite::OwnProgramFolder());
    ListView_SetImageList(list, images.get(), LVSIL_SMALL);

    // Once each before measuring: the shell and the caches are warm in a
    // browser that has listed anything at all.
    const size_t entries = BareEnumeration();
    ListingRun run = ListOnce(list, images.get(), picture.get());

    std::vector<double> bare, listing;
    for (int i = 0; i < kRuns; ++i) {
        const double t0 = Now();
        BareEnumeration();
        const double t1 = Now();
        run = ListOnce(list, images.get(), picture.get());
        const double t2 = Now();
        bare.push_back(t1 - t0);
        listing.push_back(t2 - t1);
    }
    const double bareSeconds = Median(bare), listingSeconds = Median(listing);
    // The rule: one icon per extension, one per folder and one for the
    // parent row (no program, icon file or shortcut here).
    const size_t expectedRequests = kExtensions + kFolders + 1;
    const size_t expectedRows = 1 + kFolders + kFiles;

    std::printf("%zu entries enumerated, %zu rows listed\n", entries, run.rows);
    std::printf("figure browser_bare_enum_seconds %.4f s\n", bareSeconds);
    std::printf("figure browser_listing_seconds %.4f s\n", listingSeconds);
    std::printf("figure browser_listing_over_bare_enum %.2f ratio\n",
                bareSeconds > 0 ? listingSeconds / bareSeconds : 0.0);
    std::printf("figure browser_shell_icon_requests %zu count\n", run.requests);
    std::printf("figure browser_shell_icon_requests_by_rule %zu count\n", expectedRequests);
    DestroyWindow(list);
    return run.requests == expectedRequests && run.rows == expectedRows ? 0 : 1;
}
