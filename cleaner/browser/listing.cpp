/*
 * Turns what a search found in one folder into the ordered rows of a listing, and answers from
 * those rows for cell texts, paths, type-to-find and icons. The order is fixed once, in the
 * constructor, so a SortState changed by SortListView shows only in a Listing built afterwards.
 * Cell texts are not stored but made from the entries at each call. PlanListIcons reads the
 * finished rows and refers to them by index, so its plan holds only while the rows keep their
 * places.
 */
#include "cleaner/browser/listing.h"

#include <algorithm>
#include <numeric>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

const ColumnDef kListColumns[col::kCount] = {
    {L"Filename", 3500}, {L"Ext", 600},   {L"Path", 0},  {L"Size (Kb)", 1040},
    {L"Date", 1700},     {L"Atrib", 585}, {L"_Size", 0}, {L"_Date", 0},
};

// Clicking header 4 stores column 7 and clicking header 5 stores column 8. Since the starting
// state is ascending, the first click on whichever header gives descending.
void SortListView(SortState& state, int clickedColumn) {
    state.column = clickedColumn == col::kSize   ? col::kSizeKey
                   : clickedColumn == col::kDate ? col::kDateKey
                                                 : clickedColumn;
    state.descending = !state.descending;
}

namespace {

// By the date key: a time that cannot be shown sorts with the empty keys.
bool DateBefore(const std::optional<CalendarTime>& shownA, const std::optional<CalendarTime>& shownB) {
    const auto a = ShownTime(shownA), b = ShownTime(shownB);
    // Two empty keys give false both ways round, so CompareByColumn reports them as equal; the
    // sort needs a strict order and would misbehave if each came before the other.
    if (!a || !b) return !a && b;  // an empty key sorts first
    return *a < *b;
}

// Negative, zero or positive as file row a sorts before, with or after b by
// the text of the column. Sizes compare as numbers, which is how their
// zero-padded keys compare as long as they fit the padding; a key longer than
// the padding (100,000,000,000 bytes and more) must still sort as larger.
int CompareByColumn(const FolderEntry& a, const FolderEntry& b, int column) {
    switch (column) {
        case col::kExt:
            return CompareFolded(SplitFileName(a.name).extension, SplitFileName(b.name).extension);
        case col::kPath:
            return CompareFolded(a.name, b.name);
        case col::kSize:
        case col::kSizeKey:
            // Compared rather than subtracted: the sizes are unsigned 64-bit numbers, and a
            // difference below zero would wrap to a large positive one.
            return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
        case col::kDate:
        case col::kDateKey:
            return DateBefore(a.time, b.time) ? -1 : (DateBefore(b.time, a.time) ? 1 : 0);
        case col::kAtrib:
            return AttributeLetters(a.attributes).compare(AttributeLetters(b.attributes));
        // Column 1 is handled here, together with numbers that match no case, so the sort has an
        // order whatever column the state holds.
        default:
            return CompareFolded(SplitFileName(a.name).display, SplitFileName(b.name).display);
    }
}

// See IconRequest::shellMustLook; `extension` is the row's, folded.
bool ShellMustLook(const ListingRow& row, const std::wstring& extension) {
    switch (row.kind) {
        case RowKind::Parent:
            return false;
        case RowKind::Folder:
            // One of the two marks is enough. A folder with neither is answered from its
            // attributes alone.
            return (row.entry.attributes & (attr::kReadOnly | attr::kSystem)) != 0;
        case RowKind::File:
            return extension == L"exe" || extension == L"ico" || extension == L"lnk";
    }
    return false;
}

}  // namespace

Listing::Listing(std::wstring folder, FolderContent content, const SortState& sort, std::wstring separator)
    : folder_(std::move(folder)),
      separator_(std::move(separator)),
      count_(content.count),
      totalSize_(content.totalSize) {
    rows_.reserve(content.folders.size() + content.files.size() + 1);
    if (folder_.size() != 3) rows_.push_back({RowKind::Parent, {}, -1});

    // The chosen column and direction do not touch the folders: they stay in ascending name order
    // above the files.
    std::stable_sort(
        content.folders.begin(), content.folders.end(),
        [](const FolderEntry& a, const FolderEntry& b) { return CompareFolded(a.name, b.name) < 0; });
    for (auto& entry : content.folders) rows_.push_back({RowKind::Folder, std::move(entry), -1});

    // Files of equal sort texts keep the search's order either way.
    const int column = sort.column;
    std::stable_sort(content.files.begin(), content.files.end(),
                     [column, descending = sort.descending](const FolderEntry& a, const FolderEntry& b) {
                         const int order = CompareByColumn(a, b, column);
                         // Descending swaps the test instead of reversing the sorted result, which
                         // would also reverse equal files. Both tests are strict, so equal files
                         // give false, as stable_sort requires.
                         return descending ? order > 0 : order < 0;
                     });
    for (auto& entry : content.files) rows_.push_back({RowKind::File, std::move(entry), -1});
}

// The parent row's path ends with a backslash, while a folder row's path ends with the bare name;
// callers that need a uniform ending must add it.
std::wstring Listing::Path(size_t row) const {
    if (row >= rows_.size()) return {};
    const ListingRow& r = rows_[row];
    if (r.kind == RowKind::Parent) return ParentPath(folder_);
    return QualifyPath(folder_) + r.entry.name;
}

std::wstring Listing::Cell(size_t row, int column) const {
    if (row >= rows_.size()) return {};
    const ListingRow& r = rows_[row];
    // Taken before the switch because the path is built the same way for all kinds of row, the
    // parent row included.
    if (column == col::kPath) return Path(row);
    switch (r.kind) {
        case RowKind::Parent:
            return column == col::kFilename ? kParentRowText : L"";
        case RowKind::Folder:
            switch (column) {
                case col::kFilename:
                    return r.entry.name;
                case col::kDate:
                    return DateCell(r.entry.time);
                case col::kAtrib:
                    // Fixed text: a folder's real attributes are not shown here, though
                    // ShellMustLook does use them.
                    return L"----";
                default:
                    return {};
            }
        case RowKind::File:
            switch (column) {
                case col::kFilename:
                    return SplitFileName(r.entry.name).display;
                case col::kExt:
                    return SplitFileName(r.entry.name).extension;
                case col::kSize:
                    return FormatGrouped(r.entry.size, separator_);
                case col::kDate:
                    return DateCell(r.entry.time);
                case col::kAtrib:
                    return AttributeLetters(r.entry.attributes);
                case col::kSizeKey:
                    return SizeKey(r.entry.size);
                case col::kDateKey:
                    return DateKey(r.entry.time);
                default:
                    return {};
            }
    }
    return {};
}

std::wstring Listing::Summary() const {
    return ListingSummary(totalSize_, count_, separator_);
}

// The loop counts visited rows, not row numbers: with 5 rows and a start of 3 it tries 3, 4, 0, 1,
// 2. A start past the end is brought into range by the remainder, and an empty listing never
// reaches the division. Empty typed text matches the starting row at once.
std::optional<size_t> Listing::FindByPrefix(const std::wstring& typed, size_t start) const {
    const std::wstring folded = FoldCase(typed);
    const size_t n = rows_.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t row = (start + i) % n;
        if (FoldCase(Cell(row, col::kFilename)).compare(0, folded.size(), folded) == 0) return row;
    }
    return std::nullopt;
}

std::wstring ParentPath(const std::wstring& folder) {
    const size_t slash = folder.rfind(L'\\');
    if (slash == std::wstring::npos) return folder;
    return folder.substr(0, slash + 1);
}

IconPlan PlanListIcons(const Listing& listing) {
    const size_t n = listing.size();
    // Stays empty for the parent row and for folders, so a folder named my.data does not share the
    // icon of the "data" files.
    std::vector<std::wstring> extensions(n);
    for (size_t i = 0; i < n; ++i)
        if (listing.IsFileRow(i))
            extensions[i] = FoldCase(SplitFileName(listing.rows()[i].entry.name).extension);

    // The staging order: by extension, rows without one first.
    std::vector<size_t> order(n);
    // Row numbers are sorted, not rows, so the listing keeps its order; the stable sort keeps rows
    // of equal extension in listing order.
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&extensions](size_t a, size_t b) { return extensions[a] < extensions[b]; });

    IconPlan plan;
    plan.imageOfRow.assign(n, -1);
    // Points into `extensions`, which must not be resized while the loop runs.
    const std::wstring* groupExtension = nullptr;  // the extension whose icon the next rows share
    int groupImage = -1;
    for (size_t row : order) {
        const std::wstring& extension = extensions[row];
        const bool mustLook = ShellMustLook(listing.rows()[row], extension);
        const bool ownIcon = extension.empty() || mustLook;
        // Files a.exe, b.txt, c.txt, d.exe are walked as rows 0, 3, 1, 2. The requests are for
        // rows 0, 3 and 1, and the images of rows 0 to 3 become 0, 2, 2, 1.
        if (ownIcon || !groupExtension || *groupExtension != extension) {
            plan.imageOfRow[row] = static_cast<int>(plan.requests.size());
            plan.requests.push_back({row, mustLook});
            // A row with an icon of its own leaves no group open, so the next "exe" file cannot
            // borrow its image.
            groupExtension = ownIcon ? nullptr : &extension;
            groupImage = plan.imageOfRow[row];
        } else {
            plan.imageOfRow[row] = groupImage;
        }
    }
    return plan;
}

std::optional<size_t> RowToSelect(const ReturnState& state, size_t rowCount) {
    if (!state.returningUp) return rowCount > 0 ? std::optional<size_t>(0) : std::nullopt;
    // The remembered row counts from 1, so 5 selects index 4, and nothing if the listing now has
    // only 4 rows. Zero must be refused here, or the subtraction below would wrap.
    if (state.rememberedRow < 1 || static_cast<size_t>(state.rememberedRow) > rowCount) return std::nullopt;
    return static_cast<size_t>(state.rememberedRow) - 1;
}

}  // namespace purgex
