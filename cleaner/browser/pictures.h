// The two pictures the browser reads from the program's folder: the parent
// row's icon "arriba.ico" and the scroll-mode pointer "Clipboard01.ico".
// When a file is missing or unreadable the program draws its own, so that
// the .exe works alone.
#pragma once

#include <string>

#include "common/handles.h"

namespace purgex {

constexpr wchar_t kParentRowPictureFile[] = L"arriba.ico";
constexpr wchar_t kScrollPointerFile[] = L"Clipboard01.ico";

// A 16 x 16 icon: an arrow pointing up.
suite::OwnedIcon ParentRowPicture(const std::wstring& programFolder);

// A 32 x 32 pointer with its hot spot in the middle: a disc with arrows up
// and down.
suite::OwnedIcon ScrollModePointer(const std::wstring& programFolder);

}  // namespace purgex
