// The icons of a listing: the shell's small icon of each row, fetched as
// rarely as the icon plan allows, in an image list the list view shows.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>

#include "cleaner/browser/listing.h"
#include "common/handles.h"

namespace purgex {

// An empty list of 16 x 16 images with transparency.
suite::ImageListHandle MakeSmallImageList();

// Empties `images`, asks the shell for the icons the plan names, in its
// order, and gives each row its image. An icon the shell cannot tell leaves
// a blank image in its place, so the numbering holds. The parent row then
// shows `parentPicture` (appended last) when there is one. Gives the number
// of shell requests made.
size_t LoadListIcons(HIMAGELIST images, Listing& listing, HICON parentPicture);

}  // namespace purgex
