// Units, texts and fonts of the user interface, shared by the three
// programs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/handles.h"

namespace suite {

// Twips (1/1440 inch) to pixels at the given dots per inch, and back.
int TwipsToPixels(int twips, int dpi);
int PixelsToTwips(int pixels, int dpi);

// The dots per inch the window is shown at.
int WindowDpi(HWND window);

std::wstring WindowText(HWND window);

// This program's executable, through its module path at any length; empty
// when it cannot be read.
std::wstring OwnProgramPath();

// The folder of this program's executable: no trailing backslash, except at
// a drive's root ("C:\", since "C:" alone means C:'s current folder).
std::wstring OwnProgramFolder();

// Centres a window on the screen's work area.
void CenterOnScreen(HWND window);

// How a font is drawn beyond face, size and weight. The defaults are the
// suite's: smoothed, of the sans-serif family.
struct FontStyle {
    bool underline = false;
    BYTE quality = CLEARTYPE_QUALITY;
    BYTE pitchAndFamily = DEFAULT_PITCH | FF_SWISS;
};

// A font of the face at a size in hundredths of a point (825 for 8.25), at
// the DPI. The suite's one font maker.
GdiObject MakeFont(const wchar_t* face, int hundredthsOfPoint, int weight, int dpi,
                   const FontStyle& style = {});

// A top-down 32-bit bitmap section whose pixels can be read and written
// directly; no bitmap and no pixels when it cannot be made.
struct PixelBitmap {
    GdiObject bitmap;
    uint32_t* pixels = nullptr;
};
PixelBitmap MakePixelBitmap(int width, int height);

}  // namespace suite
