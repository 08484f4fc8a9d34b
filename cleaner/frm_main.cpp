// frmMain: creation, the window procedure and the scan's state machine.
#include "cleaner/frm_main.h"

#include <commctrl.h>

#include "cleaner/process_scan.h"
#include "cleaner/registry_scan.h"
#include "cleaner/sample_list.h"
#include "common/ui.h"

namespace purgex {

namespace {

constexpr wchar_t kWindowClass[] = L"PurgexMain";
constexpr int kClientWidth = 10365, kClientHeight = 7770;  // twips
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr COLORREF kKillReady = RGB(255, 0, 0);

constexpr wchar_t kRegistrySearching[] = L"Dang tim kiem trong Registry...";
constexpr wchar_t kRegistryDone[] = L"Hoan thanh!";
constexpr wchar_t kMemorySearching[] = L"Dang tim kiem trong bo nho...";
constexpr wchar_t kMemoryDone[] = L"Hoang Thanh!";  // sic: the program's own text
constexpr int kAnimationTicks = 100;

// Buttons per scan state, applied on every change of state.
struct ButtonStates {
    bool add, del, start, kill, stopVisible;
};
constexpr ButtonStates kButtonsOf[] = {
    /* Idle */ {true, true, true, false, false},
    /* Searching: Start and Kill change only once the search is done */ {false, false, true, false, false},
    /* RegistryAnimation */ {false, false, false, false, false},
    /* MemoryAnimation */ {false, false, false, false, false},
    /* DiskSearch */ {false, false, false, false, true},
    /* Finished */ {false, false, false, true, false},
};

size_t TimerIndex(Timer timer) {
    return static_cast<size_t>(timer) - 1;
}

int ProgressValue(HWND bar) {
    return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
}
void SetProgressValue(HWND bar, int value) {
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

}  // namespace

frmMain::frmMain() = default;

frmMain::~frmMain() {
    if (window_) DestroyWindow(window_);
}

bool frmMain::Create(HINSTANCE instance, int show) {
    if (window_) return false;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);  // a second window of the process finds it registered

    closed_ = false;
    if (!CreateWindowExW(0, kWindowClass, kMainCaption, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                         nullptr, nullptr, instance, this))
        return false;  // WM_NCCREATE has set window_
    dpi_ = suite::WindowDpi(window_);
    startColor_ = GetSysColor(COLOR_INFOBK);
    if (!CreateControls(instance)) {
        DestroyWindow(window_);
        return false;
    }
    SetListBoxTexts(control(Ctl::Drive1), DriveEntries());
    EnterState(ScanState::Idle);

    RECT r{0, 0, suite::TwipsToPixels(kClientWidth, dpi_), suite::TwipsToPixels(kClientHeight, dpi_)};
    AdjustWindowRectEx(&r, kWindowStyle, FALSE, 0);
    SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    Layout();
    suite::CenterOnScreen(window_);
    ShowWindow(window_, show);
    UpdateWindow(window_);
    return true;
}

bool frmMain::IsTimerEnabled(Timer timer) const {
    return timerEnabled_[TimerIndex(timer)];
}

COLORREF frmMain::BackColor(Ctl button) const {
    if (button == Ctl::cmdStart) return startColor_;
    if (button == Ctl::cmdOption) return optionColor_;
    return GetSysColor(COLOR_BTNFACE);
}

bool frmMain::AddSample(const std::wstring& path) {
    ResultList samples = list(Ctl::lstFile);
    const bool accepted = purgex::AddSample(window_, samples, path);
    if (accepted) LayDanhSachEXT();
    return accepted;
}

void frmMain::DeleteSelectedSamples() {
    ResultList samples = list(Ctl::lstFile);
    purgex::DeleteSelectedSamples(samples, control(Ctl::lstEXT));
}

void frmMain::LayDanhSachEXT() {
    purgex::LayDanhSachEXT(list(Ctl::lstFile), control(Ctl::lstEXT));
}

void frmMain::ReturnToIdle() {
    // Only a finished scan returns: one still running is never cut short.
    if (!window_ || (state_ != ScanState::Finished && state_ != ScanState::Idle)) return;
    EnterState(ScanState::Idle);
    EnableTimer(Timer::tmrREG, false);
    CloseReportWindow();
}

LRESULT CALLBACK frmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    frmMain* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<frmMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    } else {
        self = reinterpret_cast<frmMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may unwind through the platform's dispatcher.
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT frmMain::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (lParam && HIWORD(wParam) == BN_CLICKED) OnCommand(ControlOfId(LOWORD(wParam)));
            return 0;
        case WM_DRAWITEM:
            OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CTLCOLORSTATIC: {
            // Labels on the window's own face colour, whatever the theme says.
            auto dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_TIMER:
            OnTimer(static_cast<Timer>(wParam));
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) Layout();
            return 0;
        case WM_GETMINMAXINFO:
            OnMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_CLOSE:
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_NCDESTROY: {
            HWND window = window_;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            controls_.fill(nullptr);
            if (events_.closed) events_.closed();
            return DefWindowProcW(window, message, wParam, lParam);
        }
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void frmMain::OnDestroy() {
    // Any scan on the stack sees this at its next pause and unwinds.
    closed_ = true;
    EnableTimer(Timer::tmrREG, false);
    EnableTimer(Timer::tmrPRO, false);
}

void frmMain::OnCommand(Ctl id) {
    if (id == Ctl::Count) return;
    // A disabled or hidden button never acts, however the click arrived.
    HWND button = control(id);
    const bool shown = (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) != 0;
    if (!IsWindowEnabled(button) || !shown) return;
    switch (id) {
        case Ctl::cmdAdd:
            ShowFileBrowser();
            break;
        case Ctl::cmdDel:
            DeleteSelectedSamples();
            break;
        case Ctl::cmdOption:
            ShowKillWindow();
            break;
        case Ctl::cmdStart:
            StartScan();
            break;
        case Ctl::cmdStop:
            stopRequested_ = true;
            break;
        default:
            break;
    }
}

void frmMain::EnterState(ScanState state) {
    state_ = state;
    const ButtonStates& b = kButtonsOf[static_cast<size_t>(state)];
    EnableWindow(control(Ctl::cmdAdd), b.add);
    EnableWindow(control(Ctl::cmdDel), b.del);
    EnableWindow(control(Ctl::cmdStart), b.start);
    EnableWindow(control(Ctl::cmdOption), b.kill);
    ShowWindow(control(Ctl::cmdStop), b.stopVisible ? SW_SHOW : SW_HIDE);
    optionColor_ = b.kill ? kKillReady : GetSysColor(COLOR_BTNFACE);
    InvalidateRect(control(Ctl::cmdOption), nullptr, TRUE);
    // Keyboard focus must not stay on a button that was just switched off.
    HWND focus = GetFocus();
    if (focus && GetAncestor(focus, GA_ROOT) == window_ &&
        (!IsWindowEnabled(focus) || !IsWindowVisible(focus)))
        SetFocus(b.stopVisible ? control(Ctl::cmdStop) : control(Ctl::lstFile));
}

void frmMain::EnableTimer(Timer timer, bool enabled) {
    timerEnabled_[TimerIndex(timer)] = enabled;
    if (!window_) return;
    if (enabled)
        SetTimer(window_, static_cast<UINT_PTR>(timer), 1, nullptr);
    else
        KillTimer(window_, static_cast<UINT_PTR>(timer));
}

void frmMain::SetStatus(const std::wstring& text) {
    SendMessageW(control(Ctl::Bar1), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

void frmMain::StartScan() {
    if (state_ != ScanState::Idle) return;
    ResultList samples = list(Ctl::lstFile);
    if (samples.Count() == 0) {
        MessageBoxW(window_, kNoSampleMessage, L"Error", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    stopRequested_ = false;
    ResultList LVREG = list(Ctl::LVREG), LVPRO = list(Ctl::LVPRO), LVFILE = list(Ctl::LVFILE);
    LVREG.Clear();
    LVPRO.Clear();
    LVFILE.Clear();
    ShowWindow(control(Ctl::fmPRO), SW_SHOW);
    ShowWindow(control(Ctl::fmREG), SW_SHOW);
    EnterState(ScanState::Searching);
    EnableTimer(Timer::tmrREG, true);

    // Neither phase yields: the animation starts once this handler returns.
    matcher_ = std::make_unique<SampleMatcher>(SamplesOf(samples));
    ScanRegistry(LVREG, *matcher_);
    ScanProcesses(LVPRO, *matcher_);

    EnterState(ScanState::RegistryAnimation);
    SetProgressValue(control(Ctl::pREG), 0);
    SetProgressValue(control(Ctl::pPRO), 0);
    CloseReportWindow();
}

void frmMain::OnTimer(Timer timer) {
    // A tick of a timer already switched off (or of no timer of ours) is late.
    if (timer != Timer::tmrREG && timer != Timer::tmrPRO) return;
    if (!IsTimerEnabled(timer)) return;
    if (timer == Timer::tmrREG)
        RegistryTick();
    else
        MemoryTick();
}

void frmMain::RegistryTick() {
    SetWindowTextW(control(Ctl::lblx1), kRegistrySearching);
    const int value = ProgressValue(control(Ctl::pREG)) + 1;
    SetProgressValue(control(Ctl::pREG), value);
    if (value < kAnimationTicks) return;
    EnableTimer(Timer::tmrREG, false);
    ShowWindow(control(Ctl::fmREG), SW_HIDE);
    EnableTimer(Timer::tmrPRO, true);
    SetWindowTextW(control(Ctl::lblx1), kRegistryDone);
    EnterState(ScanState::MemoryAnimation);
}

void frmMain::MemoryTick() {
    SetWindowTextW(control(Ctl::lblx2), kMemorySearching);
    const int value = ProgressValue(control(Ctl::pPRO)) + 1;
    SetProgressValue(control(Ctl::pPRO), value);
    if (value < kAnimationTicks) return;
    EnableTimer(Timer::tmrPRO, false);
    ShowWindow(control(Ctl::fmPRO), SW_HIDE);
    SetWindowTextW(control(Ctl::lblx2), kMemoryDone);
    SuspendFoundProcesses(list(Ctl::LVPRO));
    if (closed_) return;
    ScanDisks();
}

// Runs inside the last memory tick, letting window events run as it goes;
// it ends the scan unless the window was closed meanwhile.
void frmMain::ScanDisks() {
    EnterState(ScanState::DiskSearch);
    quitSeen_ = false;
    ResultList LVFILE = list(Ctl::LVFILE);
    SearchDrives(ListBoxTexts(control(Ctl::Drive1)), ListBoxTexts(control(Ctl::lstEXT)), LVFILE, *matcher_,
                 *this);
    if (closed_ || quitSeen_) return;
    SetStatus(kScanFinishedText);
    LVFILE.CheckAll();
    EnterState(ScanState::Finished);
    BuildAndShowVirusReport();
}

void frmMain::ShowExamining(const std::wstring& path) {
    if (closed_) return;
    SetStatus(path);
    if (events_.examining) events_.examining(path);
}

bool frmMain::PumpEvents() {
    if (closed_ || quitSeen_) return false;
    if (!suite::PumpPendingMessages()) quitSeen_ = true;
    return !closed_ && !quitSeen_;
}

}  // namespace purgex
