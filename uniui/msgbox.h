// A Unicode message box whose text is drawn in Tahoma and whose standard
// English buttons read in Vietnamese ("OK" becomes "Đóng", "&Yes" "Có", ...).
#pragma once

#include <windows.h>

#include <string>

namespace uniui {

// Shows the box on the calling thread and gives the platform's code of the
// button pressed (IDOK, IDYES, IDNO, ...). `style` is the platform's MB_
// flags; an empty caption gives the platform's default title.
int UniMsgBox(const std::wstring& text, UINT style, const std::wstring& caption, HWND owner);

// The buttons relabelled, in the order they are looked for: a button whose
// caption is exactly `system` gets `vietnamese`. Buttons of another display
// language are left as they are.
struct ButtonLabel {
    const wchar_t* system;
    const wchar_t* vietnamese;
};
extern const ButtonLabel kButtonLabels[5];

}  // namespace uniui
