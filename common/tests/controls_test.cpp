// The typed control views on real controls of a hidden window.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/controls.h"
#include "common/window.h"

namespace {

namespace kind = suite::kind;

enum class Ctl { list, box, bar, button, check, Count };
// The status bar's row is all zeros because the platform's status bar works out its own place and
// size.
const suite::ControlDef<Ctl> kControls[] = {
    {Ctl::list, kind::ListView, L"", {0, 0, 4000, 2000}},
    {Ctl::box, kind::ListBox, L"", {0, 2000, 2000, 1000}},
    {Ctl::bar, kind::StatusBar, L"", {0, 0, 0, 0}},
    {Ctl::button, kind::ColourButton, L"Colour", {2000, 2000, 1200, 375}},
    {Ctl::check, kind::CheckBox, L"Check", {2000, 2500, 1200, 255}},
};

// Holds one control of each tested kind and stays hidden; the tests reach the real handles through
// operator[].
class ControlsWindow : public suite::Window {
public:
    ControlsWindow() : controls_(kControls) {}
    bool Create() {
        return Window::Create({L"SuiteControlsWindow", L"Controls", WS_OVERLAPPEDWINDOW, 6000, 4000},
                              SW_HIDE);
    }
    HWND operator[](Ctl id) const { return controls_[id]; }

protected:
    bool OnCreate() override { return controls_.Create(*this); }

private:
    suite::ControlTable<Ctl> controls_;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window_.Create()); }
    ControlsWindow window_;
};

TEST_F(ControlsTest, ListViewRowsKeepTextsDataChecksAndSelection) {
    suite::ListView list(window_[Ctl::list]);
    const suite::ListView::Column columns[] = {{L"Name", 1440}, {L"Value", 1440}};
    list.AddColumns(columns, window_.dpi());
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(list.handle())), 2);
    list.ShowCheckBoxes(true);

    const std::wstring longPath = L"C:\\" + std::wstring(3000, L'x') + L".exe";  // beyond a first buffer
    // AddRow returns the new row's index, counted from 0; the number after the texts is the row's
    // data, read back with Data.
    EXPECT_EQ(list.AddRow({L"a", L"1"}, 101), 0);
    EXPECT_EQ(list.AddRow({L"b", longPath}, 202), 1);
    EXPECT_EQ(list.AddRow({L"c"}), 2);
    // A row without texts is refused with -1 and adds nothing, so the count below is still 3.
    EXPECT_EQ(list.AddRow({}), -1);
    ASSERT_EQ(list.Count(), 3);
    // The path is 3 + 3000 + 4 = 3007 characters; it must come back whole, not cut at a buffer's
    // end.
    EXPECT_EQ(list.Cell(1, 1), longPath);
    // Row 2 was added with one text for two columns; the missing cell reads as empty and can still
    // be set later.
    EXPECT_EQ(list.Cell(2, 1), L"");
    EXPECT_EQ(list.Data(1), 202);
    list.SetCell(2, 1, L"3");
    list.SetData(2, 303);
    EXPECT_EQ(list.Cell(2, 1), L"3");
    EXPECT_EQ(list.Data(2), 303);

    list.Select(0, true);
    list.Select(2, true);
    // Rows 0 and 2 together show that selecting one row does not clear another, and that the
    // result is in row order.
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 2}));
    list.Select(0, false);
    EXPECT_FALSE(list.IsSelected(0));
    list.CheckAll();
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(list.IsChecked(row));
    // Row 1 is unchecked after CheckAll, so the check cannot pass merely because it was never set.
    list.SetChecked(1, false);
    EXPECT_FALSE(list.IsChecked(1));

    // Rows below a removed one move up with their data.
    list.RemoveRow(0);
    // "b" was row 1 with data 202; after the removal both are found at row 0.
    EXPECT_EQ(list.Cell(0, 0), L"b");
    EXPECT_EQ(list.Data(0), 202);
    EXPECT_EQ(list.Data(7), 0);  // no such row
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ControlsTest, ListBoxStatusBarColourButtonAndCheckBox) {
    suite::ListBox box(window_[Ctl::box]);
    box.SetTexts({L"B", L"A", L"B"});  // kept in order, duplicates too
    EXPECT_EQ(box.Texts(), (std::vector<std::wstring>{L"B", L"A", L"B"}));
    // Filling the list selects nothing, and -1 is the answer for no selection.
    EXPECT_EQ(box.Selected(), -1);
    box.Select(1);
    EXPECT_EQ(box.Selected(), 1);
    box.SetTexts({});
    EXPECT_EQ(box.Count(), 0);

    suite::StatusBar bar(window_[Ctl::bar]);
    // The numbers are right edges, not widths: the first part ends at pixel 100, and -1 runs the
    // second to the bar's end.
    bar.SetParts({100, -1});
    bar.SetText(1, L"Ready");
    EXPECT_EQ(bar.Text(1), L"Ready");
    EXPECT_EQ(bar.Text(0), L"");

    suite::ColourButton button(window_[Ctl::button]);
    // Before a colour is set, and again after UseFaceColor, the answer is the system's button face
    // colour.
    EXPECT_EQ(button.BackColor(), GetSysColor(COLOR_BTNFACE));
    button.SetBackColor(RGB(0, 0, 0));  // black is a colour, not "none"
    EXPECT_EQ(button.BackColor(), RGB(0, 0, 0));
    button.SetBackColor(RGB(255, 0, 0));
    EXPECT_EQ(button.BackColor(), RGB(255, 0, 0));
    button.UseFaceColor();
    EXPECT_EQ(button.BackColor(), GetSysColor(COLOR_BTNFACE));

    suite::CheckBox check(window_[Ctl::check]);
    EXPECT_FALSE(check.IsChecked());
    // A real click, not SetChecked: it passes only if the box toggles itself and the view reads
    // the control's own state.
    SendMessageW(check.handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(check.IsChecked());
    check.SetChecked(false);
    EXPECT_FALSE(check.IsChecked());
}

TEST_F(ControlsTest, ToolTipsKeepATextPerControl) {
    suite::ToolTips tips = suite::ToolTips::Create(window_.handle());
    ASSERT_NE(tips.handle(), nullptr);
    const std::wstring longText = L"D:\\" + std::wstring(300, L'p') + L"\\";  // longer than 80 characters
    tips.Add(window_[Ctl::button], L"Fixed");
    tips.Add(window_[Ctl::check], longText);
    // Read back after both were added, so the second text has not replaced the first.
    EXPECT_EQ(tips.Text(window_[Ctl::button]), L"Fixed");
    EXPECT_EQ(tips.Text(window_[Ctl::check]), longText);
    // A control that was given no text answers with an empty string.
    EXPECT_EQ(tips.Text(window_[Ctl::box]), L"");
    EXPECT_EQ(GetWindow(tips.handle(), GW_OWNER), window_.handle());  // it goes with the window
}

// Painting comes back however the refill ends, a thrown failure included.
// (A control that leaves WM_SETREDRAW to the system shows it in its style.)
TEST_F(ControlsTest, RedrawSuspendedLetsGoOnEveryWayOut) {
    for (HWND control : {window_[Ctl::check], window_[Ctl::button]}) {
        // Reads the control's own style bit, since its parent window is hidden and IsWindowVisible
        // would be false throughout.
        const auto drawn = [control] { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; };
        ASSERT_TRUE(drawn());
        try {
            // The guard lives inside the try block, so the throw below destroys it during
            // unwinding, before the catch is entered; by the last check painting must be back on.
            const suite::RedrawSuspended held(control);
            EXPECT_FALSE(drawn());
            throw std::runtime_error("refill failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(drawn());
    }
}

}  // namespace
