// Reading one folder for the browser: its files and subfolders, hidden and
// system ones included, through the platform's Unicode file search; and the
// rows of a listing made from them.
#pragma once

#include <string>

#include "cleaner/browser/listing.h"

namespace purgex {

// One search of the folder gives both what the file search of the listing
// finds (every file, with the count and the total of their lengths) and
// every subfolder ("." and ".." left out). Files keep the search's order.
// A folder that cannot be searched gives nothing; an error during the
// search ends it with what was found so far.
FolderContent ReadFolder(const std::wstring& folder);

// The files of the folder that match `pattern` ("*.*" for all), in the
// search's order, with their count and total length.
FolderContent FindFilesInFolder(const std::wstring& folder, const std::wstring& pattern);

// The system's thousands separator ("," when it cannot be read).
std::wstring ThousandsSeparator();

// Everything a listing of `folder` shows, without a window: the parent row,
// the subfolders, the files in the order of `sort`, and the summary.
Listing ListFolderRows(const std::wstring& folder, const SortState& sort);

}  // namespace purgex
