/*
 * Works out the target of each move as a caption and a path, and keeps the strip of tabs those
 * targets go to. The path identifies a tab: TabStrip::Add selects the tab that already has it and
 * appends one only when none does. Tab positions are stored as currently scrolled, so Scroll and
 * Add both work from the last tab's present place.
 */
#include "cleaner/browser/navigation_rules.h"

#include "cleaner/scan/scan_rules.h"

namespace purgex {

namespace {

std::wstring AfterLastBackslash(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::wstring NormalFolder(const std::wstring& path) {
    if (path.size() == 2 && path[1] == L':') return path + L'\\';
    if (path.size() <= 3) return path;
    std::wstring folder = path;
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

TabTarget FolderRowTab(const std::wstring& folderPath) {
    return {AfterLastBackslash(folderPath), QualifyPath(folderPath)};
}

TabTarget ParentRowTab(const std::wstring& parentPath) {
    std::wstring level = parentPath;
    if (!level.empty() && level.back() == L'\\') level.pop_back();
    return {AfterLastBackslash(level), parentPath};
}

TabTarget DriveTab(wchar_t letter) {
    return {std::wstring{letter, L':'}, DriveRootOf(letter)};
}

TabTarget RootTab(const std::wstring& currentFolder) {
    const std::wstring root = currentFolder.empty() ? std::wstring() : DriveRootOf(currentFolder[0]);
    return {root, root};
}

TabTarget UpTab(const std::wstring& currentFolder) {
    const std::wstring target = ParentPath(currentFolder);
    return {target, target};
}

TabTarget FirstTab(const std::wstring& currentFolder) {
    // A root gets the caption "C:" the parent row would give it, not an
    // empty one, and its path only one backslash.
    return ParentRowTab(QualifyPath(currentFolder));
}

std::wstring EntryPath(const Listing& listing, size_t row) {
    const std::wstring& folder = listing.folder();
    if (row >= listing.size()) return folder;
    const std::wstring ext = listing.Cell(row, col::kExt);
    // Only file rows have an Ext cell, so a folder named my.data goes on to the last line with its
    // full name.
    if (!ext.empty()) return QualifyPath(folder) + listing.Cell(row, col::kFilename) + L"." + ext;
    if (listing.rows()[row].kind == RowKind::Parent) return folder;
    return QualifyPath(folder) + listing.Cell(row, col::kFilename);
}

void TabStrip::Reset(const TabTarget& first, int left, int width) {
    tabs_.assign(1, Tab{first.caption, first.path, left, width});
    current_ = 0;
    scrollMaximum_ = 0;
    lastScrollValue_ = 0;
}

std::optional<size_t> TabStrip::Find(const std::wstring& path) const {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (SameFolded(tabs_[i].path, path)) return i;
    return std::nullopt;
}

TabStrip::Added TabStrip::Add(const TabTarget& target, int width) {
    // The tab found keeps its own caption, place and width; those passed in are dropped.
    if (const auto found = Find(target.path)) {
        current_ = *found;
        return {*found, false};
    }
    Tab tab{target.caption, target.path, 0, width};
    // After a tab at 100 with width 900, the new one starts at 1060.
    if (!tabs_.empty()) tab.left = tabs_.back().left + tabs_.back().width + kTabGap;
    tabs_.push_back(std::move(tab));
    current_ = tabs_.size() - 1;
    scrollMaximum_ += tabs_.back().left;
    return {current_, true};
}

bool TabStrip::NeedsScrollBar(int frameRight) const {
    return !tabs_.empty() && tabs_.back().left + tabs_.back().width >= frameRight;
}

std::optional<int> TabStrip::Scroll(int value, int scrollBarLeft) {
    if (tabs_.empty()) return std::nullopt;
    const Tab& last = tabs_.back();
    // The strip's end is in view: it scrolls no further right.
    if (value > lastScrollValue_ && last.left + last.width < scrollBarLeft) return lastScrollValue_;
    // Moving the bar from 0 to 500 shifts the tabs by -500, and moving it back shifts them by 500.
    // The last value must therefore match the shift already applied, which is why a refused move
    // leaves it alone.
    const int shift = lastScrollValue_ - value;
    for (Tab& tab : tabs_) tab.left += shift;
    lastScrollValue_ = value;
    return std::nullopt;
}

}  // namespace purgex
