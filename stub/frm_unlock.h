// frmUnlock: the stub's only window.
#pragma once

#include <windows.h>

namespace latchkin {

constexpr wchar_t kUnlockCaption[] = L"Enter Password - Sealdex Final Version";

// Creates and shows the window; gives nullptr on failure.
HWND CreateUnlockWindow(HINSTANCE instance);

}  // namespace latchkin
