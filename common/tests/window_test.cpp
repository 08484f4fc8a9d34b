// The window base: the link between handle and object, handlers reached from
// controls inside frames, exceptions kept in, the order of the closing hooks,
// modal runs with the real loop (accelerators included), clicks, subclassed
// controls and windows, and the host for long work.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/controls.h"
#include "common/message_loop.h"
#include "common/subclass.h"
#include "common/ui.h"
#include "common/window.h"
#include "common/window_work_host.h"
#include "window_driver.h"

namespace {

using suite::Anchor;
using testsupport::PastTheLookPace;
namespace kind = suite::kind;

enum class Ctl { outer, inner, cmdGo, lblNote, bar, progress, Count };
constexpr Ctl kForm = Ctl::Count;
const suite::ControlDef<Ctl> kControls[] = {
    {Ctl::outer, kind::Frame, L"Outer", {120, 120, 4000, 2000}},
    {Ctl::inner, kind::Frame, L"", {120, 300, 3000, 1200}, Ctl::outer},
    {Ctl::cmdGo, kind::Button, L"Go", {120, 120, 1200, 375}, Ctl::inner},
    {Ctl::lblNote, kind::Label, L"Note", {120, 600, 1200, 255}, Ctl::inner},
    {Ctl::bar, kind::StatusBar, L"", {0, 0, 0, 0}},
    {Ctl::progress, kind::ProgressBar, L"", {120, 2300, 3000, 255}, kForm},
};

constexpr int kAcceleratorCommand = 77;
constexpr UINT kPing = WM_APP + 1;

// Records what reached its handlers.
class TestWindow : public suite::Window {
public:
    TestWindow() : controls_(kControls) {}

    bool Create(HWND owner = nullptr, suite::Background background = suite::Background::Face) {
        return Window::Create(
            {L"SuiteTestWindow", L"Test window", WS_OVERLAPPEDWINDOW, 6000, 4000, owner, 0, background},
            SW_HIDE);
    }
    HWND operator[](Ctl id) const { return controls_[id]; }

    std::vector<std::string> log;
    std::vector<std::string>* outliving = nullptr;  // a log that outlives the window
    std::vector<std::pair<Ctl, int>> commands;
    bool refuseClose = false;
    bool throwOnCommand = false;
    bool ownerEnabledAtClose = true;
    int pings = 0;

protected:
    bool OnCreate() override {
        if (!controls_.Create(*this)) return false;
        SetAccelerators(kKeys);
        return true;
    }
    void OnClick(int id, HWND) override {
        if (throwOnCommand) throw std::runtime_error("handler failed");
        commands.emplace_back(controls_.IdOf(id), static_cast<int>(BN_CLICKED));
    }
    void OnCommand(int id, int code, HWND) override {
        if (throwOnCommand) throw std::runtime_error("handler failed");
        commands.emplace_back(id == kAcceleratorCommand ? Ctl::Count : controls_.IdOf(id), code);
    }
    bool OnClose() override {
        Log("close");
        if (HWND owner = GetWindow(handle(), GW_OWNER)) ownerEnabledAtClose = IsWindowEnabled(owner) != FALSE;
        return !refuseClose;
    }
    void OnDestroy() override { Log(controls_[Ctl::cmdGo] ? "destroy with controls" : "destroy"); }
    void OnDestroyed() override { Log(handle() || controls_[Ctl::cmdGo] ? "destroyed linked" : "destroyed"); }
    bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override {
        if (message != kPing) return false;
        ++pings;
        result = 42;
        return true;
    }

private:
    void Log(const char* what) {
        log.push_back(what);
        if (outliving) outliving->push_back(what);
    }

    static constexpr ACCEL kKeys[] = {{FVIRTKEY, VK_F5, kAcceleratorCommand}};
    suite::ControlTable<Ctl> controls_;
};

TEST(Window, LinksHandleAndObjectAndReachesHandlersThroughFrames) {
    TestWindow first, second;
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create(nullptr, suite::Background::White));  // the class is registered once
    EXPECT_EQ(suite::Window::FromHandle(first.handle()), &first);
    EXPECT_EQ(suite::Window::FromHandle(second.handle()), &second);
    EXPECT_EQ(suite::Window::FromHandle(first[Ctl::cmdGo]), nullptr);
    EXPECT_EQ(suite::Window::FromHandle(GetDesktopWindow()), nullptr);

    // A button two frames deep reaches the top window's handler, by its id.
    EXPECT_EQ(GetParent(first[Ctl::cmdGo]), first[Ctl::inner]);
    testsupport::WindowDriver ui(first.handle());
    EXPECT_EQ(ui.Control(Ctl::cmdGo), first[Ctl::cmdGo]);
    EXPECT_EQ(ui.ControlByCaption(L"Go", L"Button"), first[Ctl::cmdGo]);
    ui.Click(Ctl::cmdGo);
    ASSERT_EQ(first.commands.size(), 1u);
    EXPECT_EQ(first.commands[0], std::make_pair(Ctl::cmdGo, static_cast<int>(BN_CLICKED)));

    // Labels in frames take their top window's colour.
    for (TestWindow* window : {&first, &second}) {
        const suite::WindowDC dc((*window)[Ctl::lblNote]);
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW((*window)[Ctl::inner], WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                         reinterpret_cast<LPARAM>((*window)[Ctl::lblNote])));
        EXPECT_EQ(brush, window->BackBrush());
        EXPECT_EQ(GetBkColor(dc.get()), window->BackColor());
    }
    EXPECT_EQ(second.BackColor(), RGB(255, 255, 255));

    // Other messages reach the fallback with their result.
    EXPECT_EQ(SendMessageW(first.handle(), kPing, 0, 0), 42);
    EXPECT_EQ(first.pings, 1);
}

TEST(Window, KeepsExceptionsInAndClosesInOrder) {
    TestWindow window;
    ASSERT_TRUE(window.Create());
    HWND handle = window.handle();
    window.throwOnCommand = true;
    testsupport::WindowDriver(handle).Click(Ctl::cmdGo);  // would end the test run if it escaped
    EXPECT_TRUE(IsWindow(handle));

    int closedCalls = 0;
    window.SetClosedHandler([&] {
        ++closedCalls;
        window.log.push_back("closed handler");
    });
    window.refuseClose = true;
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(handle));  // as a window that hides instead of closing
    window.refuseClose = false;
    window.Close();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window.handle(), nullptr);
    EXPECT_EQ(window[Ctl::cmdGo], nullptr);  // no stale handles once the window is gone
    EXPECT_EQ(closedCalls, 1);
    EXPECT_EQ(window.log, (std::vector<std::string>{"close", "close", "destroy with controls", "destroyed",
                                                    "closed handler"}));

    // Closed windows can be made again.
    ASSERT_TRUE(window.Create());
    EXPECT_NE(window[Ctl::cmdGo], nullptr);
}

TEST(Window, DestroyingTheObjectTakesTheWindowQuietly) {
    HWND handle = nullptr;
    std::vector<std::string> log;
    {
        TestWindow window;
        ASSERT_TRUE(window.Create());
        handle = window.handle();
        window.outliving = &log;
        window.SetClosedHandler([&log] { log.push_back("closed handler"); });
    }
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(log.empty());
}

TEST(Window, RunsModallyOverItsDisabledOwner) {
    TestWindow owner;
    ASSERT_TRUE(owner.Create());
    TestWindow dialog;
    ASSERT_TRUE(dialog.Create(owner.handle()));
    EXPECT_EQ(GetWindow(dialog.handle(), GW_OWNER), owner.handle());

    // Queued before the run: a key of the dialog's accelerators, which the
    // loop gives to the dialog while it is active, then its close box.
    PostMessageW(dialog.handle(), WM_KEYDOWN, VK_F5, 0);
    PostMessageW(dialog.handle(), WM_CLOSE, 0, 0);
    dialog.ownerEnabledAtClose = true;
    EXPECT_TRUE(dialog.RunModal());
    EXPECT_EQ(dialog.handle(), nullptr);
    EXPECT_FALSE(dialog.ownerEnabledAtClose);
    EXPECT_TRUE(IsWindowEnabled(owner.handle()));
    ASSERT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(dialog.commands[0], std::make_pair(Ctl::Count, 1));

    // A program that quits ends the run; the quit is left for the main loop.
    ASSERT_TRUE(dialog.Create(owner.handle()));
    PostQuitMessage(3);
    EXPECT_FALSE(dialog.RunModal());
    EXPECT_TRUE(IsWindowEnabled(owner.handle()));
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 3u);
}

TEST(WindowWorkHost, ShowsTheItemAndProgressRunsEventsAndSeesTheEnd) {
    TestWindow window;
    ASSERT_TRUE(window.Create());
    suite::WindowWorkHost host(window.handle());
    host.ShowItemInPanel(window[Ctl::bar], 0);
    host.SetProgressBar(window[Ctl::progress]);

    host.ShowItem(L"C:\\some\\file.exe");
    EXPECT_EQ(suite::StatusBar(window[Ctl::bar]).Text(0), L"C:\\some\\file.exe");
    host.SetProgress(37);
    EXPECT_EQ(suite::ProgressBar(window[Ctl::progress]).Value(), 37);
    EXPECT_FALSE(host.StopRequested());
    host.RequestStop();
    EXPECT_TRUE(host.StopRequested());

    PostMessageW(window.handle(), kPing, 0, 0);
    EXPECT_TRUE(host.PumpEvents());
    EXPECT_EQ(window.pings, 1);

    // The program quits while the work runs: false from then on, and the quit
    // is left for the main loop.
    PostQuitMessage(0);
    PastTheLookPace();
    EXPECT_FALSE(host.PumpEvents());
    EXPECT_TRUE(host.Closing());
    EXPECT_FALSE(host.PumpEvents());
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // A new job starts afresh and looks at once; the window closed during it
    // ends it.
    host.Begin();
    EXPECT_FALSE(host.StopRequested());
    EXPECT_FALSE(host.Closing());
    PostMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(host.PumpEvents());
    EXPECT_TRUE(host.Closing());
    host.ShowItem(L"after");  // touches nothing of the window
    host.SetProgress(50);
}

// Offers of events and items at every turn of a tight loop: the queue is
// looked at and the item painted only at their paces, and the latest item
// wins.
TEST(WindowWorkHost, PacesItsLooksAtTheQueueAndItsPaints) {
    TestWindow window;
    ASSERT_TRUE(window.Create());
    suite::WindowWorkHost host(window.handle());
    HWND label = window[Ctl::lblNote];
    host.ShowItemInLabel(label);
    // Counts the texts that reach the label while the loop runs.
    int labelTexts = 0;
    bool counting = true;
    ASSERT_TRUE(suite::SubclassControl(label, [&](const suite::ControlMessage& m, LRESULT&) {
        if (counting && m.message == WM_SETTEXT) ++labelTexts;
        return false;
    }));

    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    auto elapsedMs = [&] {
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
               static_cast<double>(frequency.QuadPart);
    };
    int offers = 0;
    int posted = 0;
    while (elapsedMs() < 200) {
        // One event always waiting, so that every look runs one.
        if (posted == window.pings) {
            PostMessageW(window.handle(), kPing, 0, 0);
            ++posted;
        }
        host.ShowItem(L"item " + std::to_wstring(offers));
        ASSERT_TRUE(host.PumpEvents());
        ++offers;
    }
    const double ms = elapsedMs();
    counting = false;

    const int looks = window.pings;
    EXPECT_GT(offers, 4 * looks);
    EXPECT_GE(looks, 2);
    EXPECT_LE(looks, ms / suite::WindowWorkHost::kEventLookMs + 1);
    EXPECT_GE(labelTexts, 2);
    EXPECT_LE(labelTexts, ms / suite::WindowWorkHost::kItemPaintMs + 1);

    // The item still waiting is painted at the first offer after the pace.
    Sleep(2 * suite::WindowWorkHost::kItemPaintMs);
    EXPECT_TRUE(host.PumpEvents());
    EXPECT_EQ(suite::WindowText(label), L"item " + std::to_wstring(offers - 1));
}

// Clicks reach OnClick only from a control the user could have clicked, and
// never OnCommand; other commands still do.
TEST(Window, RoutesClicksOfUsableButtonsOnly) {
    TestWindow window;
    ASSERT_TRUE(window.Create());
    HWND go = window[Ctl::cmdGo];
    auto click = [&] {
        SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(go), BN_CLICKED),
                     reinterpret_cast<LPARAM>(go));
    };
    EnableWindow(go, FALSE);
    click();
    EnableWindow(go, TRUE);
    ShowWindow(go, SW_HIDE);
    click();
    EXPECT_TRUE(window.commands.empty());
    ShowWindow(go, SW_SHOW);
    click();  // in a hidden window, but itself shown: a test drives it so
    SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(go), BN_SETFOCUS),
                 reinterpret_cast<LPARAM>(go));
    EXPECT_EQ(window.commands,
              (std::vector<std::pair<Ctl, int>>{{Ctl::cmdGo, static_cast<int>(BN_CLICKED)},
                                                {Ctl::cmdGo, static_cast<int>(BN_SETFOCUS)}}));
}

// A subclass sees a control's messages first, adds to the original answer,
// and goes with the control; a subclassed window of ours is still known.
TEST(SubclassControl, SeesMessagesFirstAndKeepsTheWindowKnown) {
    TestWindow window;
    ASSERT_TRUE(window.Create());
    HWND note = window[Ctl::lblNote];
    std::vector<UINT> seen;
    ASSERT_TRUE(suite::SubclassControl(note, [&](const suite::ControlMessage& m, LRESULT& result) {
        seen.push_back(m.message);
        if (m.message == WM_GETDLGCODE) {
            result = suite::CallOriginal(m) | DLGC_WANTALLKEYS;
            return true;
        }
        if (m.message == WM_APP) throw std::runtime_error("kept in the control");
        return false;
    }));
    EXPECT_EQ(SendMessageW(note, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    SendMessageW(note, WM_APP, 0, 0);  // would end the test run if it escaped
    SetWindowTextW(note, L"Changed");
    EXPECT_EQ(seen, (std::vector<UINT>{WM_GETDLGCODE, WM_APP, WM_SETTEXT}));
    EXPECT_EQ(suite::WindowText(note), L"Changed");  // the original still does its work

    ASSERT_TRUE(suite::SubclassControl(window.handle(),
                                       [](const suite::ControlMessage&, LRESULT&) { return false; }));
    EXPECT_EQ(suite::Window::FromHandle(window.handle()), &window);
    EXPECT_EQ(SendMessageW(window.handle(), kPing, 0, 0), 42);
    window.Close();  // the handlers go with their windows
    EXPECT_EQ(window.handle(), nullptr);
}

// Keys typed while long work runs get the same first look as in the main
// loop: the active window's accelerators.
TEST(WindowWorkHost, GivesKeysToTheActiveWindowsAccelerators) {
    TestWindow window;
    ASSERT_TRUE(window.Create());
    ShowWindow(window.handle(), SW_SHOW);
    SetForegroundWindow(window.handle());
    SetActiveWindow(window.handle());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return GetActiveWindow() == window.handle(); }));
    suite::WindowWorkHost host(window.handle());
    PostMessageW(window.handle(), WM_KEYDOWN, VK_F5, 0);
    EXPECT_TRUE(host.PumpEvents());
    EXPECT_EQ(window.commands, (std::vector<std::pair<Ctl, int>>{{Ctl::Count, 1}}));
}

TEST(MessageBoxCatcher, AnswersWithTheQueuedButtonAndRecordsTheBox) {
    testsupport::MessageBoxCatcher catcher;
    catcher.Answer(IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"Go on?", L"Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"Failed", L"Error", MB_OK | MB_ICONERROR), IDOK);  // the default button
    EXPECT_EQ(MessageBoxW(nullptr, L"Plain", L"Note", MB_OK), IDOK);
    ASSERT_EQ(catcher.shown().size(), 3u);
    EXPECT_EQ(catcher.shown()[0].title, L"Question");
    EXPECT_EQ(catcher.shown()[0].text, L"Go on?");
    EXPECT_EQ(catcher.shown()[0].icon, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_EQ(catcher.shown()[1].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(catcher.shown()[2].icon, 0u);
}

}  // namespace
