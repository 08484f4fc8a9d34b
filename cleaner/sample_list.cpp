/*
 * Holds the virus samples, feeds them to a virtual list view and converts them to and from
 * fingerprint lists. A file enters through AddSample, which has ReadNewSample measure and read it;
 * list entries enter through AddListed, which drops known fingerprints. SampleRows owns the
 * records while the control knows only a row count and a selection, so a change to the number of
 * samples has to be followed by ShowCount. The control then asks for its texts through OnNotify,
 * which answers from CellText. The functions at the end save and load lists and work out the
 * extensions for the disk search.
 */
#include "cleaner/sample_list.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "cleaner/removal/virus_report.h"
#include "cleaner/scan/disk_scan.h"
#include "cleaner/scan/scan_rules.h"
#include "common/file_beside.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/native_path.h"
#include "common/text.h"
#include "common/whole_file.h"

namespace purgex {

namespace {

// What a failed open or measure says about the file. A path whose drive root
// cannot be reached either is the drive's fault, not the file's.
SampleRefusal RefusalOf(DWORD error, const std::wstring& path) {
    if (error == ERROR_NOT_READY) return SampleRefusal::DriveNotReady;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        // For D:\x\a.exe the root tested is D:\. A path without a drive letter, such as a network
        // path, skips this test and counts as vanished.
        if (path.size() >= 2 && path[1] == L':' &&
            GetFileAttributesW((path.substr(0, 2) + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES)
            return SampleRefusal::DriveNotReady;
        return SampleRefusal::Vanished;
    }
    return SampleRefusal::Unreadable;
}

bool SizeFits(uint64_t size) {
    // Sizes 1 and 100000000 pass; 0 and 100000001 do not.
    return size > 0 && size <= kMaxSampleSize;
}

std::wstring UpperCase(std::wstring text) {
    // The text is the function's own copy, so changing it in place leaves the caller's string
    // alone.
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

NewSample ReadNewSample(const std::wstring& path) {
    NewSample taken;
    taken.sample.path = path;
    // In force until the function returns, so that a drive without a medium gives an error code
    // for RefusalOf instead of a system dialog.
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    // The size is tested before reading, so that a huge file is never loaded.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(suite::NativePath(path).c_str(), GetFileExInfoStandard, &data)) {
        taken.refusal = RefusalOf(GetLastError(), path);
        return taken;
    }
    // The size arrives in two 32-bit halves: high 1 and low 5 make 4294967301. The high half is
    // widened first because shifting a 32-bit value by 32 is undefined.
    const uint64_t listed = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !SizeFits(listed)) {
        taken.refusal = SampleRefusal::Size;
        return taken;
    }
    // Read whole through one handle; its size is judged again there, in
    // case the file changed in between.
    const suite::FileContent content = suite::ReadFileContent(path, kMaxSampleSize);
    // A file that grew past the limit since the first test shows up as ERROR_FILE_TOO_LARGE, and
    // one emptied since then as a complete read of no bytes.
    if (content.error == ERROR_FILE_TOO_LARGE || (content.complete && content.bytes.empty())) {
        taken.refusal = SampleRefusal::Size;
        return taken;
    }
    if (!content.complete) {
        taken.refusal = RefusalOf(content.error, path);
        return taken;
    }
    const std::vector<uint8_t>& bytes = content.bytes;
    taken.sample.fingerprint = suite::DigestText(bytes);
    // Size and fingerprint both come from the bytes just read, not from the earlier measurement,
    // so they describe the same content even if the file changed in between.
    taken.sample.size = bytes.size();
    taken.sample.contentRead = true;
    return taken;
}

const wchar_t* RefusalMessage(SampleRefusal refusal) {
    switch (refusal) {
        case SampleRefusal::None:
            return L"";
        case SampleRefusal::Size:
            return kSampleSizeMessage;
        case SampleRefusal::Unreadable:
            return kSampleUnreadableMessage;
        case SampleRefusal::Vanished:
            return kSampleVanishedMessage;
        case SampleRefusal::DriveNotReady:
            return kSampleDriveNotReadyMessage;
    }
    // Reached only by a value outside the enumeration, since each named refusal returns above.
    return kSampleUnreadableMessage;
}

bool AddSample(HWND owner, SampleRows& rows, const std::wstring& path) {
    NewSample taken = ReadNewSample(path);
    if (taken.refusal != SampleRefusal::None) {
        MessageBoxW(owner, RefusalMessage(taken.refusal), L"Error", MB_OK | MB_ICONERROR);
        return false;
    }
    rows.Add({std::move(taken.sample)});
    return true;
}

std::vector<Sample> NewListedSamples(const std::vector<Sample>& samples,
                                     const std::vector<ListedSample>& listed) {
    std::unordered_set<std::string> known;
    for (const Sample& sample : samples) known.insert(sample.fingerprint);
    std::vector<Sample> added;
    for (const ListedSample& entry : listed) {
        // The insert tests and records in one step, so a fingerprint repeated within the list is
        // also taken only once: with rows A, B and the list B, C, C, only C is added.
        if (!known.insert(entry.fingerprint).second) continue;
        Sample sample;
        sample.path = entry.name;
        sample.fingerprint = entry.fingerprint;
        sample.size = entry.size;
        // ListedSamplesOf skips samples without this mark, so a list sample would otherwise be
        // lost when the rows are saved again.
        sample.contentRead = true;
        sample.fromList = true;
        added.push_back(std::move(sample));
    }
    return added;
}

void SampleRows::Show(suite::ListView lstFile) {
    view_ = lstFile;
    // Samples added before there was a view are counted here, because ShowCount does nothing
    // without a window.
    ShowCount(true);
}

void SampleRows::Add(std::vector<Sample> samples) {
    if (samples.empty()) return;
    if (samples_.empty()) {
        samples_ = std::move(samples);
    } else {
        samples_.insert(samples_.end(), std::make_move_iterator(samples.begin()),
                        std::make_move_iterator(samples.end()));
    }
    ShowCount(false);
}

size_t SampleRows::AddListed(const std::vector<ListedSample>& listed) {
    std::vector<Sample> added = NewListedSamples(samples_, listed);
    // Taken before the move, after which the size of the vector can no longer be relied on.
    const size_t count = added.size();
    Add(std::move(added));
    return count;
}

void SampleRows::DeleteSelected() {
    HWND list = view_.handle();
    if (!list) return;
    std::vector<bool> selected(samples_.size(), false);
    bool any = false;
    // Goes from one selected row to the next, -1 meaning a start before row 0. The bound keeps the
    // index inside the vector should the control count more rows than there are samples.
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
         row >= 0 && static_cast<size_t>(row) < samples_.size();
         row = ListView_GetNextItem(list, row, LVNI_SELECTED)) {
        selected[static_cast<size_t>(row)] = true;
        any = true;
    }
    if (!any) return;
    size_t kept = 0;
    for (size_t row = 0; row < samples_.size(); ++row)
        if (!selected[row]) samples_[kept++] = std::move(samples_[row]);
    samples_.resize(kept);
    // The list keeps its selection by position, and the rows that held it are
    // gone. Emptied first, it forgets the selection at once, where clearing
    // each row's state would visit every row.
    ListView_SetItemCountEx(list, 0, LVSICF_NOSCROLL);
    // Gives the control its real count back after the 0 above and repaints it.
    ShowCount(true);
}

std::wstring SampleRows::CellText(size_t row, int column) const {
    // A row past the end gives an empty text instead of a read outside the vector.
    if (row >= samples_.size()) return {};
    const Sample& sample = samples_[row];
    if (column == 1) return suite::WidenAscii(sample.fingerprint);
    if (column != 0) return {};
    return sample.fromList ? sample.path + kListSampleSuffix : sample.path;
}

bool SampleRows::OnNotify(NMHDR& header, LRESULT& result) const {
    // Without the second test, a notification with a null sender would match a view that has not
    // been set.
    if (header.hwndFrom != view_.handle() || !view_.handle()) return false;
    if (header.code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            const std::wstring text =
                item.iItem >= 0 ? CellText(static_cast<size_t>(item.iItem), item.iSubItem) : std::wstring();
            // Copies at most cchTextMax - 1 characters and ends them with a zero, so in a buffer
            // of 260 a longer path is shown cut to 259.
            lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        }
        result = 0;
        return true;
    }
    // Typing in the list: without an answer the list would take row 0.
    if (header.code == LVN_ODFINDITEMW) {
        const NMLVFINDITEMW& find = reinterpret_cast<NMLVFINDITEMW&>(header);
        const bool byText = (find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) && find.lvfi.psz;
        result = byText ? FindRow(find.lvfi.psz, (find.lvfi.flags & LVFI_PARTIAL) != 0, find.iStart,
                                  (find.lvfi.flags & LVFI_WRAP) != 0)
                        : -1;
        return true;
    }
    return false;
}

int SampleRows::FindRow(const wchar_t* text, bool partial, int start, bool wrap) const {
    const size_t length = wcslen(text);
    const size_t count = samples_.size();
    if (count == 0) return -1;
    // A start outside the rows, such as the one after the last row, begins at row 0.
    const size_t first = start >= 0 && static_cast<size_t>(start) < count ? static_cast<size_t>(start) : 0;
    for (size_t step = 0; step < count; ++step) {
        // With 5 rows and first 3 the order is 3, 4, 0, 1, 2. A row below first means that the end
        // was passed, which stops the search unless wrapping was asked for.
        const size_t row = first + step < count ? first + step : first + step - count;
        if (row < first && !wrap) break;
        const std::wstring cell = CellText(row, 0);
        // The comparison below reads length characters of the cell, so shorter cells must be
        // passed over first; a whole match needs exactly that length.
        if (partial ? cell.size() < length : cell.size() != length) continue;
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.c_str(), static_cast<int>(length), text,
                           static_cast<int>(length)) == CSTR_EQUAL)
            return static_cast<int>(row);
    }
    return -1;
}

void SampleRows::ShowCount(bool rowsMoved) {
    HWND list = view_.handle();
    if (!list) return;
    // Appended rows leave the others as they are; after a deletion every
    // visible row may show another sample.
    ListView_SetItemCountEx(list, static_cast<int>(samples_.size()),
                            rowsMoved ? LVSICF_NOSCROLL : LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    if (rowsMoved) InvalidateRect(list, nullptr, TRUE);
}

std::vector<ListedSample> ListedSamplesOf(const std::vector<Sample>& samples) {
    std::vector<ListedSample> listed;
    listed.reserve(samples.size());
    for (const Sample& sample : samples) {
        if (!sample.contentRead) continue;
        listed.push_back(
            {sample.fingerprint, sample.size, sample.fromList ? sample.path : FileNameOf(sample.path)});
    }
    return listed;
}

ListFile ReadListFile(const std::wstring& path, uint64_t maxSampleSize) {
    ListFile list;
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    const suite::FileContent content = suite::ReadFileContent(path, kMaxListBytes);
    if (!content.complete) {
        // An incomplete read that carries no code still gets one, so a failed list never reports
        // error 0.
        list.error = content.error ? content.error : ERROR_READ_FAULT;
        return list;
    }
    list.read = true;
    list.reading = ReadFingerprintList(content.bytes, maxSampleSize);
    return list;
}

bool WriteListFile(const std::wstring& path, const std::vector<Sample>& samples) {
    // Samples whose content was not read are left out by ListedSamplesOf, so the file may hold
    // fewer entries than there are rows.
    return suite::ReplaceWholeFile(path, WriteFingerprintList(ListedSamplesOf(samples)));
}

std::vector<std::wstring> SampleExtensions(const std::vector<Sample>& samples) {
    std::vector<std::wstring> paths;
    for (const Sample& sample : samples) {
        // The first list sample settles the answer, and the paths gathered so far are dropped.
        if (sample.fromList) return {kAllFilesExtension};
        paths.push_back(sample.path);
    }
    return DistinctExtensions(paths);
}

std::vector<std::wstring> DistinctExtensions(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> extensions;
    for (const auto& path : paths) {
        std::wstring extension = UpperCase(ExtensionOf(path));
        // Upper-casing comes before the search, so extensions that differ only in letter case
        // share one entry. Searching the vector itself keeps the order of first occurrence.
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            extensions.push_back(std::move(extension));
    }
    return extensions;
}

std::vector<std::wstring> WalkedExtensions(std::vector<std::wstring> extensions, bool anyName) {
    // Replaces the list instead of adding to it, since a walk over every file already visits what
    // the single extensions would.
    if (anyName) return {kAllFilesExtension};
    return extensions;
}

}  // namespace purgex
