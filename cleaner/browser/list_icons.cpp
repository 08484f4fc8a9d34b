#include "cleaner/browser/list_icons.h"

#include "common/handles.h"
#include "common/native_path.h"
#include "common/ui.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdint>

namespace purgex {

namespace {

// One shell request: where the small icon the desktop shows for the row
// lies in the shell's own image list.
struct ShellImage {
    HIMAGELIST list = nullptr;
    int index = -1;
};
ShellImage AskShell(const Listing& listing, const IconRequest& request) {
    const ListingRow& r = listing.rows()[request.row];
    const std::wstring path = listing.Path(request.row);
    UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
    DWORD attributes = 0;
    if (!request.shellMustLook) {
        flags |= SHGFI_USEFILEATTRIBUTES;
        attributes = r.kind == RowKind::File ? r.entry.attributes : FILE_ATTRIBUTE_DIRECTORY;
        if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;
    }
    SHFILEINFOW info{};
    const auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(suite::NativePath(path).c_str(), attributes, &info, sizeof(info), flags));
    return {list, list ? info.iIcon : -1};
}

constexpr int kSize = 16;
constexpr size_t kPixels = kSize * kSize;

// Copies images from the shell's list into ours by drawing them, as the
// platform would on screen, over black and over white: where the two differ
// the image lets the background through, which gives each pixel's opacity
// and true colour. Drawing is many times cheaper than making an icon of
// each image (under Wine especially).
class ImageCopier {
public:
    ImageCopier()
        : dc_(suite::MakeMemoryDC()),
          black_(suite::MakePixelBitmap(kSize, kSize)),
          white_(suite::MakePixelBitmap(kSize, kSize)),
          result_(suite::MakePixelBitmap(kSize, kSize)) {}

    // Appends the image, or a blank one when there is none to draw; gives
    // whether an image was appended.
    bool Append(const ShellImage& from, HIMAGELIST to) {
        if (!dc_ || !black_.pixels || !white_.pixels || !result_.pixels) return false;
        std::fill(result_.pixels, result_.pixels + kPixels, 0u);
        if (from.list && Draw(from, black_, 0xFF000000u) && Draw(from, white_, 0xFFFFFFFFu)) Combine();
        GdiFlush();
        return ImageList_Add(to, static_cast<HBITMAP>(result_.bitmap.get()), nullptr) >= 0;
    }

private:
    bool Draw(const ShellImage& from, const suite::PixelBitmap& surface, uint32_t background) {
        std::fill(surface.pixels, surface.pixels + kPixels, background);
        BOOL drawn = FALSE;
        {
            const suite::SelectedObject selected(dc_.get(), surface.bitmap.get());
            drawn = ImageList_DrawEx(from.list, from.index, dc_.get(), 0, 0, kSize, kSize, CLR_NONE, CLR_NONE,
                                     ILD_TRANSPARENT);
        }
        GdiFlush();
        return drawn != FALSE;
    }

    void Combine() {
        for (size_t i = 0; i < kPixels; ++i) {
            const uint32_t b = black_.pixels[i], w = white_.pixels[i];
            // Over black a pixel shows colour x opacity; over white that plus
            // the share of white let through.
            const int through = static_cast<int>((w >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
            const int alpha = std::clamp(255 - through, 0, 255);
            if (alpha == 0) continue;
            uint32_t pixel = static_cast<uint32_t>(alpha) << 24;
            for (int shift : {0, 8, 16}) {
                const int premultiplied = static_cast<int>((b >> shift) & 0xFF);
                const int colour = std::min(255, (premultiplied * 255 + alpha / 2) / alpha);
                pixel |= static_cast<uint32_t>(colour) << shift;
            }
            result_.pixels[i] = pixel;
        }
    }

    suite::MemoryDC dc_;
    suite::PixelBitmap black_, white_, result_;
};

}  // namespace

suite::ImageListHandle MakeSmallImageList() {
    return suite::ImageListHandle(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 64, 64));
}

size_t LoadListIcons(HIMAGELIST images, Listing& listing, HICON parentPicture) {
    ImageList_RemoveAll(images);
    const IconPlan plan = PlanListIcons(listing);
    ImageCopier copier;
    for (const IconRequest& request : plan.requests) copier.Append(AskShell(listing, request), images);
    const int count = ImageList_GetImageCount(images);
    auto& rows = listing.rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        const int image = plan.imageOfRow[row];
        rows[row].image = image < count ? image : -1;
    }
    if (listing.HasParentRow() && parentPicture) {
        const int picture = ImageList_AddIcon(images, parentPicture);
        if (picture >= 0) rows[0].image = picture;
    }
    return plan.requests.size();
}

}  // namespace purgex
