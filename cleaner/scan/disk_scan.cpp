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
    Walk(const std::wstring& extensionText, const SampleMatcher& matcher, ScanSink& sink)
        : pattern_(ExtensionPattern(extensionText)), matcher_(matcher), sink_(sink) {
        const std::wstring extension = ExtensionOf(extensionText);
        allFiles_ = extensionText == kAllFilesExtension;
        if (PlainExtension(extension)) {
            dotExtension_ = L".";
            for (wchar_t c : extension) dotExtension_.push_back(UpperAscii(c));
        }
    }

    bool SearchDrive(const std::wstring& root) { return SearchFolder(root); }

private:
    // Depth-first: the folder's own matching files first, then each subfolder
    // completely, in the platform's order. Folders whose names begin with a
    // dot ("." and ".." among them) are never entered, nor are links to
    // folders (junctions, symbolic links, mount points): they can lead back
    // up the tree, and what they lead to is walked at its real place.
    // Events run while the folder is listed and after it, whatever it holds.
    bool SearchFolder(const std::wstring& folder) {
        const std::wstring base = QualifyPath(folder);
        unsigned long error = 0;
        const std::vector<Entry> entries = suite::FindEntries(
            base + L"*.*", [this] { return Alive(); }, &error);
        if (!alive_) return false;
        // An empty drive's root has no entries at all: that one is listed.
        if (error != 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) sink_.Unlisted(base);
        if (entries.empty()) return true;
        if (!ExamineFolder(base, entries)) return false;
        if (!Alive()) return false;  // after every folder, matches or not
        for (const Entry& entry : entries) {
            if (!entry.folder() || entry.name[0] == L'.') continue;
            if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            if (!SearchFolder(base + entry.name)) return false;
        }
        return true;
    }

    // One offer of events; remembers when the program is closing.
    bool Alive() {
        alive_ = alive_ && sink_.PumpEvents();
        return alive_;
    }

    // The entries the platform's search for the pattern gives. For a plain
    // extension they are picked from the listing just taken, by the same rule
    // and in the same order, which saves a second search of every folder.
    std::vector<Entry> Matching(const std::wstring& base, const std::vector<Entry>& entries) {
        if (allFiles_) return entries;  // "*.*" is the listing itself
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
        return suite::FindEntries(base + pattern_, [this] { return Alive(); });
    }

    // The files of one folder that match the pattern. Stop ends the loop but
    // not the walk. Events run before each entry and before a file is read;
    // the host paces them, so offering them at every file costs next to
    // nothing.
    bool ExamineFolder(const std::wstring& base, const std::vector<Entry>& entries) {
        const std::vector<Entry> matching = Matching(base, entries);
        if (!alive_) return false;
        for (const Entry& entry : matching) {
            if (!Alive()) return false;
            if (sink_.StopRequested()) break;
            if (entry.folder()) continue;
            const std::wstring full = base + entry.name;
            sink_.ShowItem(full);
            // The search already gave the size: a file that no sample's size
            // fits is settled at once. Any other is read, so its path is
            // offered for painting first. CheckCandidate begins with the existence
            // test itself.
            if (!matcher_.SizeCanMatch(entry.size)) continue;
            if (!Alive()) return false;
            const Verdict verdict = matcher_.CheckCandidate(full);
            if (verdict == Verdict::Copy)
                sink_.Found(FileFinding{full});
            else if (verdict == Verdict::Unreadable)
                sink_.Unread(full);
        }
        return true;
    }

    const std::wstring pattern_;
    bool alive_ = true;
    bool allFiles_ = false;
    std::wstring dotExtension_;  // "." and the upper-cased extension when plain
    const SampleMatcher& matcher_;
    ScanSink& sink_;
};

}  // namespace

void SearchDrives(const std::vector<std::wstring>& drives, const std::vector<std::wstring>& extensions,
                  const SampleMatcher& matcher, ScanSink& sink) {
    // A box ("There is no disk in the drive") would stop the walk until
    // answered, where a drive without its medium should simply yield nothing.
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    for (const std::wstring& drive : drives) {
        if (!sink.PumpEvents()) return;
        const std::wstring root = DriveRoot(drive);
        if (root.empty()) continue;  // drive A
        for (const std::wstring& extension : extensions) {
            if (!sink.PumpEvents()) return;
            Walk walk(extension, matcher, sink);
            if (!walk.SearchDrive(root)) return;
        }
    }
}

}  // namespace purgex
