// frmUnlock: the stub's only window.
#pragma once

#include <windows.h>

#include "common/window.h"

namespace latchkin {

constexpr wchar_t kUnlockCaption[] = L"Enter Password - Sealdex Final Version";

class frmUnlock : public suite::Window {
public:
    // Creates the window, centred on the screen, and shows it.
    bool Create(int show = SW_SHOW);
};

}  // namespace latchkin
