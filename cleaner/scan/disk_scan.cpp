#include "cleaner/scan/disk_scan.h"

#include <windows.h>

#include <cwchar>

#include "cleaner/scan/scan_rules.h"
#include "common/file_find.h"

namespace purgex {

namespace {

using Entry = suite::FoundEntry;

// Extensions for which the file systems' rule for "*.EXT" is simply "the long
// or the short name ends with a dot and EXT, letter case ignored": no
// wildcard, no dot, nothing outside plain ASCII.
bool PlainExtension(const std::wstring& extension) {
    if (extension.empty()) return false;
    for (wchar_t c : extension) {
        const bool letterOrDigit =
            (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
        if (!letterOrDigit && !wcschr(L"_-$~!#%&'()@^{}`+,;=[]", c)) return false;
    }
    return true;
}

enum class Match { kNo, kYes, kUnsure };

// Whether the name ends with "." and the upper-cased extension. Unsure when
// a letter outside ASCII is involved, since its case folding is the file
// system's own.
Match EndsWithExtension(const std::wstring& name, const std::wstring& dotExtension) {
    if (name.size() < dotExtension.size()) return Match::kNo;
    const size_t offset = name.size() - dotExtension.size();
    for (size_t i = 0; i < dotExtension.size(); ++i)
        if (name[offset + i] > 0x7F) return Match::kUnsure;
    for (size_t i = 0; i < dotExtension.size(); ++i)
        if (UpperAscii(name[offset + i]) != dotExtension[i]) return Match::kNo;
    return Match::kYes;
}

// One walk of one drive for one pattern. Every step gives false once the
// program is closing, and the whole walk is then abandoned at once.
class Walk {
public:
    Walk(const std::wstring& extensionText, suite::ListView list, const SampleMatcher& matcher,
         suite::WorkHost& host)
        : pattern_(ExtensionPattern(extensionText)), list_(list), matcher_(matcher), host_(host) {
        const std::wstring extension = ExtensionOf(extensionText);
        if (PlainExtension(extension)) {
            dotExtension_ = L".";
            for (wchar_t c : extension) dotExtension_.push_back(UpperAscii(c));
        }
    }

    bool SearchDrive(const std::wstring& root) { return SearchFolder(root); }

private:
    // Depth-first: the folder's own matching files first, then each subfolder
    // completely, in the platform's order. Folders whose names begin with a
    // dot ("." and ".." among them) are never entered.
    bool SearchFolder(const std::wstring& folder) {
        const std::wstring base = QualifyPath(folder);
        const std::vector<Entry> entries = suite::FindEntries(base + L"*.*");
        if (entries.empty()) return true;
        if (!ExamineFolder(base, entries)) return false;
        for (const Entry& entry : entries) {
            if (!entry.folder() || entry.name[0] == L'.') continue;
            if (!SearchFolder(base + entry.name)) return false;
        }
        return true;
    }

    // The entries the platform's search for the pattern gives. For a plain
    // extension they are picked from the listing just taken, by the same rule
    // and in the same order, which saves a second search of every folder.
    std::vector<Entry> Matching(const std::wstring& base, const std::vector<Entry>& entries) const {
        std::vector<Entry> matching;
        if (!dotExtension_.empty()) {
            bool sure = true;
            for (const Entry& entry : entries) {
                Match m = EndsWithExtension(entry.name, dotExtension_);
                if (m == Match::kNo && !entry.shortName.empty())
                    m = EndsWithExtension(entry.shortName, dotExtension_);
                if (m == Match::kUnsure) {
                    sure = false;
                    break;
                }
                if (m == Match::kYes) matching.push_back(entry);
            }
            if (sure) return matching;
        }
        return suite::FindEntries(base + pattern_);
    }

    // The files of one folder that match the pattern. Stop ends the loop but
    // not the walk; events run around every entry so the window stays alive.
    // Events run after an entry, before the next and before its path is shown
    // with nothing done in between, so one turn of the queue serves all three:
    // under Wine every look at the queue costs tens of microseconds.
    bool ExamineFolder(const std::wstring& base, const std::vector<Entry>& entries) {
        const std::vector<Entry> matching = Matching(base, entries);
        if (matching.empty()) return true;
        for (const Entry& entry : matching) {
            if (!host_.PumpEvents()) return false;
            if (host_.StopRequested()) break;
            if (entry.folder()) continue;
            const std::wstring full = base + entry.name;
            host_.ShowItem(full);
            // The search already gave the size: a file that no sample's size
            // fits is settled at once, and the next turn of the queue paints
            // its path. Any other is read, so its path is painted first.
            // CheckFile begins with the existence test itself.
            if (!matcher_.SizeCanMatch(entry.size)) continue;
            if (!host_.PumpEvents()) return false;
            if (matcher_.CheckFile(full)) list_.AddRow({full});
        }
        // After the last entry and the closed search alike.
        return host_.PumpEvents();
    }

    const std::wstring pattern_;
    std::wstring dotExtension_;  // "." and the upper-cased extension when plain
    suite::ListView list_;
    const SampleMatcher& matcher_;
    suite::WorkHost& host_;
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
                  suite::ListView LVFILE, const SampleMatcher& matcher, suite::WorkHost& host) {
    for (const std::wstring& drive : drives) {
        if (!host.PumpEvents()) return;
        const std::wstring root = DriveRoot(drive);
        if (root.empty()) continue;  // drive A
        for (const std::wstring& extension : extensions) {
            if (!host.PumpEvents()) return;
            Walk walk(extension, LVFILE, matcher, host);
            if (!walk.SearchDrive(root)) return;
        }
    }
}

}  // namespace purgex
