// Which folder a removed copy or shortcut stood in for, and the removed
// copies grouped by the folder that held them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/removal/hidden_folders.h"

namespace purgex {
namespace {

TEST(HiddenFolders, TheFolderEachNameStandsInFor) {
    struct Case {
        const wchar_t* fileName;
        const wchar_t* copyFolder;
        const wchar_t* shortcutFolder;
    };
    const Case cases[] = {
        {L"Photos.exe", L"Photos", L""},
        {L"Music.SCR", L"Music", L""},
        {L"a.com", L"a", L""},
        {L"a.Pif", L"a", L""},
        {L"a.bat", L"a", L""},
        {L"a.cmd", L"a", L""},
        {L"Docs.lnk", L"", L"Docs"},
        {L"Docs.LNK", L"", L"Docs"},
        {L"My.Photos.exe", L"My.Photos", L""},  // only the last extension goes
        {L"Photos.exe.txt", L"", L""},
        {L"Photos.exe ", L"", L""},
        {L"Photos", L"", L""},
        {L"Photos.", L"", L""},
        {L"Photos.ex", L"", L""},
        {L"Photos.exee", L"", L""},
        {L".exe", L"", L""},         // no name before it
        {L"..exe", L"", L""},        // "." is the folder itself
        {L"...exe", L"", L""},       // ".." its parent
        {L"Photos..exe", L"", L""},  // the platform would drop the dot
        {L"Photos .exe", L"", L""},  // and the space
        {L" Photos.exe", L" Photos", L""},
        {L"x:stream.exe", L"", L""},  // a stream, no folder
        {L"Ảnh.exe", L"Ảnh", L""},
        {L"System Volume Information.exe", L"", L""},
        {L"system volume information.EXE", L"", L""},
        {L"$RECYCLE.BIN.exe", L"", L""},
        {L"$Recycle.Bin.lnk", L"", L""},
        {L"RECYCLER.scr", L"", L""},
        {L"recycler.lnk", L"", L""},
        {L"RECYCLER2.exe", L"RECYCLER2", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderNameOfCopy(c.fileName), c.copyFolder) << c.fileName;
        EXPECT_EQ(FolderNameOfShortcut(c.fileName), c.shortcutFolder) << c.fileName;
    }
}

// Which folders a removed copy may show again: never one that leads
// elsewhere, and on a fixed drive never one Windows itself hides.
TEST(HiddenFolders, WhichFoldersMayBeShown) {
    constexpr uint32_t kHidden = kFolderAttribute | kHiddenAttribute;
    struct Case {
        const wchar_t* name;
        uint32_t attributes;
        bool fixed, shown;
    };
    const Case cases[] = {
        {L"Photos", kHidden, true, true},
        {L"Photos", kFolderAttribute | kSystemAttribute, false, true},
        {L"Photos", kFolderAttribute, true, false},                   // not hidden
        {L"Photos", kHiddenAttribute, true, false},                   // a file
        {L"Photos", kHidden | kReparsePointAttribute, false, false},  // a junction or link
        {L"ProgramData", kHidden, true, false},
        {L"programdata", kHidden | kSystemAttribute, true, false},
        {L"ProgramData", kHidden, false, true},  // a USB stick's is the user's
        {L"AppData", kHidden, true, false},
        {L"Recovery", kHidden, true, false},
        {L"All Users", kHidden, true, false},
        {L"Default User", kHidden, true, false},
        {L"Config.Msi", kHidden, true, false},
        {L"$WinREAgent", kHidden, true, false},
        {L"Documents and Settings", kHidden | kSystemAttribute | kReparsePointAttribute, true, false},
        {L"$Recycle.Bin", kHidden, true, false},
        {L"ProgramData2", kHidden, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayShowFolder(c.name, c.attributes, c.fixed), c.shown) << c.name << " " << c.attributes;
    for (const wchar_t* own : kWindowsOwnFolderNames) EXPECT_TRUE(WindowsOwnFolder(own)) << own;
}

TEST(HiddenFolders, CopiesGroupedByTheirFolderOnce) {
    const std::vector<std::wstring> removed = {
        L"D:\\Photos.exe", L"D:\\Music.scr",     L"D:\\e2e\\virus.exe", L"d:\\PHOTOS.EXE", L"d:\\music.bat",
        L"D:\\Readme.txt", L"D:\\e2e\\Work.pif", L"E:\\..exe",          L"no-folder.exe",  L"D:\\Photos.com",
    };
    const std::vector<FolderOfCopies> folders = FoldersOfCopies(removed);
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].folder, L"D:\\");
    EXPECT_EQ(folders[0].folderNames, (std::vector<std::wstring>{L"Photos", L"Music"}));
    EXPECT_EQ(folders[1].folder, L"D:\\e2e\\");
    EXPECT_EQ(folders[1].folderNames, (std::vector<std::wstring>{L"virus", L"Work"}));
    // Listed though it names no folder: its shortcuts are still looked at.
    EXPECT_EQ(folders[2].folder, L"E:\\");
    EXPECT_TRUE(folders[2].folderNames.empty());
}

TEST(HiddenFolders, TheFilesTheFilePhaseRemoved) {
    const std::vector<FileRow> rows = {
        {L"D:\\a.exe", true}, {L"D:\\b.exe", false}, {L"D:\\c.exe", true}, {L"D:\\d.exe", true}};
    EXPECT_EQ(RemovedFiles(rows, {false, false, true, false}),
              (std::vector<std::wstring>{L"D:\\a.exe", L"D:\\d.exe"}));
    EXPECT_TRUE(RemovedFiles(rows, {}).empty());
}

TEST(HiddenFolders, PathKeyIgnoresAsciiCaseOnly) {
    EXPECT_EQ(PathKey(L"d:\\Photos\\ảnh.exe"), L"D:\\PHOTOS\\ảNH.EXE");
}

}  // namespace
}  // namespace purgex
