// frmMain: the locker's window.
#pragma once

#include <windows.h>

#include "common/window.h"

namespace sealdex {

constexpr wchar_t kMainCaption[] = L"Solvane Sealdex - Pro Version";

class frmMain : public suite::Window {
public:
    // Creates the window, centred on the screen, and shows it.
    bool Create(int show = SW_SHOW);
};

}  // namespace sealdex
