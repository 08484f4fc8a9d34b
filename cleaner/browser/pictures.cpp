/*
 * Supplies the parent row's icon and the scroll-mode pointer, from a file when one loads and
 * otherwise drawn pixel by pixel. Drawn pictures go through Canvas: Fill colours the pixels that
 * pass a shape test, later fills covering earlier ones, and Make turns the result into an icon or
 * pointer. The caller owns the handle it gets.
 */
#include "cleaner/browser/pictures.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

namespace {

// Colours as 0xAARRGGBB.
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kInk = 0xFF1E3A1E;
constexpr uint32_t kArrowGreen = 0xFF3CB043;
constexpr uint32_t kPointerInk = 0xFF000000;
constexpr uint32_t kPointerFace = 0xFFFFFFFF;

// A square of pixels drawn by shape tests, turned into an icon or a pointer.
class Canvas {
public:
    explicit Canvas(int size) : size_(size), pixels_(static_cast<size_t>(size * size), kClear) {}

    // Fills every pixel inside the shape; with `outline`, the shape's edge
    // (inside pixels next to an outside one) gets that colour instead.
    void Fill(const std::function<bool(int, int)>& inside, uint32_t colour, uint32_t outline) {
        // The edge test also asks about neighbours at -1 and at size_, so `inside` must accept
        // coordinates off the canvas. A shape that continues past the border gets no outline
        // there.
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                if (!inside(x, y)) continue;
                const bool edge =
                    !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                At(x, y) = edge ? outline : colour;
            }
    }

    suite::OwnedIcon Make(bool pointer) const {
        BITMAPV5HEADER header{};
        header.bV5Size = sizeof(header);
        header.bV5Width = size_;
        // The negative height puts the top row first, as in pixels_. With 32 bits a pixel the rows
        // have no padding, so one straight copy fills the bitmap.
        header.bV5Height = -size_;  // top-down
        header.bV5Planes = 1;
        header.bV5BitCount = 32;
        header.bV5Compression = BI_BITFIELDS;
        header.bV5RedMask = 0x00FF0000;
        header.bV5GreenMask = 0x0000FF00;
        header.bV5BlueMask = 0x000000FF;
        header.bV5AlphaMask = 0xFF000000;
        void* bits = nullptr;
        const suite::WindowDC screen;
        suite::GdiObject colour(CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header),
                                                 DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!colour || !bits) return {};
        std::copy(pixels_.begin(), pixels_.end(), static_cast<uint32_t*>(bits));
        // The alpha channel decides; the mask only has to exist.
        const std::vector<uint8_t> maskBits(static_cast<size_t>((size_ + 15) / 16 * 2 * size_), 0);
        // Rows of a one-bit bitmap are padded to 16 bits: 16 pixels take 2 bytes a row, 32 in all,
        // and 32 pixels take 4 bytes a row, 128 in all.
        suite::GdiObject mask(CreateBitmap(size_, size_, 1, 1, maskBits.data()));
        ICONINFO info{};
        info.fIcon = pointer ? FALSE : TRUE;
        info.xHotspot = info.yHotspot = static_cast<DWORD>(size_ / 2);
        info.hbmMask = static_cast<HBITMAP>(mask.get());
        info.hbmColor = static_cast<HBITMAP>(colour.get());
        // Windows copies both bitmaps into the new icon, so they can be released when this
        // returns.
        return suite::OwnedIcon(CreateIconIndirect(&info));
    }

private:
    uint32_t& At(int x, int y) { return pixels_[static_cast<size_t>(y * size_ + x)]; }

    int size_;
    std::vector<uint32_t> pixels_;
};

suite::OwnedIcon DrawUpArrow() {
    Canvas canvas(16);
    canvas.Fill(
        [](int x, int y) {
            // The head widens by one pixel on each side per row, from columns 7 and 8 at row 1 to
            // the full 0 to 15 at row 8; the shaft is 6 columns wide.
            const bool head = y >= 1 && y <= 8 && x >= 8 - y && x <= 7 + y;
            const bool shaft = y > 8 && y <= 14 && x >= 5 && x <= 10;
            return head || shaft;
        },
        kArrowGreen, kInk);
    return canvas.Make(false);
}

suite::OwnedIcon DrawScrollPointer() {
    Canvas canvas(32);
    canvas.Fill(
        [](int x, int y) {
            // Doubling keeps the arithmetic whole though the middle lies between pixels 15 and 16,
            // which give -1 and 1. The limit of 26 is thus a radius of 13 pixels.
            const int dx = 2 * x + 1 - 32, dy = 2 * y + 1 - 32;  // twice the distance from the middle
            return dx * dx + dy * dy <= 26 * 26;
        },
        kPointerFace, kPointerInk);
    // Arrows up and down, and a dot in the middle.
    canvas.Fill(
        [](int x, int y) {
            // Columns 15 and 16 both give 0, so the shapes are symmetric. The upper arrow grows
            // from 2 pixels at row 6 to 12 at row 11, and the lower one mirrors it.
            const int half = x < 16 ? 15 - x : x - 16;  // distance from the middle column
            const bool up = y >= 6 && y <= 11 && half <= y - 6;
            const bool down = y >= 20 && y <= 25 && half <= 25 - y;
            const bool dot = y >= 15 && y <= 16 && half == 0;
            return up || down || dot;
        },
        kPointerInk, kPointerInk);
    return canvas.Make(true);
}

suite::OwnedIcon LoadIconFile(const std::wstring& path, int size) {
    return suite::OwnedIcon(
        static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
}

// The icon as a pointer whose hot spot is its middle.
suite::OwnedIcon AsPointer(HICON icon, int size) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    // GetIconInfo makes new bitmaps that the caller must delete, so they get owners at once.
    // `info` still refers to them, and they must live until the pointer is made.
    suite::GdiObject mask(info.hbmMask), colour(info.hbmColor);
    info.fIcon = FALSE;
    info.xHotspot = info.yHotspot = static_cast<DWORD>(size / 2);
    return suite::OwnedIcon(CreateIconIndirect(&info));
}

}  // namespace

suite::OwnedIcon ParentRowPicture(const std::wstring& programFolder) {
    if (auto icon = LoadIconFile(QualifyPath(programFolder) + kParentRowPictureFile, 16)) return icon;
    return DrawUpArrow();
}

suite::OwnedIcon ScrollModePointer(const std::wstring& programFolder) {
    // Either step can fail: a file that does not load, or an icon that cannot be made into a
    // pointer, leads to the drawn one.
    if (auto icon = LoadIconFile(QualifyPath(programFolder) + kScrollPointerFile, 32))
        if (auto pointer = AsPointer(icon.get(), 32)) return pointer;
    return DrawScrollPointer();
}

}  // namespace purgex
