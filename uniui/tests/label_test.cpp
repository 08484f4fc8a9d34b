/*
 * Drives real label windows and checks them in three ways: reading properties back, painting into
 * an off-screen bitmap to inspect pixels, and collecting the notifications the parent receives.
 * The fixture gives each test its own parent window and font, and the labels are children that are
 * destroyed along with that parent. Notifications and the parent's background colour both pass
 * through the parent's window procedure, which finds its object through the window's user data.
 * Messages are sent synchronously, so the tests run no message loop.
 */
#include "uniui/label.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/handles.h"

namespace uniui {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kLabelId = 7;

// A parent that records what its label tells it and gives labels a blue back.
struct Parent {
    // The destructor destroys this window before the members are released, so the brush below
    // outlives every use the window makes of it.
    HWND window = nullptr;
    std::vector<LabelEvent> events;
    suite::GdiObject blue{CreateSolidBrush(RGB(0, 0, 255))};

    static LRESULT CALLBACK Procedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        // Still null while CreateWindowExW runs, because the pointer is stored only after it
        // returns; messages from that time get default handling.
        auto* self = reinterpret_cast<Parent*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self && message == WM_NOTIFY) {
            // The sender passes a pointer to a notification header, so this cast needs the header
            // at the start of LabelEvent. The event is copied because the pointer is good only
            // during the call.
            const auto* event = reinterpret_cast<const LabelEvent*>(lParam);
            if (event->header.idFrom == kLabelId) self->events.push_back(*event);
            return 0;
        }
        if (self && message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(self->blue.get());
        return DefWindowProcW(w, message, wParam, lParam);
    }

    Parent() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LabelTestParent";
        // The class stays registered for the whole process, so this fails for a second Parent.
        // That does no harm, as the earlier registration has the same procedure and name.
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Parent() { DestroyWindow(window); }
};

// A 32-bit top-down bitmap to paint into and read back.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // The bitmap owns the memory that bits_ points to, so the pointer is valid only as long as
        // bitmap_ is.
        bitmap_.reset(
            CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0));
        bitmapSelected_.emplace(dc_.get(), bitmap_.get());
    }
    HDC dc() const { return dc_.get(); }
    // Draws with `font` from now on.
    void Use(const suite::GdiObject& font) { fontSelected_.emplace(dc_.get(), font.get()); }
    COLORREF At(int x, int y) const {
        // GDI may batch drawing calls, so they must be finished before the bitmap's memory is read
        // directly.
        GdiFlush();
        // Rows of 32-bit pixels have no padding, so the width is also the stride. A pixel holds
        // red in its high colour byte and COLORREF in its low one: 0x00FF0000 comes back as
        // RGB(255, 0, 0).
        const uint32_t p = bits_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Rows from `top` to `bottom` (excluded) holding any pixel other than `back`.
    int InkRows(int top, int bottom, COLORREF back) const {
        // A row counts once however many pixels differ, hence the break at the first one.
        int rows = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width_; ++x)
                if (At(x, y) != back) {
                    ++rows;
                    break;
                }
        return rows;
    }
    // Compares whole 32-bit values, including the byte that At ignores. Both canvases must have
    // the same size, since only this one's dimensions bound the read.
    bool SameAs(const Canvas& other) const {
        GdiFlush();
        return std::equal(bits_, bits_ + width_ * height_, other.bits_);
    }

private:
    int width_, height_;
    suite::MemoryDC dc_ = suite::MakeMemoryDC();
    suite::GdiObject bitmap_;
    uint32_t* bits_ = nullptr;
    // Undone before the bitmap and the context go, the font first.
    std::optional<suite::SelectedObject> bitmapSelected_;
    std::optional<suite::SelectedObject> fontSelected_;
};

class LabelTest : public ::testing::Test {
protected:
    Parent parent;
    suite::GdiObject fontObject{
        CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma")};
    // Borrowed from fontObject, which must be declared first and stay alive while labels use it.
    HFONT font = static_cast<HFONT>(fontObject.get());

    // Runs before each test, so registering the class again in the same process has to succeed
    // too.
    void SetUp() override { ASSERT_TRUE(RegisterLabelClass()); }

    // Makes a label with black text on white, so a pixel that is not kWhite counts as ink. A null
    // caption is not the same as an empty one: null leaves the label its default text.
    Label Make(int width, int height, const wchar_t* caption = nullptr) {
        HWND h = CreateWindowExW(0, kLabelClass, caption, WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                 parent.window, reinterpret_cast<HMENU>(kLabelId), GetModuleHandleW(nullptr),
                                 nullptr);
        Label label(h);
        label.SetFont(font);
        label.SetBackColor(kWhite);
        label.SetForeColor(0);
        return label;
    }

    // Measured rather than taken from the font's 16, because a negative height in CreateFontW
    // leaves out the internal leading that tmHeight includes.
    int LineHeight() {
        Canvas c(1, 1);
        c.Use(fontObject);
        TEXTMETRICW tm{};
        GetTextMetricsW(c.dc(), &tm);
        return tm.tmHeight;
    }
};

TEST_F(LabelTest, StartsWithTheDesignerDefaultsAndKeepsWhatIsSet) {
    // Created directly, since Make would overwrite the font and colours whose defaults are checked
    // here.
    HWND h = CreateWindowExW(0, kLabelClass, nullptr, WS_CHILD, 0, 0, 50, 20, parent.window, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    Label label(h);
    EXPECT_EQ(label.Caption(), L"UniLabel");
    EXPECT_EQ(label.BackColor(), 0x8000000Fu);
    EXPECT_EQ(label.ForeColor(), 0x80000012u);
    EXPECT_EQ(label.GetBackStyle(), BackStyle::Opaque);
    EXPECT_EQ(label.GetBorderStyle(), BorderStyle::None);
    EXPECT_TRUE(label.Enabled());

    label.SetCaption(L"G\u1EE3i \u00DD");
    label.SetBackColor(kRed);
    label.SetForeColor(kButtonFace);
    label.SetBackStyle(BackStyle::Transparent);
    label.SetEnabled(false);
    label.SetFont(font);
    EXPECT_EQ(label.Caption(), L"G\u1EE3i \u00DD");
    EXPECT_EQ(label.BackColor(), kRed);
    EXPECT_EQ(label.ForeColor(), kButtonFace);
    EXPECT_EQ(label.GetBackStyle(), BackStyle::Transparent);
    EXPECT_FALSE(label.Enabled());
    EXPECT_EQ(label.Font(), font);

    RECT before{}, after{};
    GetClientRect(h, &before);
    label.SetBorderStyle(BorderStyle::FixedSingle);
    GetClientRect(h, &after);
    EXPECT_EQ(label.GetBorderStyle(), BorderStyle::FixedSingle);
    EXPECT_LT(after.right, before.right);  // the caption is drawn inside the border
}

TEST_F(LabelTest, DrawsAVietnameseCaptionAsUnicodeText) {
    const wchar_t caption[] = L"G\u1EE3i \u00DD: c\u00E1i ch\u00ECa kh\u00F3a";
    Label label = Make(300, 40, caption);
    Canvas drawn(300, 40), expected(300, 40), throughAnsi(300, 40);
    label.PaintTo(drawn.dc());

    // A new bitmap is black, so both references are first filled white to match the label's
    // background. Font, area and drawing flags must also match the label's own, as the comparison
    // is pixel for pixel.
    for (Canvas* c : {&expected, &throughAnsi}) {
        RECT all{0, 0, 300, 40};
        FillRect(c->dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        c->Use(fontObject);
        SetBkMode(c->dc(), TRANSPARENT);
    }
    RECT area{0, 0, 300, 40};
    DrawTextW(expected.dc(), caption, -1, &area, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    // What a label that went through an ANSI code page without these letters would show.
    DrawTextW(throughAnsi.dc(), L"G?i \u00DD: c\u00E1i ch\u00ECa kh\u00F3a", -1, &area,
              DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    EXPECT_TRUE(drawn.SameAs(expected));
    // Shows that the comparison can fail: a single replaced letter is enough to make the pictures
    // differ.
    EXPECT_FALSE(drawn.SameAs(throughAnsi));
}

TEST_F(LabelTest, BreaksLinesBetweenWordsAndDrawsNoPartLine) {
    const int line = LineHeight();
    const wchar_t words[] = L"locked file hint words wrap here and here";
    // Room for two and a half lines: the caption needs more, the third is left out.
    Label label = Make(90, line * 5 / 2, words);
    Canvas canvas(90, line * 5 / 2);
    label.PaintTo(canvas.dc());
    EXPECT_GT(canvas.InkRows(0, line, kWhite), 0);
    EXPECT_GT(canvas.InkRows(line, 2 * line, kWhite), 0);
    // With a line height of 20 the label is 50 high, and rows 40 to 49 must stay blank although a
    // third line would start there.
    EXPECT_EQ(canvas.InkRows(2 * line, line * 5 / 2, kWhite), 0);

    // Exactly two lines high: both are drawn.
    Label exact = Make(90, line * 2, words);
    Canvas two(90, line * 2);
    exact.PaintTo(two.dc());
    // Guards the boundary: a line that ends exactly at the bottom edge still fits.
    EXPECT_GT(two.InkRows(line, 2 * line, kWhite), 0);
}

TEST_F(LabelTest, AnEmptyCaptionIsOnlyTheBackColour) {
    Label label = Make(60, 30, L"");
    Canvas canvas(60, 30);
    label.PaintTo(canvas.dc());
    EXPECT_EQ(canvas.InkRows(0, 30, kWhite), 0);
    EXPECT_EQ(canvas.At(30, 15), kWhite);

    label.SetBackStyle(BackStyle::Transparent);  // the parent's colour for labels
    // Painted over the white result on the same canvas, so blue here proves that the background
    // was really filled again.
    label.PaintTo(canvas.dc());
    EXPECT_EQ(canvas.At(30, 15), RGB(0, 0, 255));
}

TEST_F(LabelTest, TellsItsParentOfTheMouseAndTheKeys) {
    Label label = Make(60, 30, L"x");
    SendMessageW(label.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    // Releasing the left button yields two events, mouse up and then click, which is why six
    // messages give seven events.
    SendMessageW(label.handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    SendMessageW(label.handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8));
    SendMessageW(label.handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 6));
    SendMessageW(label.handle(), WM_CHAR, L'\u1EE3', 0);
    SendMessageW(label.handle(), WM_KEYUP, VK_RETURN, 0);
    const std::vector<UINT> expected = {kLabelMouseDown, kLabelMouseUp,  kLabelClick, kLabelMouseDown,
                                        kLabelDblClick,  kLabelKeyPress, kLabelKeyUp};
    // Stops the test on a mismatch, because the indexing below relies on this size.
    ASSERT_EQ(parent.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(parent.events[i].header.code, expected[i]) << i;
    EXPECT_EQ(parent.events[0].button, 1);
    EXPECT_EQ(parent.events[0].x, 5);
    EXPECT_EQ(parent.events[0].y, 6);
    EXPECT_EQ(parent.events[3].button, 2);
    // The character arrives as its full UTF-16 unit, not narrowed to a byte.
    EXPECT_EQ(parent.events[5].key, 0x1EE3);
    EXPECT_EQ(parent.events[6].key, VK_RETURN);
}

}  // namespace
}  // namespace uniui
