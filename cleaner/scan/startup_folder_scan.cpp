// The Startup folders of the current user and of all users.
#include <windows.h>

#include <shlobj.h>

#include "cleaner/scan/registry_scan.h"
#include "cleaner/scan/startup_places.h"
#include "common/file_find.h"
#include "common/process_identity.h"
#include "common/shortcut.h"

namespace purgex {

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR known = nullptr;
    std::wstring folder;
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

std::wstring ProgramOfShortcut(const std::wstring& shortcutPath) {
    if (!suite::IsShortcutName(shortcutPath)) return {};
    const std::wstring target = suite::ShortcutTarget(shortcutPath);
    if (target.empty() || suite::FileExists(target)) return target;
    return ProgramOfCommand(target);
}

bool ShortcutStarts(const std::wstring& shortcutPath, const std::wstring& filePath) {
    // Either reading: the file may be gone by now, deleted just before.
    const std::wstring target =
        suite::IsShortcutName(shortcutPath) ? suite::ShortcutTarget(shortcutPath) : L"";
    return !target.empty() &&
           (suite::SamePath(target, filePath) || suite::SamePath(ProgramOfCommand(target), filePath));
}

void ListStartupFolders(suite::ListView LVREG, const SampleMatcher& matcher) {
    const suite::ComApartment com;
    for (const std::wstring& folder : StartupFolders()) {
        for (const suite::FoundEntry& entry : suite::FindEntries(folder + L"\\*")) {
            if (entry.folder()) continue;
            const std::wstring path = folder + L"\\" + entry.name;
            // A shortcut to a copy, or a copy itself.
            const std::wstring program = com.ready() ? ProgramOfShortcut(path) : std::wstring();
            if (!program.empty() && matcher.CheckFile(program))
                LVREG.AddRow({entry.name, program, folder});
            else if (matcher.CheckFile(path))
                LVREG.AddRow({entry.name, path, folder});
        }
    }
}

}  // namespace purgex
