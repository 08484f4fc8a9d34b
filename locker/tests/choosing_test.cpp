// Choosing the key file and showing the file's icon.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/fingerprint.h"
#include "common/handles.h"
#include "locker/file_icon.h"
#include "locker/key_file.h"
#include "ui_test_support.h"

namespace {

// Holds FingerprintKeyFile to its two outcomes: a digest with an empty refusal, or a refusal with
// an empty digest.
TEST(KeyFile, OnlyAReadableFileWithContentServes) {
    testsupport::ScratchFolder scratch(L"key_file");
    const std::wstring key = scratch.Write(L"k\u1EBFy.bin", std::string("any bytes at all"));
    const std::wstring empty = scratch.Write(L"empty.bin", std::string());
    const std::wstring locked = scratch.Write(L"locked.bin", std::string("held"));
    // Share mode 0 keeps other opens of locked.bin out while this handle lives, so reading it
    // fails although it has content.
    suite::UniqueHandle holder(
        CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);

    const auto good = sealdex::FingerprintKeyFile(key);
    EXPECT_EQ(good.digest, suite::FileFingerprint(key));
    EXPECT_EQ(good.digest.size(), 32u);
    EXPECT_TRUE(good.refusal.empty());

    struct Case {
        std::wstring path;
        const wchar_t* says;
    };
    const Case refused[] = {
        {empty, L"empty"},
        {locked, L"can't be read"},
        {scratch / L"missing.bin", L"can't be read"},
    };
    for (const Case& c : refused) {
        const auto result = sealdex::FingerprintKeyFile(c.path);
        EXPECT_TRUE(result.digest.empty());
        // Looks for a part of the message only, so the wording around it is free to change.
        EXPECT_NE(result.refusal.find(c.says), std::wstring::npos);
    }
}

// Checks the picture's format and size before its pixels, since the loop relies on four bytes a
// pixel.
TEST(FileIcon, IsTheLargeShellIconOnWhite) {
    testsupport::ScratchFolder scratch(L"file_icon");
    const std::wstring path = scratch.Write(L"letter.txt", std::string("Dear reader"));
    const lockcore::Picture icon = sealdex::FileIconPicture(path);
    ASSERT_EQ(icon.format, lockcore::Picture::Format::Bgra32);
    EXPECT_EQ(icon.width, static_cast<uint32_t>(GetSystemMetrics(SM_CXICON)));
    EXPECT_EQ(icon.height, static_cast<uint32_t>(GetSystemMetrics(SM_CYICON)));
    ASSERT_TRUE(icon.valid());
    size_t white = 0, drawn = 0;
    // A pixel is blue, green, red and alpha in that order, so i + 3 is its opacity.
    for (size_t i = 0; i < icon.bytes.size(); i += 4) {
        EXPECT_EQ(icon.bytes[i + 3], 0xFF) << "opaque";
        const bool isWhite = icon.bytes[i] == 0xFF && icon.bytes[i + 1] == 0xFF && icon.bytes[i + 2] == 0xFF;
        (isWhite ? white : drawn)++;
    }
    // Both counts must be above zero: a wholly white picture would mean that no icon was drawn,
    // one without white that the background was not filled.
    EXPECT_GT(white, 0u) << "the background";
    EXPECT_GT(drawn, 0u) << "the icon";

    suite::GdiObject bitmap(sealdex::PictureBitmap(icon));
    EXPECT_TRUE(bitmap);
    // A missing file gives an empty picture, and an empty picture gives no bitmap, so a failure
    // passes through both steps without a special case.
    EXPECT_TRUE(sealdex::FileIconPicture(scratch / L"missing.txt").empty());
    EXPECT_EQ(sealdex::PictureBitmap({}), nullptr);
}

}  // namespace
