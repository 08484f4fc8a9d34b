/*
 * Converts between shell icons, raw pixels and GDI bitmaps. FileIconPicture paints a file's icon
 * over white in memory and copies the pixels into a picture; PictureBitmap copies such a picture
 * into a new bitmap. Both use four bytes a pixel, and both answer failure with an empty or null
 * result.
 */
#include "locker/file_icon.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>

#include "common/handles.h"
#include "common/ui.h"

namespace sealdex {

lockcore::Picture FileIconPicture(const std::wstring& path) {
    SHFILEINFOW info{};
    const auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
        path.c_str(), 0, &info, sizeof(info),
        SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_DISPLAYNAME | SHGFI_SHELLICONSIZE | SHGFI_LARGEICON));
    // The list is the system's shared image list, so it is used here without being destroyed.
    if (!list) return {};
    int width = 0, height = 0;
    const int most = static_cast<int>(lockcore::kMaxPictureSide);
    if (!ImageList_GetIconSize(list, &width, &height) || width <= 0 || height <= 0 || width > most ||
        height > most)
        return {};

    const suite::MemoryDC dc = suite::MakeMemoryDC();
    const suite::PixelBitmap bitmap = suite::MakePixelBitmap(width, height);
    lockcore::Picture picture;
    if (!dc || !bitmap.pixels) return picture;
    {
        const suite::SelectedObject selected(dc.get(), bitmap.bitmap.get());
        RECT all{0, 0, width, height};
        FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ImageList_Draw(list, info.iIcon, dc.get(), 0, 0, ILD_TRANSPARENT);
        // GDI may hold drawing calls in a batch. The pixels are read directly from memory below,
        // so the batch must be carried out first.
        GdiFlush();
    }
    picture.format = lockcore::Picture::Format::Bgra32;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.bytes.resize(static_cast<size_t>(width) * height * 4);
    std::memcpy(picture.bytes.data(), bitmap.pixels, picture.bytes.size());
    for (size_t i = 3; i < picture.bytes.size(); i += 4) picture.bytes[i] = 0xFF;  // opaque, on white
    return picture;
}

HBITMAP PictureBitmap(const lockcore::Picture& picture) {
    // valid() bounds both sides to 1..kMaxPictureSide.
    if (picture.format != lockcore::Picture::Format::Bgra32 || !picture.valid()) return nullptr;
    suite::PixelBitmap bitmap =
        suite::MakePixelBitmap(static_cast<int>(picture.width), static_cast<int>(picture.height));
    if (bitmap.pixels) std::memcpy(bitmap.pixels, picture.bytes.data(), picture.bytes.size());
    // The caller now owns the bitmap and must delete it.
    return static_cast<HBITMAP>(bitmap.bitmap.release());
}

}  // namespace sealdex
