#include "uniui/msgbox.h"

#include "common/handles.h"

namespace uniui {

const ButtonLabel kButtonLabels[5] = {
    {L"OK", L"\u0110\u00F3ng"},        {L"&Yes", L"C\u00F3"},      {L"&No", L"Kh\u00F4ng"},
    {L"&Retry", L"Th\u1EED l\u1EA1i"}, {L"Cancel", L"Tho\u00E1t"},
};

namespace {

// One box at a time per thread: the hook that waits for its activation and
// the font it is given, which must outlive the box.
struct BoxState {
    suite::WindowsHook hook;
    suite::GdiObject font;
};
thread_local BoxState* g_box = nullptr;

bool HasClass(HWND window, const wchar_t* name) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    return lstrcmpiW(cls, name) == 0;
}

HWND FindChild(HWND parent, HWND after, const wchar_t* cls, const wchar_t* caption = nullptr) {
    return FindWindowExW(parent, after, cls, caption);
}

void Restyle(HWND box, HFONT font) {
    // The message text: the second static beside an icon, else the first.
    HWND first = FindChild(box, nullptr, L"Static");
    HWND second = first ? FindChild(box, first, L"Static") : nullptr;
    if (HWND text = second ? second : first)
        SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);

    for (const ButtonLabel& label : kButtonLabels) {
        HWND button = FindChild(box, nullptr, L"Button", label.system);
        if (!button) continue;
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SetWindowTextW(button, label.vietnamese);
    }
}

LRESULT CALLBACK MsgBoxHookProc(int code, WPARAM wParam, LPARAM lParam) {
    BoxState* state = g_box;
    const LRESULT result = CallNextHookEx(state ? state->hook.get() : nullptr, code, wParam, lParam);
    if (code != HCBT_ACTIVATE || !state) return result;
    // Only the box itself, the first dialog activated after it was asked for.
    HWND box = reinterpret_cast<HWND>(wParam);
    if (!HasClass(box, L"#32770")) return result;

    LOGFONTW face{};
    face.lfHeight = 13;
    face.lfWeight = 500;
    face.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(face.lfFaceName, L"Tahoma", LF_FACESIZE);
    state->font.reset(CreateFontIndirectW(&face));
    Restyle(box, static_cast<HFONT>(state->font.get()));
    state->hook.reset();  // the first activation only
    return result;
}

}  // namespace

int UniMsgBox(const std::wstring& text, UINT style, const std::wstring& caption, HWND owner) {
    BoxState state;
    BoxState* const outer = g_box;
    g_box = &state;
    state.hook.reset(
        SetWindowsHookExW(WH_CBT, MsgBoxHookProc, GetModuleHandleW(nullptr), GetCurrentThreadId()));
    const int answer = MessageBoxW(owner, text.c_str(), caption.empty() ? nullptr : caption.c_str(), style);
    g_box = outer;
    return answer;  // the hook, if never reached, and the font go with `state`
}

}  // namespace uniui
