// The one writer that replaces a file: written beside it under a name of
// its own, renamed into place with the caller's flags, nothing left beside
// it whatever fails, and files planted under other names never touched.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_beside.h"
#include "common/whole_file.h"
#include "ui_test_support.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(FileBeside, ReplacesOrMakesTheFileAndLeavesNothingBeside) {
    testsupport::ScratchFolder dir(L"beside");
    const std::wstring target = dir.Write(L"index.pqx", std::string("old"));
    // What an earlier writer of this name would have opened and renamed
    // over the target, keeping its owner.
    const std::wstring planted = dir.Write(L"index.pqx.new", std::string("planted"));
    ASSERT_TRUE(suite::ReplaceWholeFile(target, Bytes("new")));
    EXPECT_EQ(suite::ReadWholeFile(target), Bytes("new"));
    EXPECT_EQ(suite::ReadWholeFile(planted), Bytes("planted"));
    ASSERT_TRUE(suite::ReplaceWholeFile(dir / L"made.bin", Bytes("made")));
    EXPECT_EQ(suite::ReadWholeFile(dir / L"made.bin"), Bytes("made"));
    EXPECT_FALSE(suite::ReplaceWholeFile(dir / L"no-folder\\x.bin", Bytes("x")));
    EXPECT_EQ(testsupport::NamesIn(dir.path()),
              (std::vector<std::wstring>{L"index.pqx", L"index.pqx.new", L"made.bin"}));
}

// Without MOVEFILE_REPLACE_EXISTING a file standing there stays; a target
// whose attributes were cleared for the rename gets them back when the
// rename fails; the file beside goes either way.
TEST(FileBeside, ARenameThatFailsLeavesTheTargetAsItWas) {
    testsupport::ScratchFolder dir(L"beside-fails");
    const std::wstring target = dir.Write(L"restored.exe", std::string("someone's"));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    {
        suite::FileBeside file(target);
        ASSERT_TRUE(file.Create());
        EXPECT_EQ(file.path().rfind(target + L".", 0), 0u);
        ASSERT_TRUE(file.Write(Bytes("kept copy")));
        EXPECT_FALSE(file.Place(0, true));
        EXPECT_EQ(file.error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    EXPECT_EQ(GetFileAttributesW(target.c_str()), attributes);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(suite::ReadWholeFile(target), Bytes("someone's"));
    EXPECT_EQ(testsupport::NamesIn(dir.path()), std::vector<std::wstring>{L"restored.exe"});
    // Made but never placed: gone with its owner.
    {
        suite::FileBeside file(target);
        ASSERT_TRUE(file.Create());
    }
    EXPECT_EQ(testsupport::NamesIn(dir.path()), std::vector<std::wstring>{L"restored.exe"});
}

}  // namespace
