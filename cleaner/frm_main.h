// frmMain: Purgex's main window. It holds the samples as records shown by
// its sample list, their extensions in a hidden list, and the findings of a
// scan as records, each shown as a row of its result list the moment the
// scan hands it over, and runs the scan's state machine: the registry and
// memory phases inside the Start click, two 100-tick progress animations on
// timers, then the disk phase inside the last tick.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/frm_main_rows.h"
#include "cleaner/main_window_link.h"
#include "cleaner/removal/frm_kill.h"
#include "cleaner/removal/frm_report.h"
#include "cleaner/removal/report_facts.h"
#include "cleaner/sample_list.h"
#include "cleaner/scan/findings.h"
#include "cleaner/scan/fingerprint_list.h"
#include "cleaner/scan/sample_match.h"
#include "common/control_table.h"
#include "common/controls.h"
#include "common/handles.h"
#include "common/window.h"
#include "common/window_work_host.h"

namespace purgex {

constexpr wchar_t kMainCaption[] = L"Purgex - Diet virus khi da co mau";
constexpr wchar_t kNoSampleMessage[] = L"Hay chon it nhat la 1 mau virus!";
constexpr wchar_t kScanFinishedText[] = L"Da quet xong!";

// The controls of the window, by their names.
enum class Ctl {
    lbl1,       // banner picture, kept centred
    Label1,     // prompt above the sample list
    lstFile,    // the virus samples: path, fingerprint
    cmdAdd,     // opens the file browser
    cmdDel,     // deletes the selected samples
    cmdOption,  // opens the kill window; red once a scan has finished
    cmdStart,   // starts a scan
    fm,         // frame of the scan results
    lblREG,     // caption over the registry findings
    lblPro,     // caption over the process findings
    lblFile,    // caption over the file findings
    LVREG,      // registry findings: value name, file path, location
    LVPRO,      // process findings: image name, executable path, id
    LVFILE,     // file findings: path
    fmREG,      // overlay over LVREG while its animation runs
    pREG,       // registry animation
    lblx1,      // registry animation's status text
    fmPRO,      // overlay over LVPRO while its animation runs
    pPRO,       // memory animation
    lblx2,      // memory animation's status text
    cmdStop,    // stops the disk search; shown only while it runs
    Bar1,       // status bar; panel 2 shows the file being examined
    Drive1,     // hidden: the drives the disk search walks
    lstEXT,     // hidden: the samples' distinct extensions
    // "Nap danh sach" adds the samples of a fingerprint list, "Luu danh
    // sach" saves every sample as one.
    cmdLoadList,
    cmdSaveList,
    // Opens the quarantine window; it sits right of cmdStart (the table's
    // order, which is the tab order, says so).
    cmdQuarantine,
    // "Tim ca ban sao doi ten": the disk search takes every file as a
    // candidate, so that renamed copies of a sample file are found too. It
    // sits in the top strip of fm, right of its caption.
    chkAnyName,
    Count
};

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
    // When set, the end of a scan calls it in place of showing the virus
    // report (a scan run from the command line).
    std::function<void()> scanFinished;
};

// The list dialogs: the chosen path, or nothing when the user cancelled.
using ListDialog = std::function<std::optional<std::wstring>(HWND owner, bool save)>;
std::optional<std::wstring> AskListPath(HWND owner, bool save);

constexpr wchar_t kListFilter[] = L"Fingerprint lists (*.hdb;*.txt)|*.hdb;*.txt|All files|*.*";
constexpr wchar_t kListUnreadableMessage[] = L"Khong doc duoc danh sach nay !";
constexpr wchar_t kListNotSavedMessage[] = L"Khong luu duoc danh sach !";
constexpr wchar_t kListSavedMessage[] = L"Saved!";

class frmMain : public suite::Window, public SampleSink, public ScanResults {
public:
    frmMain();
    ~frmMain() override;

    // Creates the window with all its controls, centred on the screen, and
    // shows it. False when the window cannot be created.
    bool Create(int show = SW_SHOW);
    void SetEvents(MainWindowEvents events);

    ScanState state() const { return state_; }
    bool IsStopRequested() const { return host_.StopRequested(); }
    bool IsTimerEnabled(Timer timer) const;

    // SampleSink (the file browser). AddSample also rebuilds the extension
    // list, so that it never lags behind the samples.
    bool AddSample(const std::wstring& path) override;
    void LayDanhSachEXT() override;
    void DeleteSelectedSamples();
    // Samples already read whole (or taken from lists), or a list's samples
    // (those whose fingerprint is not listed yet); both rebuild the
    // extension list once.
    void AddSamples(const std::vector<Sample>& samples);
    size_t AddListedSamples(const std::vector<ListedSample>& listed);
    // "Nap danh sach" and "Luu danh sach", through the list dialog.
    void LoadList();
    void SaveList();
    void SetListDialog(ListDialog dialog) { listDialog_ = std::move(dialog); }

    // Walks only these drives ("D:"...) from now on, in place of all.
    void SetDrives(const std::vector<std::wstring>& drives);
    // Ticks or clears "Tim ca ban sao doi ten".
    void SetAnyName(bool anyName);
    // Starts a scan as cmdStart does; false when none could start.
    bool StartScanNow();
    // The virus report of the last scan, as the report window shows it.
    std::wstring ReportText() const;
    // Rows in the three result lists; rows of samples.
    int FoundCount() const;
    int SampleCount() const { return static_cast<int>(samples_.size()); }
    // The findings of the last scan, row for row as the result lists show
    // them; what it could not look at; its samples.
    const Findings& found() const { return findings_; }
    const ScanGaps& gaps() const { return gaps_; }
    std::vector<Sample> Samples() const;
    // The removal as "Diet Virus" runs it, with these repairs; the rows it
    // dealt with are taken out, so what stays is what could not be removed.
    RemovalResult RemoveFound(const RepairChoice& repairs);

    // The drives as the disk scan walks them, each beginning with its letter
    // and a colon.
    std::vector<std::wstring> Drive1() const;

    // ScanResults (the kill window and the report): plain rows out, the
    // dealt rows back. ReturnToIdle is the kill window's "Quet file khac";
    // the result lists keep their rows until the next Start.
    KillRequest KillRows() const override;
    ReportInput ReportRows() const override;
    void RemoveDealt(const RemovalResult& result) override;
    void ReturnToIdle() override;

    // The time and date the virus report is stamped with (tests fix them).
    void SetReportClock(std::function<ReportClock()> clock) { reportClock_ = std::move(clock); }
    // The quarantine's folder for kills and the quarantine window; empty
    // (the default) for the machine's.
    void SetQuarantineFolder(std::wstring folder) { quarantineFolder_ = std::move(folder); }

protected:
    bool OnCreate() override;
    void OnClick(int id, HWND control) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(int width, int height) override;
    void OnMinMaxInfo(MINMAXINFO& info) override;
    LRESULT OnNotify(NMHDR& header) override;
    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    void OnDestroy() override;

private:
    // The scan's sink: each finding becomes a record and a row as it is
    // handed over; events, Stop and the path shown are the host's.
    class FoundRows;

    HWND control(Ctl id) const { return controls_[id]; }
    suite::ListView lstFile() const { return suite::ListView(control(Ctl::lstFile)); }
    suite::ListView LVREG() const { return suite::ListView(control(Ctl::LVREG)); }
    suite::ListView LVPRO() const { return suite::ListView(control(Ctl::LVPRO)); }
    suite::ListView LVFILE() const { return suite::ListView(control(Ctl::LVFILE)); }
    ResultLists Lists() const { return {lstFile(), LVREG(), LVPRO(), LVFILE()}; }
    void SetUpControls();  // columns, panels, fonts, colours, z-order
    void Layout();

    void EnterState(ScanState state);
    void EnableTimer(Timer timer, bool enabled);
    void SetStatus(const std::wstring& text);

    void StartScan();
    void AnimationTick(size_t index);
    void ScanDisks();

    // Where the other windows plug in: the file browser (cmdAdd), the kill
    // window (cmdOption) and the virus report window.
    void ShowFileBrowser();
    void ShowKillWindow();
    void ShowQuarantine();
    void BuildAndShowVirusReport();
    void CloseReportWindow();

    suite::ControlTable<Ctl> controls_;
    suite::GdiObject optionFont_, bannerFont_;
    ScanState state_ = ScanState::Idle;
    std::array<bool, 2> timerEnabled_{};
    bool inLayout_ = false;
    // The host of the scan's long work: Stop, the path in panel 2, the
    // window's events, and the program told what is examined.
    suite::WindowWorkHost host_;
    SampleRows samples_;                      // row for row as lstFile shows them
    std::unique_ptr<SampleMatcher> matcher_;  // the samples of the running scan
    Findings findings_;                       // row for row as LVREG, LVPRO and LVFILE show them
    ScanGaps gaps_;
    std::function<void(const std::wstring&)> examining_;
    std::function<void()> scanFinished_;
    ListDialog listDialog_ = AskListPath;
    std::function<ReportClock()> reportClock_ = CurrentReportClock;
    std::wstring quarantineFolder_;
    frmReport report_;
    frmKill kill_{*this, report_};
};

}  // namespace purgex
