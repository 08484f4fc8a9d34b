// Small user-interface helpers shared by the three programs.
#pragma once

#include <windows.h>

#include <string>

namespace suite {

// Lets every pending window event run, as long work does at fixed points so
// that the window repaints and its Stop button works. Gives false once the
// program has been asked to quit (the quit message is put back for the main
// loop).
bool PumpPendingMessages();

// Twips (1/1440 inch) to pixels at the given dots per inch, and back.
int TwipsToPixels(int twips, int dpi);
int PixelsToTwips(int pixels, int dpi);

// The dots per inch the window is shown at.
int WindowDpi(HWND window);

std::wstring WindowText(HWND window);

// Centres a window on the screen's work area.
void CenterOnScreen(HWND window);

}  // namespace suite
