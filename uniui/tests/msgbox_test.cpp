// The localised message box, read from the real box while it is shown: its
// buttons, its text font and the code of the button pressed; afterwards no
// hook is left and the font is released.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uniui/msgbox.h"
#include "window_driver.h"

namespace {

// What a timer of this thread saw in the box, and which button it pressed.
struct BoxReader {
    std::wstring press;  // caption of the button to press
    std::wstring title;
    std::vector<std::wstring> buttons;  // visible ones, in order
    LOGFONTW textFont{};
    HFONT textFontHandle = nullptr;
    bool read = false;
};
std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

void ReadAndPress(HWND box, BoxReader& r) {
    r.read = true;
    r.title = TextOf(box);
    HWND toPress = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        if (!IsWindowVisible(child)) continue;
        if (lstrcmpiW(cls, L"Button") == 0) {
            r.buttons.push_back(TextOf(child));
            if (r.buttons.back() == r.press) toPress = child;
        } else if (lstrcmpiW(cls, L"Static") == 0 && GetDlgCtrlID(child) == 0xFFFF) {
            r.textFontHandle = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
            GetObjectW(r.textFontHandle, sizeof(r.textFont), &r.textFont);
        }
    }
    if (toPress)
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(toPress), BN_CLICKED),
                     reinterpret_cast<LPARAM>(toPress));
    else
        PostMessageW(box, WM_CLOSE, 0, 0);
}

int ShowAndRead(BoxReader& reader, UINT style, const std::wstring& caption = L"Box") {
    testsupport::WhenDialogShows([&reader](HWND box) { ReadAndPress(box, reader); });
    return uniui::UniMsgBox(L"Ba\u0323n co\u0301 muo\u0302\u0301n?", style, caption, nullptr);
}

const std::wstring kOk = L"\u0110\u00F3ng", kYes = L"C\u00F3", kNo = L"Kh\u00F4ng",
                   kRetry = L"Th\u1EED l\u1EA1i", kCancel = L"Tho\u00E1t";

TEST(UniMsgBox, ButtonsReadInVietnameseAndGiveTheirCodes) {
    struct Case {
        UINT style;
        std::vector<std::wstring> buttons;
        std::wstring press;
        int code;
    };
    const Case cases[] = {
        {MB_YESNO, {kYes, kNo}, kYes, IDYES},
        {MB_YESNO | MB_ICONSTOP, {kYes, kNo}, kNo, IDNO},
        {MB_OK, {kOk}, kOk, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, {kOk, kCancel}, kCancel, IDCANCEL},
        {MB_RETRYCANCEL, {kRetry, kCancel}, kRetry, IDRETRY},
        // Abort and Ignore keep the system's captions.
        {MB_ABORTRETRYIGNORE, {L"&Abort", kRetry, L"&Ignore"}, L"&Ignore", IDIGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        BoxReader reader;
        reader.press = c.press;
        EXPECT_EQ(ShowAndRead(reader, c.style), c.code);
        ASSERT_TRUE(reader.read);
        EXPECT_EQ(reader.buttons, c.buttons);
        EXPECT_EQ(reader.title, L"Box");
        EXPECT_STREQ(reader.textFont.lfFaceName, L"Tahoma");
        EXPECT_EQ(reader.textFont.lfHeight, 13);
        EXPECT_EQ(reader.textFont.lfWeight, 500);
        // The font was the box's own and went with it.
        EXPECT_EQ(GetObjectType(reader.textFontHandle), 0u);
    }
}

TEST(UniMsgBox, EmptyCaptionGivesThePlatformTitle) {
    BoxReader reader;
    reader.press = kOk;
    EXPECT_EQ(ShowAndRead(reader, MB_OK, L""), IDOK);
    EXPECT_FALSE(reader.title.empty());
}

TEST(UniMsgBox, LeavesNoHookBehind) {
    BoxReader reader;
    reader.press = kYes;
    ASSERT_EQ(ShowAndRead(reader, MB_YESNO), IDYES);

    // An ordinary box shown afterwards keeps its own captions.
    BoxReader plain;
    plain.press = L"&No";
    testsupport::WhenDialogShows([&plain](HWND box) { ReadAndPress(box, plain); });
    EXPECT_EQ(MessageBoxW(nullptr, L"plain", L"Box", MB_YESNO), IDNO);
    EXPECT_EQ(plain.buttons, (std::vector<std::wstring>{L"&Yes", L"&No"}));
}

}  // namespace
