// frmMain: creation, commands and the scan's state machine.
#include "cleaner/frm_main.h"

#include <iterator>

#include "cleaner/browser/frm_browser.h"
#include "cleaner/quarantine/frm_quarantine.h"
#include "cleaner/sample_list.h"
#include "cleaner/scan/disk_scan.h"
#include "cleaner/scan/process_scan.h"
#include "cleaner/scan/registry_scan.h"
#include "common/controls.h"
#include "common/file_find.h"
#include "common/scope.h"

namespace purgex {

namespace {

constexpr wchar_t kWindowClass[] = L"PurgexMain";
constexpr int kClientWidth = 10365, kClientHeight = 7770;  // twips
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kIconId = 1;
constexpr COLORREF kKillReady = RGB(255, 0, 0);

constexpr int kAnimationTicks = 100;

// The two progress animations, in the order they play: the state while each
// runs, its timer, the overlay it uncovers when done, its bar and label, and
// the label's texts.
struct Animation {
    ScanState state;
    Timer timer;
    Ctl overlay, bar, label;
    const wchar_t* searching;
    const wchar_t* done;
};
constexpr Animation kAnimations[] = {
    {ScanState::RegistryAnimation, Timer::tmrREG, Ctl::fmREG, Ctl::pREG, Ctl::lblx1,
     L"Dang tim kiem trong Registry...", L"Hoan thanh!"},
    {ScanState::MemoryAnimation, Timer::tmrPRO, Ctl::fmPRO, Ctl::pPRO, Ctl::lblx2,
     L"Dang tim kiem trong bo nho...", L"Hoang Thanh!" /* sic: the program's own text */},
};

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

}  // namespace

class frmMain::FoundRows final : public ScanSink {
public:
    explicit FoundRows(frmMain& window) : window_(window) {}

    void ShowItem(const std::wstring& item) override { window_.host_.ShowItem(item); }
    bool StopRequested() const override { return window_.host_.StopRequested(); }
    bool PumpEvents() override { return window_.host_.PumpEvents(); }

    void Found(const RegistryFinding& finding) override {
        window_.findings_.registry.push_back(finding);
        AddFindingRow(window_.LVREG(), finding);
    }
    void Found(const ProcessFinding& finding) override {
        window_.findings_.processes.push_back(finding);
        AddFindingRow(window_.LVPRO(), finding);
    }
    void Found(const FileFinding& finding) override {
        window_.findings_.files.push_back(finding);
        AddFindingRow(window_.LVFILE(), finding);
    }
    void Unread(const std::wstring& path) override { window_.gaps_.AddUnread(path); }
    void Unlisted(const std::wstring& folder) override { window_.gaps_.AddUnlisted(folder); }

private:
    frmMain& window_;
};

frmMain::~frmMain() {
    // Quietly: the program's events are not told about a window that goes
    // with its object.
    SetClosedHandler(nullptr);
    examining_ = nullptr;
    Destroy();
}

bool frmMain::Create(int show) {
    return Window::Create(
        {kWindowClass, kMainCaption, kWindowStyle, kClientWidth, kClientHeight, nullptr, kIconId}, show);
}

void frmMain::SetEvents(MainWindowEvents events) {
    SetClosedHandler(std::move(events.closed));
    examining_ = std::move(events.examining);
    scanFinished_ = std::move(events.scanFinished);
}

bool frmMain::OnCreate() {
    if (!controls_.Create(*this)) return false;
    SetUpControls();
    samples_.Show(lstFile());
    host_.SetWindow(handle());
    host_.ShowItemInPanel(control(Ctl::Bar1), 1);
    host_.SetItemShown([this](const std::wstring& path) {
        if (examining_) examining_(path);
    });
    suite::ListBox(control(Ctl::Drive1)).SetTexts(suite::DriveEntries());
    EnterState(ScanState::Idle);
    return true;
}

bool frmMain::IsTimerEnabled(Timer timer) const {
    return timerEnabled_[TimerIndex(timer)];
}

bool frmMain::AddSample(const std::wstring& path) {
    // A refusal is told in the window the user is in: the browser, while open.
    HWND active = GetActiveWindow();
    const bool accepted = purgex::AddSample(active ? active : handle(), samples_, path);
    if (accepted) LayDanhSachEXT();
    return accepted;
}

void frmMain::DeleteSelectedSamples() {
    samples_.DeleteSelected();
    LayDanhSachEXT();
}

void frmMain::LayDanhSachEXT() {
    suite::ListBox(control(Ctl::lstEXT)).SetTexts(SampleExtensions(samples_.samples()));
}

LRESULT frmMain::OnNotify(NMHDR& header) {
    LRESULT result = 0;
    samples_.OnNotify(header, result);
    return result;
}

std::vector<std::wstring> frmMain::Drive1() const {
    return suite::ListBox(control(Ctl::Drive1)).Texts();
}

KillRequest frmMain::KillRows() const {
    KillRequest request = KillRowsOf(Samples(), findings_, Lists());
    request.drives = Drive1();
    request.quarantineFolder = quarantineFolder_;
    return request;
}

ReportInput frmMain::ReportRows() const {
    return ReportInputOf(Samples(), findings_);
}

void frmMain::RemoveDealt(const RemovalResult& result) {
    RemoveDealtRows(findings_, Lists(), result);
}

void frmMain::ReturnToIdle() {
    // Only a finished scan returns: one still running is never cut short.
    if (!handle() || (state_ != ScanState::Finished && state_ != ScanState::Idle)) return;
    EnterState(ScanState::Idle);
    EnableTimer(Timer::tmrREG, false);
    CloseReportWindow();
}

void frmMain::OnDestroy() {
    // Any scan on the stack sees the window gone at its next pause and
    // unwinds.
    EnableTimer(Timer::tmrREG, false);
    EnableTimer(Timer::tmrPRO, false);
}

void frmMain::OnClick(int id, HWND) {
    switch (controls_.IdOf(id)) {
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
        case Ctl::cmdLoadList:
            LoadList();
            break;
        case Ctl::cmdSaveList:
            SaveList();
            break;
        case Ctl::cmdQuarantine:
            ShowQuarantine();
            break;
        case Ctl::cmdStop:
            host_.RequestStop();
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
    // The lists change the samples like Add does, and the box what a scan
    // looks at.
    EnableWindow(control(Ctl::cmdLoadList), b.add);
    EnableWindow(control(Ctl::cmdSaveList), b.add);
    EnableWindow(control(Ctl::chkAnyName), b.add);
    EnableWindow(control(Ctl::cmdStart), b.start);
    EnableWindow(control(Ctl::cmdOption), b.kill);
    ShowWindow(control(Ctl::cmdStop), b.stopVisible ? SW_SHOW : SW_HIDE);
    suite::ColourButton option(control(Ctl::cmdOption));
    if (b.kill) {
        option.SetBackColor(kKillReady);
    } else {
        option.UseFaceColor();
    }
    // Keyboard focus must not stay on a button that was just switched off.
    HWND focus = GetFocus();
    if (focus && GetAncestor(focus, GA_ROOT) == handle() &&
        (!IsWindowEnabled(focus) || !IsWindowVisible(focus)))
        SetFocus(b.stopVisible ? control(Ctl::cmdStop) : control(Ctl::lstFile));
}

void frmMain::EnableTimer(Timer timer, bool enabled) {
    timerEnabled_[TimerIndex(timer)] = enabled;
    if (!handle()) return;
    if (enabled)
        SetTimer(handle(), static_cast<UINT_PTR>(timer), 1, nullptr);
    else
        KillTimer(handle(), static_cast<UINT_PTR>(timer));
}

void frmMain::SetStatus(const std::wstring& text) {
    suite::StatusBar(control(Ctl::Bar1)).SetText(1, text);
}

void frmMain::StartScan() {
    if (state_ != ScanState::Idle) return;
    if (samples_.size() == 0) {
        MessageBoxW(handle(), kNoSampleMessage, L"Error", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    host_.Begin();
    findings_ = {};
    gaps_ = {};
    LVREG().Clear();
    LVPRO().Clear();
    LVFILE().Clear();
    ShowWindow(control(Ctl::fmPRO), SW_SHOW);
    ShowWindow(control(Ctl::fmREG), SW_SHOW);
    EnterState(ScanState::Searching);
    EnableTimer(Timer::tmrREG, true);

    // Neither phase yields: the animation starts once this handler returns.
    matcher_ = std::make_unique<SampleMatcher>(Samples());
    FoundRows rows(*this);
    ScanRegistry(*matcher_, rows);
    LVREG().CheckAll();
    ScanProcesses(*matcher_, rows);
    LVPRO().CheckAll();

    EnterState(ScanState::RegistryAnimation);
    suite::ProgressBar(control(Ctl::pREG)).SetValue(0);
    suite::ProgressBar(control(Ctl::pPRO)).SetValue(0);
    CloseReportWindow();
}

void frmMain::OnTimer(UINT_PTR id) {
    // A tick of a timer already switched off (or of no timer of ours) is late.
    for (size_t i = 0; i < std::size(kAnimations); ++i)
        if (static_cast<UINT_PTR>(kAnimations[i].timer) == id && IsTimerEnabled(kAnimations[i].timer)) {
            AnimationTick(i);
            return;
        }
}

// One tick of the animation kAnimations[index]. Its 100th uncovers its list
// and starts the next animation, or after the last the disk phase.
void frmMain::AnimationTick(size_t index) {
    const Animation& a = kAnimations[index];
    SetWindowTextW(control(a.label), a.searching);
    suite::ProgressBar bar(control(a.bar));
    const int value = bar.Value() + 1;
    bar.SetValue(value);
    if (value < kAnimationTicks) return;
    EnableTimer(a.timer, false);
    ShowWindow(control(a.overlay), SW_HIDE);
    SetWindowTextW(control(a.label), a.done);
    if (index + 1 < std::size(kAnimations)) {
        const Animation& next = kAnimations[index + 1];
        EnableTimer(next.timer, true);
        EnterState(next.state);
        return;
    }
    SuspendFoundProcesses(findings_.processes, host_);
    if (host_.Closing()) return;
    ScanDisks();
}

// Runs inside the last memory tick, letting window events run as it goes;
// it ends the scan unless the window was closed meanwhile.
void frmMain::ScanDisks() {
    EnterState(ScanState::DiskSearch);
    FoundRows rows(*this);
    const bool anyName = suite::CheckBox(control(Ctl::chkAnyName)).IsChecked();
    SearchDrives(Drive1(), WalkedExtensions(suite::ListBox(control(Ctl::lstEXT)).Texts(), anyName), *matcher_,
                 rows);
    if (host_.Closing()) return;
    SetStatus(kScanFinishedText);
    LVFILE().CheckAll();
    EnterState(ScanState::Finished);
    if (scanFinished_) {
        scanFinished_();
        return;
    }
    BuildAndShowVirusReport();
}

void frmMain::ShowKillWindow() {
    kill_.Show(handle());
}

// Modal over this window, and the kill window held off meanwhile: a kill
// and the quarantine window never change the store at the same time.
void frmMain::ShowQuarantine() {
    if (kill_.Busy()) return;
    HWND kill = kill_.handle();
    const bool killEnabled = kill && IsWindowEnabled(kill);
    if (killEnabled) EnableWindow(kill, FALSE);
    const suite::ScopeExit again([this, killEnabled] {
        if (killEnabled && kill_.handle()) EnableWindow(kill_.handle(), TRUE);
    });
    frmQuarantine window(quarantineFolder_);
    if (window.Create(handle())) window.RunModal();
}

void frmMain::BuildAndShowVirusReport() {
    report_.ShowReport(handle(), BuildVirusReport(*this, reportClock_()));
}

void frmMain::CloseReportWindow() {
    report_.Unload();
}

// cmdAdd: a fresh browser each time, modal over this window; it adds the
// sample itself and rebuilds the extension list as it closes.
void frmMain::ShowFileBrowser() {
    Form1 browser(*this);
    if (browser.Create(handle())) browser.RunModal();
}

}  // namespace purgex
