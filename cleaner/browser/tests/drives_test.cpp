// Drives as the browser sees them. The runner maps X: to a folder that does
// not exist, as a drive without its medium.
#include "cleaner/browser/drives.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/browser/browser_text.h"
#include "common/text.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

TEST(Drives, EachDriveWithItsLetterTypeAndEntry) {
    const std::vector<DriveInfo> drives = ReadDrives();
    std::wstring letters;
    for (const auto& d : drives) letters.push_back(d.letter);
    EXPECT_EQ(letters, L"cdx");
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].type, drivetype::kFixed);
    EXPECT_EQ(drives[0].tooltip, L"Fixed");
    EXPECT_EQ(drives[0].entry, L"[-c-]\t" + VolumeName(L"c"));
    EXPECT_EQ(DriveLetterOfEntry(drives[1].entry), L'd');
    EXPECT_EQ(drives[2].entry, DriveEntryText(L'x', drives[2].type, L""));
}

TEST(Drives, VolumeNameTakesALetterWithOrWithoutColon) {
    wchar_t label[MAX_PATH + 1] = {};
    ASSERT_TRUE(GetVolumeInformationW(L"C:\\", label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0));
    for (const wchar_t* drive : {L"c", L"c:", L"C:\\"}) EXPECT_EQ(VolumeName(drive), label) << drive;
    EXPECT_EQ(VolumeName(L"x"), L"");
}

// Other tests write to the same disk meanwhile: the line must be the one of
// the reading just before it or just after it, at some moment.
TEST(Drives, FreeSpaceLineOfAReadyDriveOnly) {
    std::wstring shown, before, after;
    for (int attempt = 0; attempt < 200; ++attempt) {
        ULARGE_INTEGER available, total, free;
        ASSERT_TRUE(GetDiskFreeSpaceExW(L"D:\\", &available, &total, &free));
        before = *FreeSpaceLine(total.QuadPart, free.QuadPart, L",");
        const auto line = DriveFreeSpaceLine(L'd');
        ASSERT_TRUE(GetDiskFreeSpaceExW(L"D:\\", &available, &total, &free));
        after = *FreeSpaceLine(total.QuadPart, free.QuadPart, L",");
        ASSERT_TRUE(line);
        shown = *line;
        if (shown == before || shown == after) break;
        Sleep(5);
    }
    EXPECT_TRUE(shown == before || shown == after) << suite::ToAnsi(shown + L" | " + before + L" | " + after);
    EXPECT_FALSE(DriveFreeSpaceLine(L'x'));
}

TEST(Drives, ProbeFolderTellsAnUnreadyDriveFromAMissingFolder) {
    testsupport::ScratchFolder scratch(L"probe");
    const std::wstring file = scratch.Write(L"file.txt", std::string("x"));
    struct Case {
        std::wstring path;
        FolderAccess access;
    };
    const std::vector<Case> cases = {
        {scratch.path(), FolderAccess::Ok},
        {L"D:\\", FolderAccess::Ok},
        {file, FolderAccess::Failed},
        {scratch / L"missing", FolderAccess::Failed},
        {L"X:\\", FolderAccess::DeviceNotReady},
        {L"x:\\sub", FolderAccess::DeviceNotReady},
    };
    for (const auto& c : cases) EXPECT_EQ(ProbeFolder(c.path), c.access) << c.path;
}

}  // namespace
}  // namespace purgex
