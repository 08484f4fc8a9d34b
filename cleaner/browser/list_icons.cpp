#include "cleaner/browser/list_icons.h"

#include <shellapi.h>

#include "cleaner/browser/pictures.h"

namespace purgex {

namespace {

// One shell request: the small icon the desktop shows for the path.
suite::OwnedIcon ShellSmallIcon(const std::wstring& path) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON)) return {};
    return suite::OwnedIcon(info.hIcon);
}

}  // namespace

ImageListHandle MakeSmallImageList() {
    return ImageListHandle(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 64, 64));
}

size_t LoadListIcons(HIMAGELIST images, Listing& listing, HICON parentPicture) {
    ImageList_RemoveAll(images);
    const IconPlan plan = PlanListIcons(listing);
    suite::OwnedIcon blank;
    for (size_t row : plan.requests) {
        suite::OwnedIcon icon = ShellSmallIcon(listing.Path(row));
        if (icon && ImageList_AddIcon(images, icon.get()) >= 0) continue;
        if (!blank) blank = BlankIcon();
        ImageList_AddIcon(images, blank.get());
    }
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
