#include "stub/frm_unlock.h"

#include "common/ui.h"

namespace latchkin {

namespace {

constexpr wchar_t kClassName[] = L"LatchkinUnlock";
constexpr int kWidthTwips = 6360;
constexpr int kHeightTwips = 2295;

LRESULT CALLBACK UnlockProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateUnlockWindow(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = UnlockProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);

    // Fixed single border, no minimise or maximise box.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    HWND window = CreateWindowExW(0, kClassName, kUnlockCaption, style, CW_USEDEFAULT, CW_USEDEFAULT, 100,
                                  100, nullptr, nullptr, instance, nullptr);
    if (!window) return nullptr;
    const int dpi = suite::WindowDpi(window);
    RECT r{0, 0, suite::TwipsToPixels(kWidthTwips, dpi), suite::TwipsToPixels(kHeightTwips, dpi)};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    suite::CenterOnScreen(window);
    ShowWindow(window, SW_SHOW);
    return window;
}

}  // namespace latchkin
