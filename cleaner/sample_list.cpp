#include "cleaner/sample_list.h"

#include <algorithm>

#include "cleaner/scan/scan_rules.h"
#include "common/file_find.h"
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

std::wstring UpperCase(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

bool AddSample(HWND owner, suite::ListView lstFile, const std::wstring& path) {
    // The size is tested before reading, so that a huge file is never loaded,
    // and again on what was read, in case the file grew in between. Nothing
    // readable (a missing path) counts as 0 and is refused like an empty file.
    const uint64_t length = suite::FileSize(path).value_or(0);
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
    return lstFile.AddRow({path, suite::WidenAscii(sample.fingerprint)},
                          PackSampleState(sample.size, sample.contentRead)) >= 0;
}

void DeleteSelectedSamples(suite::ListView lstFile, suite::ListBox lstEXT) {
    for (int row = lstFile.Count() - 1; row >= 0; --row) {
        if (lstFile.IsSelected(row)) lstFile.RemoveRow(row);
    }
    LayDanhSachEXT(lstFile, lstEXT);
}

void LayDanhSachEXT(suite::ListView lstFile, suite::ListBox lstEXT) {
    lstEXT.SetTexts(DistinctExtensions(SamplePaths(lstFile)));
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

std::vector<Sample> SamplesOf(suite::ListView lstFile) {
    std::vector<Sample> samples;
    for (int row = 0, n = lstFile.Count(); row < n; ++row) {
        Sample sample;
        sample.path = lstFile.Cell(row, 0);
        sample.fingerprint = suite::ToAnsi(lstFile.Cell(row, 1));
        UnpackSampleState(lstFile.Data(row), sample);
        samples.push_back(std::move(sample));
    }
    return samples;
}

std::vector<std::wstring> SamplePaths(suite::ListView lstFile) {
    return lstFile.ColumnTexts(0);
}

}  // namespace purgex
