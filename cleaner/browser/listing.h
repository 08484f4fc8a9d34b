// The rows of one folder listing, made without the platform: the parent row,
// the subfolders in name order and the files in the chosen order, the eight
// cells of each row, the icon each row gets from the fewest shell requests,
// and which row is selected afterwards. The list view shows these rows as
// they are (it owns no copy of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/browser/browser_text.h"

namespace purgex {

// One entry of a folder as the platform's search gave it.
struct FolderEntry {
    std::wstring name;  // as found, never trimmed: it must open the same file
    uint64_t size = 0;
    uint32_t attributes = 0;
    // Folders: last modification, local time. Files: creation, as stored
    // (UTC). Nothing when it cannot be converted.
    std::optional<CalendarTime> time;
};

// What the platform's search found in one folder.
struct FolderContent {
    std::vector<FolderEntry> folders;  // hidden and system ones included
    std::vector<FolderEntry> files;    // in the search's order
    uint32_t count = 0;                // files found
    uint64_t totalSize = 0;            // their lengths added up
};

enum class RowKind : uint8_t { Parent, Folder, File };

struct ListingRow {
    RowKind kind = RowKind::File;
    FolderEntry entry;  // empty for the parent row
    int image = -1;     // image of the listing's image list; -1 for none
};

// Columns, counted from 1 as the user sees them.
namespace col {
constexpr int kFilename = 1;
constexpr int kExt = 2;
constexpr int kPath = 3;
constexpr int kSize = 4;
constexpr int kDate = 5;
constexpr int kAtrib = 6;
constexpr int kSizeKey = 7;
constexpr int kDateKey = 8;
constexpr int kCount = 8;
}  // namespace col

struct ColumnDef {
    const wchar_t* header;
    int widthTwips;  // 0: hidden, and the user cannot widen it
};
extern const ColumnDef kListColumns[col::kCount];

constexpr wchar_t kParentRowText[] = L"[...]";

// The order of the file rows: by the text of one column, ascending unless
// descending. Starts at "Filename", ascending.
struct SortState {
    int column = col::kFilename;
    bool descending = false;
};
// A click on header k (from 1): size and date sort through their key
// columns; every click inverts the direction, whichever column it was.
void SortListView(SortState& state, int clickedColumn);

class Listing {
public:
    Listing() = default;
    // Stages the rows of `folder` (normal form) from what was found there.
    Listing(std::wstring folder, FolderContent content, const SortState& sort, std::wstring separator);

    const std::wstring& folder() const { return folder_; }
    const std::vector<ListingRow>& rows() const { return rows_; }
    std::vector<ListingRow>& rows() { return rows_; }
    size_t size() const { return rows_.size(); }
    uint32_t fileCount() const { return count_; }
    uint64_t totalSize() const { return totalSize_; }
    bool HasParentRow() const { return !rows_.empty() && rows_[0].kind == RowKind::Parent; }

    // The text of a cell, column from 1; empty for a row out of range.
    std::wstring Cell(size_t row, int column) const;
    // Column 3: the full path of the entry (the parent path for "[...]").
    std::wstring Path(size_t row) const;
    // A file row is one whose Size cell is not empty.
    bool IsFileRow(size_t row) const { return row < rows_.size() && rows_[row].kind == RowKind::File; }
    std::wstring Summary() const;
    // Type-to-find: the first row from `start` on, wrapping round, whose
    // Filename cell begins with `typed`, letter case ignored.
    std::optional<size_t> FindByPrefix(const std::wstring& typed, size_t start) const;

private:
    std::wstring folder_;
    std::wstring separator_;
    std::vector<ListingRow> rows_;
    uint32_t count_ = 0;
    uint64_t totalSize_ = 0;
};

// The path of the entry above `folder` (normal form), with its backslash:
// C:\Tools\Bin gives C:\Tools\, a drive root gives itself.
std::wstring ParentPath(const std::wstring& folder);

// Which shell icons a listing fetches and which image each row shows. Rows
// are walked in the order of their extension, letter case ignored: rows
// without one (parent, folders, files without a dot) first, each with an
// icon of its own; then one icon per extension, except that every "exe",
// "ico" and "lnk" file gets its own.
struct IconRequest {
    size_t row;  // the row whose path is asked of the shell
    // The shell must look at the item itself: programs, icon files and
    // shortcuts carry their own icon, and a folder can have its own only when
    // it is marked read-only or system. Every other icon follows from the
    // extension and the attributes, told without touching the item (in a
    // large folder, many times faster).
    bool shellMustLook;
};
struct IconPlan {
    std::vector<IconRequest> requests;  // in order
    std::vector<int> imageOfRow;        // per row: the index of its image among the requests
};
IconPlan PlanListIcons(const Listing& listing);

// What decides the row selected after a listing: entering a folder
// remembers its row; using the parent row asks for that row to come back.
struct ReturnState {
    int rememberedRow = 0;  // from 1
    bool returningUp = false;
};
// Row (from 0) to select in a listing of `rowCount` rows: the remembered one
// while returning up, else the first; nothing when there is no such row.
std::optional<size_t> RowToSelect(const ReturnState& state, size_t rowCount);

}  // namespace purgex
