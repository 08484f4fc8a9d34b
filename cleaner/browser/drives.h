// The machine's drives as the browser shows them: letter, type, the text of
// the drop-down entry, the volume label and the free-space line; and whether
// a folder can be opened at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace purgex {

struct DriveInfo {
    wchar_t letter;  // lower case
    uint32_t type;   // the platform's drive type
    std::wstring tooltip;
    std::wstring entry;  // "[-c-]", a tab, the information
};

// The logical drives in the platform's order, at most 100. Only fixed
// drives are asked for their label, so that no drive without a medium is
// touched.
std::vector<DriveInfo> ReadDrives();

// The volume label of a drive given as "c", "c:" or "c:\"; empty when it
// cannot be read.
std::wstring VolumeName(const std::wstring& drive);

// The free-space line of a drive; nothing when its sizes cannot be read.
std::optional<std::wstring> DriveFreeSpaceLine(wchar_t letter);

// Whether a folder can be made current.
enum class FolderAccess {
    Ok,
    DeviceNotReady,  // its drive has no medium, is disconnected or leads nowhere
    Failed,          // anything else: missing, not a folder, no access
};
FolderAccess ProbeFolder(const std::wstring& folder);

constexpr wchar_t kDeviceNotReady[] = L"Device is not ready";

}  // namespace purgex
