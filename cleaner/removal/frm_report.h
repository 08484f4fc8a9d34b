// frmReport ("Virus Reporter"): the virus report in a text box, which the
// user can save as a Unicode text file. Closing it only hides it, so the
// kill window can show the same report again; unloading it (a new scan, or
// "Quet file khac") discards the text. While it is loaded the program's
// entry in the system's task list is turned off.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "cleaner/main_window_link.h"
#include "cleaner/removal/report_facts.h"
#include "common/control_table.h"
#include "common/window.h"

namespace purgex {

constexpr wchar_t kReportCaption[] = L"Virus Reporter";
constexpr wchar_t kSavedMessage[] = L"Saved!";
constexpr wchar_t kSaveFailedMessage[] = L"Khong luu duoc file!";

enum class ReportCtl {
    txtRE,  // the report, multi-line with a vertical scroll bar
    Count
};

// Commands of the menu "Menu".
enum class ReportMenu : int { save = 100, close = 101 };

// The report of the main window's records as they are now: the samples
// (with their size and attributes read again), then the registry, process
// and file findings in list order.
std::wstring BuildVirusReport(const ScanResults& results, const ReportClock& clock);

// The save dialog ("Save File", "Text file (*.txt)|*.txt"): the chosen path,
// or nothing when the user cancelled.
std::optional<std::wstring> AskReportPath(HWND owner);

class frmReport : public suite::Window {
public:
    using SaveDialog = std::function<std::optional<std::wstring>(HWND owner)>;
    // Turns the program's task-list entry (that of `appWindow`) off or on.
    using TaskListSwitch = std::function<void(HWND appWindow, bool shown)>;

    frmReport();
    ~frmReport() override;

    // Loads the window when needed (owned by the main window `owner`), puts
    // the text into txtRE, replacing all of it, and shows the window.
    bool ShowReport(HWND owner, const std::wstring& text);
    // Shows the loaded window again, its text as it was; false when it is
    // not loaded.
    bool ShowAgain();
    // Unloads the window; its text is discarded.
    void Unload() { Destroy(); }

    std::wstring Text() const;
    void Save();  // the menu's "Luu Lai"

    // What tests put in place of the platform's dialog and task list.
    void SetSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
    void SetTaskListSwitch(TaskListSwitch taskList) { taskList_ = std::move(taskList); }

protected:
    bool OnCreate() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnSize(int width, int height) override;
    bool OnClose() override;
    void OnDestroy() override;

private:
    void Layout();

    suite::ControlTable<ReportCtl> controls_;
    HWND appWindow_ = nullptr;  // whose task-list entry is off while loaded
    SaveDialog saveDialog_;
    TaskListSwitch taskList_;
};

// The system's task list (the taskbar's buttons) for one window.
void ShowInTaskList(HWND window, bool shown);

}  // namespace purgex
