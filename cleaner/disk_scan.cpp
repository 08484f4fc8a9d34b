#include "cleaner/disk_scan.h"

#include <windows.h>

#include <cwchar>

#include "cleaner/scan_rules.h"
#include "common/handles.h"

namespace purgex {

namespace {

// The platform's file search. The basic information level and large fetches
// give the same entries in the same order as the plain search, with fewer
// round trips.
suite::FindHandle FindFirst(const std::wstring& query, WIN32_FIND_DATAW& found) {
    return suite::FindHandle(FindFirstFileExW(query.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                              nullptr, FIND_FIRST_EX_LARGE_FETCH));
}

// The entry's name cut at its first NUL (TrimNull of the fixed-length field).
std::wstring NameOf(const WIN32_FIND_DATAW& found) {
    return std::wstring(found.cFileName, wcsnlen(found.cFileName, MAX_PATH));
}

bool IsFolder(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One walk of one drive for one pattern. Every step gives false once the
// program is closing, and the whole walk is then abandoned at once.
class Walk {
public:
    Walk(std::wstring pattern, ResultList& list, const SampleMatcher& matcher, DiskScanObserver& observer)
        : pattern_(std::move(pattern)), list_(list), matcher_(matcher), observer_(observer) {}

    bool SearchDrive(const std::wstring& root) { return SearchFolder(root); }

private:
    // Depth-first: the folder's own matching files first, then each subfolder
    // completely, in the platform's order. Folders whose names begin with a
    // dot ("." and ".." among them) are never entered.
    bool SearchFolder(const std::wstring& folder) {
        const std::wstring base = QualifyPath(folder);
        WIN32_FIND_DATAW found{};
        suite::FindHandle all = FindFirst(base + L"*.*", found);
        if (!all) return true;
        if (!ExamineFolder(base)) return false;
        do {
            if (!IsFolder(found) || found.cFileName[0] == L'.') continue;
            if (!SearchFolder(base + NameOf(found))) return false;
        } while (FindNextFileW(all.get(), &found));
        return true;
    }

    // The files of one folder that match the pattern. Stop ends the loop but
    // not the walk; events run around every entry so the window stays alive.
    bool ExamineFolder(const std::wstring& base) {
        WIN32_FIND_DATAW found{};
        suite::FindHandle matching = FindFirst(base + pattern_, found);
        if (!matching) return true;
        do {
            if (!observer_.PumpEvents()) return false;
            if (observer_.StopRequested()) break;
            if (!IsFolder(found)) {
                const std::wstring full = base + NameOf(found);
                if (!observer_.PumpEvents()) return false;
                observer_.ShowExamining(full);
                if (!observer_.PumpEvents()) return false;
                // CheckFile begins with the existence test itself.
                if (matcher_.CheckFile(full)) list_.AddRow({full});
            }
            if (!observer_.PumpEvents()) return false;
        } while (FindNextFileW(matching.get(), &found));
        matching.reset();
        return observer_.PumpEvents();
    }

    const std::wstring pattern_;
    ResultList& list_;
    const SampleMatcher& matcher_;
    DiskScanObserver& observer_;
};

}  // namespace

std::vector<std::wstring> DriveEntries() {
    std::vector<std::wstring> drives;
    std::wstring buffer(64, L'\0');
    for (;;) {
        const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return drives;
        if (length < buffer.size()) break;
        buffer.assign(static_cast<size_t>(length) + 1, L'\0');
    }
    for (const wchar_t* entry = buffer.c_str(); *entry; entry += wcslen(entry) + 1)
        drives.emplace_back(entry);
    return drives;
}

void SearchDrives(const std::vector<std::wstring>& drives, const std::vector<std::wstring>& extensions,
                  ResultList& LVFILE, const SampleMatcher& matcher, DiskScanObserver& observer) {
    for (const std::wstring& drive : drives) {
        if (!observer.PumpEvents()) return;
        const std::wstring root = DriveRoot(drive);
        if (root.empty()) continue;  // drive A
        for (const std::wstring& extension : extensions) {
            if (!observer.PumpEvents()) return;
            Walk walk(ExtensionPattern(extension), LVFILE, matcher, observer);
            if (!walk.SearchDrive(root)) return;
        }
    }
}

}  // namespace purgex
