// The folders a USB worm hides: it hides each folder of a drive and puts a
// copy of itself beside it under the folder's name ("Photos" hidden,
// "Photos.exe" with a folder icon), or a shortcut to a copy ("Photos.lnk").
// Once such a copy is removed, the folder it stood in for is shown again.
// These are the rules of which folder a removed file names; the machine
// side is unhide_folders.h. Portable: no Windows headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/removal/removal_phases.h"

namespace purgex {

// The extensions of a program that starts when the "folder" is opened.
extern const wchar_t* const kFolderDisguiseExtensions[6];

// The system's own folders of a drive, hidden on purpose: never shown,
// whatever stood beside them.
extern const wchar_t* const kSystemFolderNames[3];

// Folders Windows itself hides on its drives (the system drive's root, the
// profiles, the program folders): never shown on a fixed drive, whatever a
// copy beside them is called.
extern const wchar_t* const kWindowsOwnFolderNames[29];
bool WindowsOwnFolder(const std::wstring& name);

// Attributes as the platform numbers them.
constexpr uint32_t kHiddenAttribute = 0x2, kSystemAttribute = 0x4, kFolderAttribute = 0x10,
                   kReparsePointAttribute = 0x400;

// Whether a folder that a removed copy stood in for may be shown again:
// hidden or system, a folder and not a reparse point (a junction or link
// leads elsewhere), and on a fixed drive not one of Windows' own.
bool MayShowFolder(const std::wstring& name, uint32_t attributes, bool fixedDrive);

// The name of the folder `fileName` (a name, no folder) stands in for: the
// name without its extension when that is one of kFolderDisguiseExtensions
// (letter case ignored); empty when it stands in for none: another
// extension, nothing before it, a name the platform would not keep as it is
// (ending in a dot or a space, so that "..exe" never names the folder
// itself), or one of kSystemFolderNames.
std::wstring FolderNameOfCopy(const std::wstring& fileName);

// The same for a shortcut: "Photos.lnk" gives "Photos".
std::wstring FolderNameOfShortcut(const std::wstring& fileName);

// A folder that held removed copies, and the names of the folders in it the
// copies stood in for (each once, letter case ignored).
struct FolderOfCopies {
    std::wstring folder;  // ending in a backslash, so that folder + name is a path
    std::vector<std::wstring> folderNames;
};

// The removed files grouped by the folder they were in (letter case
// ignored, in the order first met), each folder once however many copies
// it held; a folder whose copies name no folder is listed too (its
// shortcuts may). A path without a backslash has no folder and is left out.
std::vector<FolderOfCopies> FoldersOfCopies(const std::vector<std::wstring>& removedPaths);

// A path in the form paths are compared in: ASCII letters in upper case.
std::wstring PathKey(const std::wstring& path);

// The files the file phase removed: the rows ticked and not kept.
std::vector<std::wstring> RemovedFiles(const std::vector<FileRow>& rows, const std::vector<bool>& keep);

}  // namespace purgex
