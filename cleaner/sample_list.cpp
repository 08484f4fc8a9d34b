#include "cleaner/sample_list.h"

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

// Size, read state and origin of a sample, kept in its row. Sizes are at
// most kMaxSampleSize, so the packed value fits a 32-bit LPARAM too.
LPARAM PackSampleState(const Sample& sample) {
    return static_cast<LPARAM>((sample.size << 2) | (sample.fromList ? 2u : 0u) |
                               (sample.contentRead ? 1u : 0u));
}

void UnpackSampleState(LPARAM packed, Sample& sample) {
    const auto bits = static_cast<uint64_t>(static_cast<uint32_t>(packed));
    sample.size = bits >> 2;
    sample.fromList = (bits & 2u) != 0;
    sample.contentRead = (bits & 1u) != 0;
}

std::wstring UpperCase(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

namespace {

// What a failed open or measure says about the file. A path whose drive root
// cannot be reached either is the drive's fault, not the file's.
SampleRefusal RefusalOf(DWORD error, const std::wstring& path) {
    if (error == ERROR_NOT_READY) return SampleRefusal::DriveNotReady;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        if (path.size() >= 2 && path[1] == L':' &&
            GetFileAttributesW((path.substr(0, 2) + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES)
            return SampleRefusal::DriveNotReady;
        return SampleRefusal::Vanished;
    }
    return SampleRefusal::Unreadable;
}

bool SizeFits(uint64_t size) {
    return size > 0 && size <= kMaxSampleSize;
}

}  // namespace

NewSample ReadNewSample(const std::wstring& path) {
    NewSample taken;
    taken.sample.path = path;
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    // The size is tested before reading, so that a huge file is never loaded.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(suite::NativePath(path).c_str(), GetFileExInfoStandard, &data)) {
        taken.refusal = RefusalOf(GetLastError(), path);
        return taken;
    }
    const uint64_t listed = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !SizeFits(listed)) {
        taken.refusal = SampleRefusal::Size;
        return taken;
    }
    // Read whole through one handle; its size is judged again there, in
    // case the file changed in between.
    const suite::FileContent content = suite::ReadFileContent(path, kMaxSampleSize);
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
    return kSampleUnreadableMessage;
}

bool AddSample(HWND owner, suite::ListView lstFile, const std::wstring& path) {
    const NewSample taken = ReadNewSample(path);
    if (taken.refusal != SampleRefusal::None) {
        MessageBoxW(owner, RefusalMessage(taken.refusal), L"Error", MB_OK | MB_ICONERROR);
        return false;
    }
    return AddSampleRow(lstFile, taken.sample);
}

bool AddSampleRow(suite::ListView lstFile, const Sample& sample) {
    const std::wstring text = sample.fromList ? sample.path + kListSampleSuffix : sample.path;
    return lstFile.AddRow({text, suite::WidenAscii(sample.fingerprint)}, PackSampleState(sample)) >= 0;
}

std::vector<Sample> NewListedSamples(const std::vector<Sample>& samples,
                                     const std::vector<ListedSample>& listed) {
    std::unordered_set<std::string> known;
    for (const Sample& sample : samples) known.insert(sample.fingerprint);
    std::vector<Sample> added;
    for (const ListedSample& entry : listed) {
        if (!known.insert(entry.fingerprint).second) continue;
        Sample sample;
        sample.path = entry.name;
        sample.fingerprint = entry.fingerprint;
        sample.size = entry.size;
        sample.contentRead = true;
        sample.fromList = true;
        added.push_back(std::move(sample));
    }
    return added;
}

size_t AddListedSamples(suite::ListView lstFile, const std::vector<ListedSample>& listed) {
    const suite::RedrawSuspended quiet(lstFile.handle());
    size_t added = 0;
    for (const Sample& sample : NewListedSamples(SamplesOf(lstFile), listed))
        if (AddSampleRow(lstFile, sample)) ++added;
    return added;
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
        list.error = content.error ? content.error : ERROR_READ_FAULT;
        return list;
    }
    list.read = true;
    list.reading = ReadFingerprintList(content.bytes, maxSampleSize);
    return list;
}

bool WriteListFile(const std::wstring& path, const std::vector<Sample>& samples) {
    return suite::ReplaceWholeFile(path, WriteFingerprintList(ListedSamplesOf(samples)));
}

void DeleteSelectedSamples(suite::ListView lstFile, suite::ListBox lstEXT) {
    for (int row = lstFile.Count() - 1; row >= 0; --row) {
        if (lstFile.IsSelected(row)) lstFile.RemoveRow(row);
    }
    LayDanhSachEXT(lstFile, lstEXT);
}

void LayDanhSachEXT(suite::ListView lstFile, suite::ListBox lstEXT) {
    lstEXT.SetTexts(SampleExtensions(SamplesOf(lstFile)));
}

std::vector<std::wstring> SampleExtensions(const std::vector<Sample>& samples) {
    std::vector<std::wstring> paths;
    for (const Sample& sample : samples) {
        if (sample.fromList) return {kAllFilesExtension};
        paths.push_back(sample.path);
    }
    return DistinctExtensions(paths);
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
        // A list sample is its name; the row only shows where it came from.
        constexpr size_t kSuffix = std::size(kListSampleSuffix) - 1;
        if (sample.fromList && sample.path.size() >= kSuffix)
            sample.path.resize(sample.path.size() - kSuffix);
        samples.push_back(std::move(sample));
    }
    return samples;
}

std::vector<std::wstring> SamplePaths(suite::ListView lstFile) {
    return lstFile.ColumnTexts(0);
}

}  // namespace purgex
