#include "cleaner/sample_list.h"

#include <commctrl.h>

#include <algorithm>

#include "cleaner/scan_rules.h"
#include "common/text.h"

namespace purgex {

namespace {

// Size and read state of a sample, kept in its row. Sizes are at most
// kMaxSampleSize, so the packed value fits a 32-bit LPARAM too.
LPARAM PackSampleState(uint64_t size, bool contentRead) {
    return static_cast<LPARAM>((size << 1) | (contentRead ? 1u : 0u));
}

void UnpackSampleState(LPARAM packed, Sample& sample) {
    const auto bits = static_cast<uint64_t>(packed);
    sample.size = bits >> 1;
    sample.contentRead = (bits & 1u) != 0;
}

LPARAM RowParam(HWND list, int row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ListView_GetItem(list, &item)) return 0;
    return item.lParam;
}

void SetRowParam(HWND list, int row, LPARAM value) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = value;
    ListView_SetItem(list, &item);
}

// The file's length; nothing readable (a missing path) counts as 0 and is
// refused like an empty file.
uint64_t FileLength(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::wstring UpperCase(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

bool AddSample(HWND owner, ResultList& lstFile, const std::wstring& path) {
    // The size is tested before reading, so that a huge file is never loaded,
    // and again on what was read, in case the file grew in between.
    const uint64_t length = FileLength(path);
    Sample sample;
    bool accepted = length > 0 && length <= kMaxSampleSize;
    if (accepted) {
        sample = TakeSample(path);
        accepted = sample.size <= kMaxSampleSize;
    }
    if (!accepted) {
        MessageBoxW(owner, kSampleSizeMessage, L"Error", MB_OK | MB_ICONERROR);
        return false;
    }
    // A file that could not be opened is still a sample (it never matches).
    if (sample.size == 0) sample.size = length;
    const int row = lstFile.Count();
    lstFile.AddRow({path, suite::WidenAscii(sample.fingerprint)});
    if (lstFile.Count() != row + 1) return false;
    SetRowParam(lstFile.handle(), row, PackSampleState(sample.size, sample.contentRead));
    return true;
}

void DeleteSelectedSamples(ResultList& lstFile, HWND lstEXT) {
    for (int row = lstFile.Count() - 1; row >= 0; --row) {
        if (lstFile.IsSelected(row)) lstFile.RemoveRow(row);
    }
    LayDanhSachEXT(lstFile, lstEXT);
}

void LayDanhSachEXT(const ResultList& lstFile, HWND lstEXT) {
    SetListBoxTexts(lstEXT, DistinctExtensions(SamplePaths(lstFile)));
}

std::vector<std::wstring> DistinctExtensions(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> extensions;
    for (const auto& path : paths) {
        std::wstring extension = UpperCase(ExtensionOf(path));
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            extensions.push_back(std::move(extension));
    }
    return extensions;
}

std::vector<Sample> SamplesOf(const ResultList& lstFile) {
    std::vector<Sample> samples;
    for (int row = 0, n = lstFile.Count(); row < n; ++row) {
        Sample sample;
        sample.path = lstFile.Cell(row, 0);
        sample.fingerprint = suite::ToAnsi(lstFile.Cell(row, 1));
        UnpackSampleState(RowParam(lstFile.handle(), row), sample);
        samples.push_back(std::move(sample));
    }
    return samples;
}

std::vector<std::wstring> SamplePaths(const ResultList& lstFile) {
    std::vector<std::wstring> paths;
    for (int row = 0, n = lstFile.Count(); row < n; ++row) paths.push_back(lstFile.Cell(row, 0));
    return paths;
}

std::vector<std::wstring> ListBoxTexts(HWND list) {
    std::vector<std::wstring> texts;
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const auto got =
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(got > 0 ? got : 0));
        texts.push_back(std::move(text));
    }
    return texts;
}

void SetListBoxTexts(HWND list, const std::vector<std::wstring>& texts) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const auto& text : texts)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace purgex
