// frmMain: the locker's window.
#pragma once

#include <windows.h>

namespace sealdex {

constexpr wchar_t kMainCaption[] = L"Solvane Sealdex - Pro Version";

// Creates and shows the window; gives nullptr on failure.
HWND CreateMainWindow(HINSTANCE instance);

}  // namespace sealdex
