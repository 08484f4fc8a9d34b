/*
 * Measures, names, places and draws for the user interface through small wrappers of platform
 * calls. The functions keep no shared state; the folder lookup builds on the path lookup, and
 * fonts and bitmaps are handed back in owning handles. Where a call fails, the text and path
 * functions give an empty string and the DPI falls back to 96.
 */
#include "common/ui.h"

namespace suite {

int TwipsToPixels(int twips, int dpi) {
    // MulDiv multiplies in 64 bits and rounds to the nearest: 15 twips at 96 DPI make 1 pixel.
    return MulDiv(twips, dpi, 1440);
}

int PixelsToTwips(int pixels, int dpi) {
    return MulDiv(pixels, 1440, dpi);
}

int WindowDpi(HWND window) {
    const WindowDC dc(window);
    const int dpi = dc ? GetDeviceCaps(dc.get(), LOGPIXELSX) : 96;
    return dpi > 0 ? dpi : 96;
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One more character for the terminator the platform writes; the resize below drops it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

std::wstring OwnProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A truncated path returns the buffer's full size, so a shorter length is the proof that
        // it fitted. Otherwise the buffer doubles: 260, 520, 1040 and so on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return {};  // longer than any path can be
        path.resize(path.size() * 2);
    }
}

std::wstring OwnProgramFolder() {
    std::wstring folder = OwnProgramPath();
    const size_t slash = folder.find_last_of(L"\\/");
    folder.resize(slash == std::wstring::npos ? 0 : slash);
    // "C:\app.exe" is cut to "C:" above and becomes "C:\" here.
    if (!folder.empty() && folder.back() == L':') folder.push_back(L'\\');
    return folder;
}

void CenterOnScreen(HWND window) {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Offsets start at the work area's own corner, which a taskbar at the left or top moves from
    // 0. A 400 pixel window in an area from 0 to 1920 lands at 760.
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

GdiObject MakeFont(const wchar_t* face, int hundredthsOfPoint, int weight, int dpi, const FontStyle& style) {
    // 7200 is 72 points to the inch times 100: 825 at 96 DPI gives 11. The minus sign asks for
    // that character height, without the internal leading.
    return GdiObject(CreateFontW(-MulDiv(hundredthsOfPoint, dpi, 7200), 0, 0, 0, weight, FALSE,
                                 style.underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, style.quality, style.pitchAndFamily, face));
}

PixelBitmap MakePixelBitmap(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    PixelBitmap result;
    result.bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
    // The memory belongs to the bitmap section, so `pixels` is valid just as long as `bitmap`
    // lives.
    if (result.bitmap) result.pixels = static_cast<uint32_t*>(memory);
    return result;
}

}  // namespace suite
