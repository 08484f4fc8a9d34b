// System32 as the 64-bit system names it: the rule on a table of paths, and
// the real folder seen through the file layer, also from a 32-bit test on
// 64-bit Windows (the test main asks for the native view, as Purgex does).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/file_beside.h"
#include "common/file_find.h"
#include "common/native_path.h"
#include "common/whole_file.h"

namespace {

TEST(ThroughSysnative, NamesSystem32AndWhatLiesInItOnly) {
    const struct {
        const wchar_t* path;
        const wchar_t* through;  // nullptr: the path as it is
    } cases[] = {
        {L"C:\\Windows\\System32\\evil.exe", L"C:\\Windows\\Sysnative\\evil.exe"},
        {L"c:\\WINDOWS\\system32\\drivers\\etc\\hosts", L"c:\\WINDOWS\\Sysnative\\drivers\\etc\\hosts"},
        {L"C:\\Windows\\System32", L"C:\\Windows\\Sysnative"},
        {L"C:\\Windows\\System32\\*.*", L"C:\\Windows\\Sysnative\\*.*"},
        {L"\\\\?\\C:\\Windows\\System32\\x.dll", L"\\\\?\\C:\\Windows\\Sysnative\\x.dll"},
        {L"C:/Windows/System32/x.dll", L"C:/Windows/Sysnative/x.dll"},
        {L"C:\\Windows\\SysWOW64\\x.dll", nullptr},
        {L"C:\\Windows\\Sysnative\\x.dll", nullptr},
        {L"C:\\Windows\\System32x\\x.dll", nullptr},
        {L"C:\\Windows\\System3", nullptr},
        {L"C:\\Windows2\\System32\\x.dll", nullptr},
        {L"D:\\Windows\\System32\\x.dll", nullptr},
        {L"C:\\Windows\\notepad.exe", nullptr},
        {L"System32\\x.dll", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases)
        for (const wchar_t* windows : {L"C:\\Windows", L"C:\\Windows\\"})
            EXPECT_EQ(suite::ThroughSysnative(c.path, windows), c.through ? c.through : c.path)
                << c.path << " in " << windows;
    EXPECT_EQ(suite::ThroughSysnative(L"C:\\Windows\\System32\\x", L""), L"C:\\Windows\\System32\\x");
}

std::wstring WindowsFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return folder;
}

bool Listed(const std::vector<suite::FoundEntry>& entries, const std::wstring& name) {
    return std::any_of(entries.begin(), entries.end(), [&](const suite::FoundEntry& e) {
        return CompareStringOrdinal(e.name.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
    });
}

// What the file layer writes into System32 is in the real one, found there by
// every call, and never in SysWOW64; the Windows folder lists System32 once
// and no Sysnative.
TEST(NativeView, TheFileLayerSeesTheRealSystem32) {
    const std::wstring system32 = WindowsFolder() + L"\\System32";
    const std::wstring file = system32 + L"\\pgx-native-view.bin";
    const std::vector<uint8_t> bytes{'M', 'Z', 1, 2, 3};
    ASSERT_TRUE(suite::WriteWholeFile(file, bytes));
    EXPECT_TRUE(suite::FileExists(file));
    EXPECT_EQ(suite::FileSize(file), bytes.size());
    EXPECT_EQ(suite::ReadWholeFile(file), bytes);
    EXPECT_TRUE(Listed(suite::FindEntries(system32 + L"\\pgx-native*"), L"pgx-native-view.bin"));
    ASSERT_TRUE(suite::ReplaceWholeFile(file, {'M', 'Z'}));
    EXPECT_EQ(suite::FileSize(file), 2u);

    const std::vector<suite::FoundEntry> windows = suite::FindEntries(WindowsFolder() + L"\\*");
    EXPECT_TRUE(Listed(windows, L"System32"));
    EXPECT_FALSE(Listed(windows, L"Sysnative"));
    if (suite::RunsUnderWow64()) {
        const std::wstring sysnative = WindowsFolder() + L"\\Sysnative\\pgx-native-view.bin";
        EXPECT_NE(GetFileAttributesW(sysnative.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesW((WindowsFolder() + L"\\SysWOW64\\pgx-native-view.bin").c_str()),
                  INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(Listed(windows, L"SysWOW64"));
    }
    EXPECT_TRUE(DeleteFileW(suite::NativePath(file).c_str()));
    EXPECT_FALSE(suite::FileExists(file));
}

}  // namespace
