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

// A program's top-level window: white background, a client area given in
// twips at the window's own DPI, centred on the screen.
struct TopWindowDef {
    const wchar_t* className;
    const wchar_t* caption;
    DWORD style;
    int clientWidthTwips;
    int clientHeightTwips;
    WNDPROC procedure;
};
// Registers the class, creates and shows the window; nullptr on failure.
HWND CreateTopWindow(HINSTANCE instance, const TopWindowDef& def);

// The procedure of a window that only ends the program when it is closed.
LRESULT CALLBACK QuitOnDestroyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The program's message loop, until WM_QUIT; gives its exit code.
int RunMessageLoop();

}  // namespace suite
