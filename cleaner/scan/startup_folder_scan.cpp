// The Startup folders of the current user and of all users, and the
// shortcuts in them.
#include <windows.h>

#include <shlobj.h>

#include "cleaner/scan/registry_scan.h"
#include "cleaner/scan/startup_places.h"
#include "cleaner/scan/system_startup.h"
#include "common/file_find.h"
#include "common/process_identity.h"
#include "common/shortcut.h"

namespace purgex {

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR known = nullptr;
    std::wstring folder;
    // The text is copied into folder because the platform's buffer is freed on the next line, on
    // success and failure alike.
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &known)) && known) folder = known;
    CoTaskMemFree(known);
    return folder;
}

}  // namespace

std::vector<std::wstring> StartupFolders() {
    std::vector<std::wstring> folders;
    for (const KNOWNFOLDERID* id : {&FOLDERID_Startup, &FOLDERID_CommonStartup}) {
        const std::wstring folder = KnownFolder(*id);
        if (!folder.empty()) folders.push_back(folder);
    }
    return folders;
}

bool ShortcutStarts(const std::wstring& shortcutPath, const std::wstring& filePath) {
    // Either reading: the file may be gone by now, deleted just before.
    const std::wstring target =
        suite::IsShortcutName(shortcutPath) ? suite::ShortcutTarget(shortcutPath) : L"";
    // The target is compared first as a plain path, then as a command line whose program is taken.
    // A file that is no shortcut leaves it empty and starts nothing.
    return !target.empty() &&
           (suite::SamePath(target, filePath) || suite::SamePath(ProgramOfCommand(target), filePath));
}

std::vector<std::wstring> SystemStartup::StartupFolders() {
    // The qualifier is needed: the bare name would find this member again and recurse without end.
    return purgex::StartupFolders();
}

std::vector<std::wstring> SystemStartup::FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    // Names come back without their folder, which the scan puts in front again; subfolders are
    // skipped, not searched.
    for (const suite::FoundEntry& entry : suite::FindEntries(folder + L"\\*"))
        if (!entry.folder()) names.push_back(entry.name);
    return names;
}

std::wstring SystemStartup::ShortcutTarget(const std::wstring& path) {
    // The name is tested first, so ComReady is asked only for shortcuts. An empty result makes the
    // scan check the file itself instead of a target.
    if (!suite::IsShortcutName(path) || !ComReady()) return {};
    return suite::ShortcutTarget(path);
}

}  // namespace purgex
