// The file's large shell icon on white: what the locker shows beside the file
// and stores in the locked file for the stub to show.
#pragma once

#include <windows.h>

#include <string>

#include "lockcore/bag.h"

namespace sealdex {

// The icon the shell shows for the file, drawn at the top-left of a white
// square of the large icon size, as a bitmap picture; empty when the shell
// gives no icon for it.
lockcore::Picture FileIconPicture(const std::wstring& path);

// A bitmap of the picture for a picture box; nullptr for an empty or opaque one.
HBITMAP PictureBitmap(const lockcore::Picture& picture);

}  // namespace sealdex
