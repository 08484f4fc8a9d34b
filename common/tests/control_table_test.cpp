// Control tables: creation at the window's DPI, lookup by id, and the anchors
// of the shared resize rule, inside frames too.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "common/control_table.h"
#include "common/ui.h"
#include "common/window.h"
#include "window_driver.h"

namespace {

using suite::Anchor;
using suite::TwipsRect;
using testsupport::RectInParent;
namespace kind = suite::kind;

enum class Ctl { fixed, right, bottom, width, height, centred, fill, corner, hidden, progress, list, Count };
// As a parent, Count stands for the window itself; as a result of IdOf, it stands for no control.
constexpr Ctl kForm = Ctl::Count;
// Rectangles are left, top, width and height in twips, 1440 to the inch: at 96 DPI 120 twips are 8
// pixels. The rows between them use each anchor alone and in pairs; corner and hidden are placed
// relative to the fill frame, not the window.
const suite::ControlDef<Ctl> kControls[] = {
    {Ctl::fixed, kind::Button, L"Fixed", {120, 120, 1200, 375}},
    {Ctl::right, kind::Button, L"Right", {4680, 120, 1200, 375}, kForm, Anchor::Right},
    {Ctl::bottom, kind::Label, L"Bottom", {120, 3500, 1200, 255}, kForm, Anchor::Bottom},
    {Ctl::width, kind::TextBox, L"Width", {120, 600, 5760, 300}, kForm, Anchor::Width},
    {Ctl::height, kind::ListBox, L"", {120, 1000, 1200, 2000}, kForm, Anchor::Height},
    {Ctl::centred,
     kind::Button,
     L"Centred",
     {2400, 1800, 1200, 375},
     kForm,
     Anchor::CentreH | Anchor::CentreV},
    {Ctl::fill, kind::Frame, L"Fill", {1500, 1000, 3000, 2000}, kForm, Anchor::Fill},
    {Ctl::corner,
     kind::Button,
     L"Corner",
     {1500, 1400, 1200, 375},
     Ctl::fill,
     Anchor::Right | Anchor::Bottom},
    {Ctl::hidden, kind::CheckBox, L"Hidden", {120, 120, 1200, 255}, Ctl::fill, Anchor::None, 0, false},
    {Ctl::progress, kind::ProgressBar, L"", {4680, 600, 1200, 255}},
    {Ctl::list, kind::ListView, L"", {4680, 3000, 1200, 900}},
};

class TableWindow : public suite::Window {
public:
    TableWindow() : controls_(kControls) {}
    bool Create() {
        return Window::Create({L"SuiteTableWindow", L"Table", WS_OVERLAPPEDWINDOW, 6000, 4000}, SW_HIDE);
    }
    const suite::ControlTable<Ctl>& controls() const { return controls_; }

protected:
    bool OnCreate() override { return controls_.Create(*this); }
    // Runs the resize rule on the real controls, so a SetWindowPos in a test is enough to move
    // them.
    void OnSize(int, int) override { controls_.ApplyAnchors(*this); }

private:
    suite::ControlTable<Ctl> controls_;
};

class ControlTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window_.Create()); }
    HWND operator[](Ctl id) const { return window_.controls()[id]; }
    // The client area made `grown` twips larger than designed (or smaller).
    SIZE Resize(int widthTwips, int heightTwips) {
        // The size asked for is the client area's, while SetWindowPos takes the outer size, so the
        // frame is added first.
        RECT r{0, 0, window_.Px(widthTwips), window_.Px(heightTwips)};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        SetWindowPos(window_.handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        // The growth is read back from the window, not worked out from the request: rounding to
        // whole pixels, or a size limit of the system, can make the two differ.
        const SIZE now = window_.ClientSize(), design = window_.DesignClientSize();
        return SIZE{now.cx - design.cx, now.cy - design.cy};
    }
    TableWindow window_;
};

TEST_F(ControlTableTest, CreatesEveryRowAtTheDpiInsideItsParent) {
    const int dpi = window_.dpi();
    for (const auto& def : kControls) {
        SCOPED_TRACE(static_cast<int>(def.id));
        HWND control = (*this)[def.id];
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetDlgCtrlID(control), suite::ControlId(def.id));
        // The id goes to the control and back again: ControlId on creation, IdOf on the way back.
        EXPECT_EQ(suite::ControlTable<Ctl>::IdOf(GetDlgCtrlID(control)), def.id);
        EXPECT_EQ(GetParent(control), def.parent == kForm ? window_.handle() : (*this)[def.parent]);
        // The style bit is read because IsWindowVisible would be false for all the controls while
        // the window itself is hidden.
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0, def.visible);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), window_.font());
        const RECT r = RectInParent(control);
        // Twips rarely fall on whole pixels, and edges may round differently from lengths, so one
        // pixel either way is allowed.
        EXPECT_NEAR(r.left, suite::TwipsToPixels(def.rect.left, dpi), 1);
        EXPECT_NEAR(r.top, suite::TwipsToPixels(def.rect.top, dpi), 1);
        EXPECT_NEAR(r.right - r.left, suite::TwipsToPixels(def.rect.width, dpi), 1);
    }
    // Ids outside the table map to Count: a standard dialog id, and the first id past the last
    // row.
    EXPECT_EQ(suite::ControlTable<Ctl>::IdOf(IDOK), Ctl::Count);
    EXPECT_EQ(suite::ControlTable<Ctl>::IdOf(suite::ControlId(Ctl::Count)), Ctl::Count);
    // With FALSE the message returns the upper limit of the range.
    EXPECT_EQ(SendMessageW((*this)[Ctl::progress], PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_NE(ListView_GetExtendedListViewStyle((*this)[Ctl::list]) & LVS_EX_FULLROWSELECT, 0u);
    EXPECT_EQ(GetWindowLongW((*this)[Ctl::right], GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
}

TEST_F(ControlTableTest, AnchorsFollowTheParentsSize) {
    // Once larger and once smaller, so that the anchors are tried with growth of both signs.
    for (const SIZE asked : {SIZE{7500, 5000}, SIZE{5000, 3600}}) {
        const SIZE g = Resize(asked.cx, asked.cy);
        SCOPED_TRACE(std::to_string(g.cx) + " x " + std::to_string(g.cy));
        auto a = window_.controls().Arrange(window_);
        // With a growth g.cx of 1500, right moves from 4680 to 6180, width widens from 5760 to
        // 7260, and centred moves by half, from 2400 to 3150. The halves are whole-number
        // divisions that round toward zero, so the expected values depend on Arrange rounding the
        // same way.
        const struct {
            Ctl id;
            TwipsRect want;
        } cases[] = {
            {Ctl::fixed, {120, 120, 1200, 375}},
            {Ctl::right, {4680 + g.cx, 120, 1200, 375}},
            {Ctl::bottom, {120, 3500 + g.cy, 1200, 255}},
            {Ctl::width, {120, 600, 5760 + g.cx, 300}},
            {Ctl::height, {120, 1000, 1200, 2000 + g.cy}},
            {Ctl::centred, {2400 + g.cx / 2, 1800 + g.cy / 2, 1200, 375}},
            {Ctl::fill, {1500, 1000, 3000 + g.cx, 2000 + g.cy}},
            // Inside the frame: its own growth is the frame's.
            {Ctl::corner, {1500 + g.cx, 1400 + g.cy, 1200, 375}},
            {Ctl::hidden, {120, 120, 1200, 255}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.id));
            // Compared exactly, unlike the pixel checks: both sides are in twips and start from
            // the same growth.
            const TwipsRect& got = a[c.id];
            EXPECT_EQ(got.left, c.want.left);
            EXPECT_EQ(got.top, c.want.top);
            EXPECT_EQ(got.width, c.want.width);
            EXPECT_EQ(got.height, c.want.height);
        }
        // The window's resize applied the same rectangles.
        const RECT corner = RectInParent((*this)[Ctl::corner]);
        EXPECT_NEAR(corner.left, window_.Px(1500 + g.cx), 1);
        EXPECT_NEAR(corner.top, window_.Px(1400 + g.cy), 1);
    }
}

TEST(Anchored, NeverGivesANegativeSize) {
    // Fill adds the growth to the size: 500 - 800 and 300 - 400 would be -300 and -100, and both
    // are held at 0.
    const TwipsRect shrunk = suite::Anchored({100, 100, 500, 300}, Anchor::Fill, SIZE{-800, -400});
    EXPECT_EQ(shrunk.width, 0);
    EXPECT_EQ(shrunk.height, 0);
}

}  // namespace
