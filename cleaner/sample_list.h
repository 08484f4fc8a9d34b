// The virus samples of the main window. The list view lstFile is their only
// record: each row shows the path and the fingerprint, and keeps the sample's
// size and whether its content was read whole in the row's data. The hidden
// list box lstEXT holds the samples' distinct extensions for the disk search.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/scan/fingerprint_list.h"
#include "cleaner/scan/sample_match.h"
#include "common/controls.h"

namespace purgex {

constexpr uint64_t kMaxSampleSize = 100000000;
constexpr wchar_t kSampleSizeMessage[] = L"Kich thuoc file qua nho hoac qua lon !";
constexpr wchar_t kSampleUnreadableMessage[] = L"Khong doc duoc noi dung file nay !";
constexpr wchar_t kSampleVanishedMessage[] = L"File nay khong con ton tai !";
constexpr wchar_t kSampleDriveNotReadyMessage[] = L"O dia chua san sang !";

// Why a file cannot become a sample. A sample is only worth a row when its
// content was read whole: the digest of nothing would never match.
enum class SampleRefusal { None, Size, Unreadable, Vanished, DriveNotReady };
struct NewSample {
    Sample sample;  // read whole when not refused
    SampleRefusal refusal = SampleRefusal::None;
};
// Measures the file, then reads it once through one handle. A file of 0
// bytes or more than kMaxSampleSize is refused for its size; one gone since
// it was listed, or on a drive no longer ready, for that; one that cannot be
// opened or read whole (held open without sharing), as unreadable.
NewSample ReadNewSample(const std::wstring& path);
// The message box text of a refusal.
const wchar_t* RefusalMessage(SampleRefusal refusal);

// Appends the file as a sample row (path, fingerprint) and gives true; a file
// ReadNewSample refuses is refused with a message box owned by `owner`. The
// same file may be added more than once.
bool AddSample(HWND owner, suite::ListView lstFile, const std::wstring& path);

// The row text of a list sample ends with this after its name.
constexpr wchar_t kListSampleSuffix[] = L" [list]";

// Appends a sample already read whole (or taken from a list) as a row.
bool AddSampleRow(suite::ListView lstFile, const Sample& sample);

// The list's samples whose fingerprint none of `samples` holds yet, in list
// order.
std::vector<Sample> NewListedSamples(const std::vector<Sample>& samples,
                                     const std::vector<ListedSample>& listed);

// Appends a list's samples whose fingerprint no row holds yet, in list
// order; gives how many were added.
size_t AddListedSamples(suite::ListView lstFile, const std::vector<ListedSample>& listed);

// The samples as list lines: a file sample by its file name, a list sample
// by its name.
std::vector<ListedSample> ListedSamplesOf(const std::vector<Sample>& samples);

// A fingerprint list read from a file. Not `read` when the file cannot be
// read whole or is larger than kMaxListBytes; `error` is then the system's
// code (ERROR_FILE_TOO_LARGE for the size). Lines naming a size above
// `maxSampleSize` are refused.
struct ListFile {
    bool read = false;
    unsigned long error = 0;
    ListReading reading;
};
ListFile ReadListFile(const std::wstring& path, uint64_t maxSampleSize = kMaxListedSampleSize);

// Writes the samples as a list: beside the target first, then renamed into
// its place, so that a failed write never leaves half a list behind. False
// when it could not be written.
bool WriteListFile(const std::wstring& path, const std::vector<Sample>& samples);

// Removes every selected row, then rebuilds lstEXT.
void DeleteSelectedSamples(suite::ListView lstFile, suite::ListBox lstEXT);

// Rebuilds lstEXT from the rows of lstFile.
void LayDanhSachEXT(suite::ListView lstFile, suite::ListBox lstEXT);

// The upper-cased ExtensionOf of each path, every text once, first
// occurrences kept in their place.
std::vector<std::wstring> DistinctExtensions(const std::vector<std::wstring>& paths);

// The extension list of the samples: DistinctExtensions of the file
// samples' paths; once any sample comes from a list, whose copies may carry
// any name, the one walk over every file (kAllFilesExtension), which covers
// every extension at once.
std::vector<std::wstring> SampleExtensions(const std::vector<Sample>& samples);

// The rows of lstFile as the samples a scan matches against.
std::vector<Sample> SamplesOf(suite::ListView lstFile);

// The paths of the rows of lstFile, in order.
std::vector<std::wstring> SamplePaths(suite::ListView lstFile);

}  // namespace purgex
