// A Startup folder's entry: a shortcut to a copy, or the copy itself.
#include <windows.h>

#include "cleaner/removal/removal.h"
#include "cleaner/scan/startup_places.h"
#include "common/file_find.h"
#include "common/native_path.h"
#include "common/process_identity.h"
#include "common/shortcut.h"

namespace purgex {

ValueOutcome SystemRemoval::DeleteStartupEntry(const std::wstring& folder, const std::wstring& entryName,
                                               const std::wstring& filePath) {
    const std::wstring path = folder + L"\\" + entryName;
    if (!suite::FileExists(path)) return ValueOutcome::Absent;
    // The copy itself: the registry phase deleted it just before, so one
    // standing there again is judged afresh.
    if (suite::SamePath(path, filePath)) {
        switch (DeleteCopy(path)) {
            case FileOutcome::Deleted:
                return ValueOutcome::Deleted;
            case FileOutcome::Missing:
                return ValueOutcome::Absent;
            case FileOutcome::Changed:
                return ValueOutcome::Repointed;
            case FileOutcome::Failed:
                break;
        }
        return ValueOutcome::Failed;
    }
    const suite::ComApartment com;
    if (!com.ready()) return ValueOutcome::Failed;
    // A shortcut only while it still starts the row's file.
    if (!ShortcutStarts(path, filePath)) return ValueOutcome::Repointed;
    const uint32_t kept = store_.RecordPath(path, quarantine::ItemKind::File);
    if (!kept || !store_.Flush()) return ValueOutcome::Unkept;
    const std::wstring target = suite::NativePath(path);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(target.c_str())) return ValueOutcome::Deleted;
    store_.Forget(kept);
    return ValueOutcome::Failed;
}

}  // namespace purgex
