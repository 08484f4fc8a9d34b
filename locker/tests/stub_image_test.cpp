// Sealdex carries the built Latchkin unchanged, ending in a zero byte that a
// locked file's record overwrites.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/handles.h"
#include "locker/stub_image.h"
#include "ui_test_support.h"

namespace {

TEST(StubImage, IsTheBuiltLatchkinByteForByte) {
    const std::wstring folder = testsupport::OwnFolder();
    // Mapped as data and image resource, the program is neither run nor are its imports resolved;
    // only its resources can be read.
    suite::LoadedModule sealdex(LoadLibraryExW((folder + L"\\Sealdex.exe").c_str(), nullptr,
                                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(sealdex);
    const std::vector<uint8_t> image = sealdex::LoadStubImage(sealdex.get());
    const std::vector<uint8_t> latchkin = testsupport::ReadAll(folder + L"\\Latchkin.exe");
    // Keeps two empty vectors from passing as equal.
    ASSERT_GT(latchkin.size(), 1024u);
    EXPECT_TRUE(image == latchkin) << "resource " << image.size() << " bytes, Latchkin " << latchkin.size();
    // back() on an empty vector is undefined, so the test must stop here first.
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.back(), 0);
}

// kernel32.dll is loaded in every Windows process, and the answer for it is an empty image.
TEST(StubImage, IsAbsentFromAModuleWithoutIt) {
    EXPECT_TRUE(sealdex::LoadStubImage(GetModuleHandleW(L"kernel32.dll")).empty());
}

}  // namespace
