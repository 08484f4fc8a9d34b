// Shell icons of a listing and the browser's own pictures.
#include "cleaner/browser/list_icons.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "cleaner/browser/folder_read.h"
#include "cleaner/browser/pictures.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/ui.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

// Three .txt files, two programs and a folder.
void MakeExample(const std::wstring& folder) {
    // The folder is made empty, and the files in the loop are empty too, so whatever tells their
    // icons apart comes from names, attributes and the programs' own lack of content.
    CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on with fewer files. B.TXT differs from the other text files in case, which makes sharing by
    // extension depend on ignoring case.
    for (const wchar_t* name : {L"a.txt", L"B.TXT", L"c.txt", L"one.exe", L"two.exe"})
        ASSERT_TRUE(suite::WriteWholeFile(folder + L"\\" + name, {}));
}

// Compares the whole name with its extension and exact case, not the text shown in a cell. A miss
// is recorded as a failure and row 0 returned, so callers can still index rows(); that holds only
// while the listing has at least one row.
size_t RowNamed(const Listing& listing, const std::wstring& name) {
    for (size_t row = 0; row < listing.size(); ++row)
        if (listing.rows()[row].entry.name == name) return row;
    ADD_FAILURE() << "no row " << std::string(name.begin(), name.end());
    return 0;
}

// Five requests fill images 0 to 4 and the picture is added behind them as image 5, giving six
// images. The parent row's own request still counts and keeps its slot, although the row ends up
// pointing at the picture.
TEST(ListIcons, OneRequestPerExtensionOnePerProgramAndOnePerRowWithoutExtension) {
    testsupport::ScratchFolder scratch(L"icons");
    MakeExample(scratch.path());
    Listing listing = ListFolderRows(scratch.path(), SortState{});
    suite::ImageListHandle images = MakeSmallImageList();
    suite::OwnedIcon picture = ParentRowPicture(L"C:\\nowhere");
    const size_t requests = LoadListIcons(images.get(), listing, picture.get());
    EXPECT_EQ(requests, 5u);  // the parent row, sub, the .txt files, each program
    ASSERT_EQ(ImageList_GetImageCount(images.get()), 6);
    EXPECT_EQ(listing.rows()[0].image, 5);  // the parent row shows the picture, appended last

    const int txt = listing.rows()[RowNamed(listing, L"a.txt")].image;
    EXPECT_EQ(listing.rows()[RowNamed(listing, L"B.TXT")].image, txt);
    EXPECT_EQ(listing.rows()[RowNamed(listing, L"c.txt")].image, txt);
    const int one = listing.rows()[RowNamed(listing, L"one.exe")].image;
    const int two = listing.rows()[RowNamed(listing, L"two.exe")].image;
    const int sub = listing.rows()[RowNamed(listing, L"sub")].image;
    EXPECT_NE(one, two);
    // The rows below the parent must point into the range filled by requests; image 5 is the
    // picture and belongs to the parent row alone.
    for (int image : {txt, one, two, sub}) {
        EXPECT_GE(image, 0);
        EXPECT_LT(image, 5);
    }

    // The same again: the image list is emptied first.
    EXPECT_EQ(LoadListIcons(images.get(), listing, picture.get()), 5u);
    EXPECT_EQ(ImageList_GetImageCount(images.get()), 6);
}

// A root has no parent row, so the listing has six rows: sub and five files. The requests are sub,
// one for the three .txt files and one for each program, which makes four. With no picture passed,
// nothing is appended and the image count equals the request count.
TEST(ListIcons, AtADriveRootTheParentRowCostsNothing) {
    RemoveDirectoryW(L"D:\\scratch");  // left empty by other tests
    MakeExample(L"D:");
    Listing listing = ListFolderRows(L"D:\\", SortState{});
    suite::ImageListHandle images = MakeSmallImageList();
    EXPECT_EQ(listing.size(), 6u);
    EXPECT_EQ(LoadListIcons(images.get(), listing, nullptr), 4u);
    EXPECT_EQ(ImageList_GetImageCount(images.get()), 4);
    for (const wchar_t* name : {L"a.txt", L"B.TXT", L"c.txt", L"one.exe", L"two.exe"})
        DeleteFileW((std::wstring(L"D:\\") + name).c_str());
    RemoveDirectoryW(L"D:\\sub");
}

// Image numbers are tied to the order of requests, so a request whose file has gone must still
// take up a slot. If it were skipped, each later row would show its neighbour's image.
TEST(ListIcons, AFileGoneBeforeItsIconKeepsTheNumbering) {
    testsupport::ScratchFolder scratch(L"vanish");
    MakeExample(scratch.path());
    Listing listing = ListFolderRows(scratch.path(), SortState{});
    // The order matters: the listing is read first and so keeps its row for one.exe, while the
    // icons are loaded only after the file is gone.
    ASSERT_TRUE(DeleteFileW((scratch / L"one.exe").c_str()));
    suite::ImageListHandle images = MakeSmallImageList();
    EXPECT_EQ(LoadListIcons(images.get(), listing, nullptr), 5u);
    EXPECT_EQ(ImageList_GetImageCount(images.get()), 5);
    EXPECT_EQ(listing.rows()[RowNamed(listing, L"two.exe")].image,
              1 + listing.rows()[RowNamed(listing, L"one.exe")].image);
}

// The image drawn over grey, as the list view would draw it.
std::vector<uint32_t> DrawnOverGrey(HIMAGELIST list, int index) {
    const suite::PixelBitmap surface = suite::MakePixelBitmap(16, 16);
    const suite::MemoryDC dc = suite::MakeMemoryDC();
    // One value for each pixel of the 16 by 16 surface. The grey goes into the bitmap before
    // drawing, so that transparent parts of an image show a known colour.
    std::vector<uint32_t> pixels(256, 0xFF808080u);
    std::copy(pixels.begin(), pixels.end(), surface.pixels);
    {
        const suite::SelectedObject selected(dc.get(), surface.bitmap.get());
        ImageList_DrawEx(list, index, dc.get(), 0, 0, 16, 16, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
        // GDI may hold back drawing calls in a batch. The pixels are read straight from memory, so
        // the batch has to be carried out first or the copy could still be plain grey.
        GdiFlush();
        std::copy(surface.pixels, surface.pixels + 256, pixels.begin());
    }
    // The top byte is cleared because drawing need not leave a meaningful alpha there. Untouched
    // grey thus becomes 0x808080, the value the caller counts to detect an empty drawing.
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
}

TEST(ListIcons, EachImageLooksAsTheShellDrawsItsFile) {
    testsupport::ScratchFolder scratch(L"looks");
    MakeExample(scratch.path());
    Listing listing = ListFolderRows(scratch.path(), SortState{});
    suite::ImageListHandle images = MakeSmallImageList();
    LoadListIcons(images.get(), listing, nullptr);
    for (const wchar_t* name : {L"a.txt", L"sub", L"one.exe"}) {
        const size_t row = RowNamed(listing, name);
        SHFILEINFOW info{};
        // With SHGFI_SYSICONINDEX the return value is the system image list and iIcon the index in
        // it. That list belongs to the shell and must not be destroyed here, unlike the one held
        // by the handle above.
        const auto shellList = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
            listing.Path(row).c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        ASSERT_NE(shellList, nullptr);
        const std::vector<uint32_t> ours = DrawnOverGrey(images.get(), listing.rows()[row].image);
        const std::vector<uint32_t> shells = DrawnOverGrey(shellList, info.iIcon);
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((ours[i] >> shift) & 0xFF);
                const int b = static_cast<int>((shells[i] >> shift) & 0xFF);
                // Channels are compared one by one with a tolerance of 3: 0x80 against 0x83
                // passes, against 0x84 it counts. One pixel can therefore add up to three to the
                // total.
                if (std::abs(a - b) > 3) ++differing;
            }
        }
        EXPECT_EQ(differing, 0u) << std::string(name, name + wcslen(name));
        // Two blank drawings would also agree, so at least one of the 256 pixels must differ from
        // the grey background.
        EXPECT_NE(std::count(shells.begin(), shells.end(), 0x808080u), 256) << "the shell drew nothing";
    }
}

// A one-image .ico file of one colour.
std::vector<uint8_t> IconFile(int size, uint32_t bgra) {
    std::vector<uint8_t> bytes;
    // Values are written low byte first, as the .ico format requires; put32 builds on this and
    // writes the low half first.
    const auto put16 = [&bytes](uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto put32 = [&put16](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // The mask has one bit per pixel and its rows are padded to 32 bits: size 16 gives 47 / 32 * 4
    // = 4 bytes, and size 32 also gives 4.
    const uint32_t maskRow = static_cast<uint32_t>((size + 31) / 32 * 4);
    // Header, colour pixels and mask together: for size 16 that is 40 + 1024 + 64 = 1128 bytes.
    const uint32_t imageBytes =
        40 + static_cast<uint32_t>(size * size * 4) + maskRow * static_cast<uint32_t>(size);
    put16(0), put16(1), put16(1);  // ICONDIR
    bytes.push_back(static_cast<uint8_t>(size)), bytes.push_back(static_cast<uint8_t>(size));
    // The image starts at offset 22, behind the 6-byte directory and this single 16-byte entry.
    bytes.push_back(0), bytes.push_back(0), put16(1), put16(32), put32(imageBytes), put32(22);
    // The height in the bitmap header counts the colour rows and the mask rows together, so a
    // 16-pixel icon states 32.
    put32(40), put32(static_cast<uint32_t>(size)), put32(static_cast<uint32_t>(2 * size)), put16(1),
        put16(32);
    // These 24 bytes complete the 40-byte header after the 16 written above.
    for (int i = 0; i < 6; ++i) put32(0);
    for (int i = 0; i < size * size; ++i) put32(bgra);
    // Zero mask bits leave each pixel opaque.
    bytes.resize(bytes.size() + maskRow * static_cast<uint32_t>(size), 0);
    return bytes;
}

// The colour of the icon's middle pixel, 0xAARRGGBB, and its hot spot.
struct IconLook {
    uint32_t middle = 0;
    int width = 0;
    // Starts as true so that a pointer whose details can't be read fails the EXPECT_FALSE checks
    // instead of passing them by default.
    bool isIcon = true;
    DWORD hotX = 0, hotY = 0;
};
IconLook Look(HICON icon) {
    IconLook look;
    ICONINFO info{};
    // On failure the defaults go back, with width 0, which the size checks reject.
    if (!GetIconInfo(icon, &info)) return look;
    look.isIcon = info.fIcon != FALSE;
    look.hotX = info.xHotspot;
    look.hotY = info.yHotspot;
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    look.width = bm.bmWidth;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for rows from the top down, so the index below counts from the upper
    // left: for 16 pixels it is 8 * 16 + 8 = 136.
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(static_cast<size_t>(bm.bmWidth * bm.bmHeight));
    {
        const suite::WindowDC screen;
        GetDIBits(screen.get(), info.hbmColor, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &bi,
                  DIB_RGB_COLORS);
    }
    if (!pixels.empty())
        look.middle = pixels[static_cast<size_t>(bm.bmHeight / 2 * bm.bmWidth + bm.bmWidth / 2)];
    // GetIconInfo hands out new bitmaps that the caller must delete; the icon itself stays with
    // its owner.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return look;
}

TEST(Pictures, ReadFromTheProgramFolderOrDrawnWhenMissing) {
    // Missing: our own arrow and pointer.
    const suite::OwnedIcon arrow = ParentRowPicture(L"C:\\nowhere");
    ASSERT_TRUE(arrow);
    const IconLook arrowLook = Look(arrow.get());
    EXPECT_EQ(arrowLook.width, 16);
    EXPECT_TRUE(arrowLook.isIcon);
    EXPECT_EQ(arrowLook.middle & 0xFF000000u, 0xFF000000u);  // drawn, not transparent
    const suite::OwnedIcon pointer = ScrollModePointer(L"C:\\nowhere");
    ASSERT_TRUE(pointer);
    const IconLook pointerLook = Look(pointer.get());
    EXPECT_EQ(pointerLook.width, 32);
    EXPECT_FALSE(pointerLook.isIcon);
    EXPECT_EQ(pointerLook.hotX, 16u);
    EXPECT_EQ(pointerLook.hotY, 16u);

    // Present: the files' own pictures.
    testsupport::ScratchFolder folder(L"pictures");
    // Red for the parent row and blue for the pointer, so loading the wrong file of the two would
    // show in the colour.
    folder.Write(kParentRowPictureFile, IconFile(16, 0xFFFF0000u));
    folder.Write(kScrollPointerFile, IconFile(32, 0xFF0000FFu));
    // The temporary icon lives until the end of the whole expression, so Look reads it before it
    // is destroyed.
    EXPECT_EQ(Look(ParentRowPicture(folder.path()).get()).middle & 0x00FFFFFFu, 0xFF0000u);
    const IconLook filePointer = Look(ScrollModePointer(folder.path()).get());
    EXPECT_EQ(filePointer.middle & 0x00FFFFFFu, 0x0000FFu);
    EXPECT_FALSE(filePointer.isIcon);
    // IconFile writes no hot spot, so 16 is the middle of the 32-pixel picture, as for the drawn
    // pointer.
    EXPECT_EQ(filePointer.hotX, 16u);

    // A damaged file counts as missing.
    folder.Write(kParentRowPictureFile, std::string("not an icon"));
    EXPECT_TRUE(ParentRowPicture(folder.path()));
    EXPECT_FALSE(suite::OwnProgramFolder().empty());
}

}  // namespace
}  // namespace purgex
