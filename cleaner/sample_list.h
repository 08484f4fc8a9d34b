// The virus samples of the main window: their records, shown by the list
// view lstFile (path, fingerprint), and the rules that add, read, save and
// delete them. The hidden list box lstEXT holds the samples' distinct
// extensions for the disk search.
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

// The row text of a list sample ends with this after its name.
constexpr wchar_t kListSampleSuffix[] = L" [list]";

// The list's samples whose fingerprint none of `samples` holds yet, in list
// order.
std::vector<Sample> NewListedSamples(const std::vector<Sample>& samples,
                                     const std::vector<ListedSample>& listed);

// The samples, row for row as lstFile shows them. The list view is virtual
// (owner data): it asks for the text of the rows it paints, so that a list
// of a hundred thousand samples is shown, scrolled and selected as fast as
// one of ten. It keeps only which rows are selected.
class SampleRows {
public:
    // The list view that shows the rows, made with LVS_OWNERDATA.
    void Show(suite::ListView lstFile);
    const std::vector<Sample>& samples() const { return samples_; }
    size_t size() const { return samples_.size(); }

    // Appends samples already read whole (or taken from a list), in order.
    void Add(std::vector<Sample> samples);
    // Appends a list's samples whose fingerprint no row holds yet, in list
    // order; gives how many were added.
    size_t AddListed(const std::vector<ListedSample>& listed);
    // Removes every selected row.
    void DeleteSelected();

    // A cell as the list shows it: column 0 the path (a list sample's name
    // and kListSampleSuffix), column 1 the fingerprint.
    std::wstring CellText(size_t row, int column) const;
    // Answers the list's requests: the text of a row, and the row a typed
    // prefix leads to. False for any other notification.
    bool OnNotify(NMHDR& header, LRESULT& result) const;

private:
    void ShowCount(bool rowsMoved);
    // The first row from `start` on whose path begins with (or, not
    // `partial`, is) `text`, letter case ignored, wrapping round when asked;
    // -1 for none.
    int FindRow(const wchar_t* text, bool partial, int start, bool wrap) const;

    suite::ListView view_;
    std::vector<Sample> samples_;
};

// Appends the file as a sample and gives true; a file ReadNewSample refuses
// is refused with a message box owned by `owner`. The same file may be added
// more than once.
bool AddSample(HWND owner, SampleRows& rows, const std::wstring& path);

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

// The upper-cased ExtensionOf of each path, every text once, first
// occurrences kept in their place.
std::vector<std::wstring> DistinctExtensions(const std::vector<std::wstring>& paths);

// The extension list of the samples: DistinctExtensions of the file
// samples' paths; once any sample comes from a list, whose copies may carry
// any name, the one walk over every file (kAllFilesExtension), which covers
// every extension at once.
std::vector<std::wstring> SampleExtensions(const std::vector<Sample>& samples);

// The extensions the disk phase walks: the samples' own, or when copies are
// sought whatever their name, the one walk over every file.
std::vector<std::wstring> WalkedExtensions(std::vector<std::wstring> extensions, bool anyName);

}  // namespace purgex
