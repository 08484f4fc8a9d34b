// Where each move of the browser goes, made without the platform: the normal
// form of the current folder, the tab each move selects or adds, the path the
// path box shows for a row, and the strip of folder tabs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/browser/listing.h"

namespace purgex {

// A drive root keeps its backslash (C:\), any other folder has none
// (C:\Tools); "c:" alone is the root of drive c.
std::wstring NormalFolder(const std::wstring& path);

// The tab a move selects, or adds when no tab has its path.
struct TabTarget {
    std::wstring caption;
    std::wstring path;  // a folder path ending with "\"
};

// Entering the folder at `folderPath`: its name, and the path with "\".
TabTarget FolderRowTab(const std::wstring& folderPath);
// Using "[...]", whose path ends with "\": the last level of that path
// (C:\Tools\ gives Tools, C:\ gives C:).
TabTarget ParentRowTab(const std::wstring& parentPath);
// Opening a drive: "c:" and "c:\".
TabTarget DriveTab(wchar_t letter);
// The root button: the root of the current drive, as caption and path.
TabTarget RootTab(const std::wstring& currentFolder);
// The up button: the folder above, as caption and path; at a root, the root.
TabTarget UpTab(const std::wstring& currentFolder);
// The first tab of a window, for the folder it opens in.
TabTarget FirstTab(const std::wstring& currentFolder);

// What the path box shows for a row of the listing (ShowEntryPath).
std::wstring EntryPath(const Listing& listing, size_t row);

// The strip of folder tabs: only ever added to while the window is open. A
// tab's left and width are in twips inside the strip's frame.
class TabStrip {
public:
    struct Tab {
        std::wstring caption;
        std::wstring path;
        int left = 0;
        int width = 0;
    };

    // Tab 0, at its design place.
    void Reset(const TabTarget& first, int left, int width);

    // The tab whose path matches (letter case ignored) becomes current;
    // otherwise a new tab is put after the last one and becomes current.
    // Gives its index and whether it is new.
    struct Added {
        size_t index;
        bool created;
    };
    Added Add(const TabTarget& target, int width);

    // A tab clicked becomes current.
    void Select(size_t index) {
        if (index < tabs_.size()) current_ = index;
    }

    const std::vector<Tab>& tabs() const { return tabs_; }
    size_t current() const { return current_; }
    std::optional<size_t> Find(const std::wstring& path) const;

    // Whether the scroll bar is needed: the last tab reaches the frame's
    // right edge.
    bool NeedsScrollBar(int frameRight) const;
    // The scroll bar's maximum: grows by each new tab's left.
    int scrollMaximum() const { return scrollMaximum_; }

    // The scroll bar moved to `value`. Moving further right once the last
    // tab is left of the scroll bar is refused: the value to set the bar back
    // to is given and nothing moves. Otherwise every tab shifts.
    std::optional<int> Scroll(int value, int scrollBarLeft);
    int lastScrollValue() const { return lastScrollValue_; }

private:
    std::vector<Tab> tabs_;
    size_t current_ = 0;
    int scrollMaximum_ = 0;
    int lastScrollValue_ = 0;
};

constexpr int kTabGap = 60;          // twips between two tabs
constexpr int kTabTextMargin = 450;  // twips added to a caption's width
constexpr int kTabScrollStep = 500;  // twips the bar is set back by

}  // namespace purgex
