// frmMain: Purgex's main window. It holds every record of a scan in its
// controls (the samples, their extensions, the three result lists) and runs
// the scan's state machine: the registry and memory phases inside the Start
// click, two 100-tick progress animations on timers, then the disk phase
// inside the last tick.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "cleaner/disk_scan.h"
#include "cleaner/result_list.h"
#include "cleaner/sample_match.h"
#include "common/handles.h"

namespace purgex {

constexpr wchar_t kMainCaption[] = L"Purgex - Diet virus khi da co mau";
constexpr wchar_t kNoSampleMessage[] = L"Hay chon it nhat la 1 mau virus!";
constexpr wchar_t kScanFinishedText[] = L"Da quet xong!";

// The controls of the window, by their names.
enum class Ctl {
    lbl1,
    Label1,
    lstFile,
    cmdAdd,
    cmdDel,
    cmdOption,
    cmdStart,
    fm,
    lblREG,
    lblPro,
    lblFile,
    LVREG,
    LVPRO,
    LVFILE,
    fmREG,
    pREG,
    lblx1,
    fmPRO,
    pPRO,
    lblx2,
    cmdStop,
    Bar1,
    Drive1,
    lstEXT,
    Count
};
constexpr size_t kControlCount = static_cast<size_t>(Ctl::Count);

// The two animation timers; their ids are the wParam of their WM_TIMER.
enum class Timer : UINT_PTR { tmrREG = 1, tmrPRO = 2 };

enum class ScanState {
    Idle,               // samples can be changed, a scan started
    Searching,          // registry and memory phases, inside the Start click
    RegistryAnimation,  // tmrREG runs
    MemoryAnimation,    // tmrPRO runs
    DiskSearch,         // inside the last tick of tmrPRO; only Stop and closing act
    Finished,           // until the kill window returns to Idle
};

// What the rest of the program hears from the window.
struct MainWindowEvents {
    // The window is gone; the program's main ends the program. Also called
    // when closing abandons a running scan.
    std::function<void()> closed;
    // The disk search is about to examine this file.
    std::function<void(const std::wstring& path)> examining;
};

class frmMain : private DiskScanObserver {
public:
    frmMain();
    ~frmMain() override;  // destroys the window if it is still there
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    // Creates the window with all its controls, centred on the screen, and
    // shows it. False when the window cannot be created.
    bool Create(HINSTANCE instance, int show = SW_SHOW);
    void SetEvents(MainWindowEvents events) { events_ = std::move(events); }

    HWND handle() const { return window_; }
    HWND control(Ctl id) const { return controls_[static_cast<size_t>(id)]; }
    ResultList list(Ctl id) const { return ResultList(control(id)); }

    ScanState state() const { return state_; }
    bool IsStopRequested() const { return stopRequested_; }
    bool IsTimerEnabled(Timer timer) const;
    COLORREF BackColor(Ctl button) const;

    // The sample list (called by the file browser). AddSample also rebuilds
    // the extension list, so that it never lags behind the samples.
    bool AddSample(const std::wstring& path);
    void DeleteSelectedSamples();
    void LayDanhSachEXT();

    // The kill window's "Quet file khac": back to Idle after a finished scan.
    // The result lists keep their rows until the next Start.
    void ReturnToIdle();

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool CreateControls(HINSTANCE instance);
    void Layout();
    void OnMinMaxInfo(MINMAXINFO& info) const;
    static Ctl ControlOfId(int id);  // Ctl::Count for ids of no control
    void OnCommand(Ctl id);
    void OnDrawItem(const DRAWITEMSTRUCT& item);
    void OnTimer(Timer timer);
    void OnDestroy();

    void EnterState(ScanState state);
    void EnableTimer(Timer timer, bool enabled);
    void SetStatus(const std::wstring& text);

    void StartScan();
    void RegistryTick();
    void MemoryTick();
    void ScanDisks();

    // Later work: the file browser (cmdAdd), the kill window (cmdOption) and
    // the virus report window.
    void ShowFileBrowser() {}
    void ShowKillWindow() {}
    void BuildAndShowVirusReport() {}
    void CloseReportWindow() {}

    // DiskScanObserver
    void ShowExamining(const std::wstring& path) override;
    bool StopRequested() const override { return stopRequested_; }
    bool PumpEvents() override;

    HWND window_ = nullptr;
    bool closed_ = false;    // the window is gone: a running scan unwinds
    bool quitSeen_ = false;  // the program is quitting: the same
    int dpi_ = 96;
    std::array<HWND, kControlCount> controls_{};
    suite::GdiObject font_, optionFont_, bannerFont_;
    COLORREF startColor_ = 0, optionColor_ = 0;
    ScanState state_ = ScanState::Idle;
    bool stopRequested_ = false;
    std::array<bool, 2> timerEnabled_{};
    bool inLayout_ = false;
    std::unique_ptr<SampleMatcher> matcher_;  // the samples of the running scan
    MainWindowEvents events_;
};

}  // namespace purgex
