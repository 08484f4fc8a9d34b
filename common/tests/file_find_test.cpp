// The file layer: existence, size, the folder enumerator and the whole-file
// writer.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/whole_file.h"
#include "ui_test_support.h"

namespace {

// A folder, a missing name and an empty path all count as no file.
TEST(FileExists, IsTrueOnlyForFiles) {
    testsupport::ScratchFolder dir(L"exists");
    EXPECT_TRUE(suite::FileExists(dir.Write(L"f.txt", std::string("x"))));
    EXPECT_FALSE(suite::FileExists(dir.path()));
    EXPECT_FALSE(suite::FileExists(dir / L"nothing"));
    EXPECT_FALSE(suite::FileExists(L""));
}

TEST(FileSize, GivesTheSizeOfFilesOnly) {
    testsupport::ScratchFolder dir(L"sizes");
    // An empty file has the size 0, which is a value; a folder or a missing file gives no value at
    // all, so the two cannot be confused.
    EXPECT_EQ(suite::FileSize(dir.Write(L"empty.bin", std::string())), 0u);
    EXPECT_EQ(suite::FileSize(dir.Write(L"five.bin", std::string("12345"))), 5u);
    EXPECT_FALSE(suite::FileSize(dir.path()).has_value());
    EXPECT_FALSE(suite::FileSize(dir / L"nothing").has_value());
}

TEST(FindEntries, GivesNamesSizesAndFoldersOfTheSearch) {
    testsupport::ScratchFolder dir(L"find");
    dir.Write(L"a.txt", std::string("abc"));
    dir.Write(L"b.dat", std::string("x"));
    dir.Write(L"sub\\c.txt", std::string());
    // On Windows "*.*" also matches names without a dot, which is why "sub" is found.
    const auto all = suite::FindEntries(dir / L"*.*");
    auto find = [&all](const std::wstring& name) {
        return std::find_if(all.begin(), all.end(),
                            [&](const suite::FoundEntry& e) { return e.name == name; });
    };
    ASSERT_EQ(all.size(), 5u);  // ".", "..", two files and the folder
    ASSERT_NE(find(L"a.txt"), all.end());
    EXPECT_EQ(find(L"a.txt")->size, 3u);
    EXPECT_FALSE(find(L"a.txt")->folder());
    ASSERT_NE(find(L"sub"), all.end());
    EXPECT_TRUE(find(L"sub")->folder());

    const auto texts = suite::FindEntries(dir / L"*.txt");
    // The search stays in the one folder: sub\c.txt fits the pattern but is not listed.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].name, L"a.txt");
    // A folder that does not exist and a pattern that matches nothing give the same empty result.
    EXPECT_TRUE(suite::FindEntries(dir / L"nothing\\*.*").empty());
    EXPECT_TRUE(suite::FindEntries(dir / L"*.none").empty());
}

TEST(WriteWholeFile, ReplacesTheFileWithExactlyTheBytes) {
    testsupport::ScratchFolder dir(L"write-whole");
    const std::wstring path = dir.Write(L"old.bin", std::string("a longer earlier content"));
    // Four bytes over an earlier 24: a writer that did not cut the file would leave 20 old ones
    // behind. The 0 and 0xFF would show any treatment as text.
    const std::vector<uint8_t> bytes{0, 1, 2, 0xFF};
    ASSERT_TRUE(suite::WriteWholeFile(path, bytes));
    EXPECT_EQ(suite::ReadWholeFile(path), bytes);
    ASSERT_TRUE(suite::WriteWholeFile(path, {}));
    // Emptiness alone would not show that the read succeeded, so complete is checked as well.
    EXPECT_TRUE(suite::ReadFileContent(path).complete);
    EXPECT_TRUE(suite::ReadWholeFile(path).empty());
    EXPECT_FALSE(suite::WriteWholeFile(dir / L"no-such-folder\\x.bin", bytes));
}

}  // namespace
