// Form1: Purgex's own file browser, in which a virus sample is found and
// picked. It shows every drive, folder and file (hidden and system ones
// included), remembers the folders visited as tabs, and hands the picked
// file to the main window. Modal, owned by the main window, made afresh at
// every opening.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "cleaner/browser/drives.h"
#include "cleaner/browser/list_icons.h"
#include "cleaner/browser/listing.h"
#include "cleaner/browser/navigation_rules.h"
#include "cleaner/main_window_link.h"
#include "common/control_table.h"
#include "common/controls.h"
#include "common/handles.h"
#include "common/window.h"

namespace purgex {

constexpr wchar_t kBrowserCaption[] = L"Select Virus Sample";

class Form1 : public suite::Window {
public:
    // The controls of the window, by their names. The drive buttons and the
    // folder tabs are made at run time (see DriveButton, TabButton).
    enum class Ctl {
        Frame3,      // the drive row: drive buttons, root and up, free space
        dcButton3,   // "\": the root of the current drive
        dcButton4,   // "...": up one folder
        StatusBar2,  // its panel: the free-space line of the current drive
        Frame1,      // the frame of the browser's contents
        Frame2,      // holds the folder tabs
        HScroll1,    // shifts the tabs when they do not fit
        barra,       // the current folder path
        ListView1,   // the entries of the current folder
        txtPath,     // the current folder, or the full path of the selected entry
        StatusBar1,  // its panel: the listing summary
        List1,       // drop-down list of drives, normally hidden
        Count
    };

    explicit Form1(SampleSink& samples);
    ~Form1() override;

    // Creates the window owned by `owner`, opened at the process's current
    // folder; hidden until RunModal shows it (or `show` says otherwise).
    bool Create(HWND owner, int show = SW_HIDE);

    HWND control(Ctl id) const { return controls_[id]; }
    // The current folder, in its normal form (C:\ or C:\Tools).
    const std::wstring& folder() const { return folder_; }
    const Listing& listing() const { return listing_; }
    const TabStrip& tabs() const { return tabs_; }
    HWND TabButton(size_t index) const;
    HWND DriveButton(wchar_t letter) const;
    bool InScrollMode() const { return scrollMode_; }
    // Command ids of the controls made at run time.
    static constexpr int kDriveButtonFirstId = 3000;
    static constexpr int kTabFirstId = 4000;
    static int DriveButtonId(size_t index) { return kDriveButtonFirstId + static_cast<int>(index); }
    static int TabId(size_t index) { return kTabFirstId + static_cast<int>(index); }
    static constexpr int kFirstTabLeft = 60;  // twips inside the tab strip

    // The tooltip of a drive button or a tab.
    std::wstring ToolTip(HWND control) const { return tips_.Text(control); }

protected:
    bool OnCreate() override;
    void OnClick(int id, HWND control) override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT OnNotify(NMHDR& header) override;
    void OnSize(int width, int height) override;
    void OnMinMaxInfo(MINMAXINFO& info) override;
    void OnDestroy() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Layout and the controls made at run time (frm_browser_layout.cpp).
    void SetUpControls();
    void BuildDriveBar();
    void Layout();
    HWND MakeTabButton(const TabStrip::Tab& tab, size_t index);
    int CaptionWidthTwips(const std::wstring& caption) const;
    void PlaceTabs();

    // The listing (frm_browser.cpp).
    void ListFolder();
    void ClearListSelection();
    void SelectRow(size_t row);
    void FillDisplayInfo(LVITEMW& item) const;
    void SortByHeader(int column);
    std::optional<size_t> SelectedRow() const;
    void ActivateRow();
    void PickFile(const std::wstring& path);

    // Moving around (frm_browser_navigation.cpp).
    enum class Moved { Yes, Same, NotReady, Failed };
    Moved SetCurrentFolder(const std::wstring& path);
    void AddFolderTab(const TabTarget& target);
    void OpenDrive(wchar_t letter);
    void ClickTab(size_t index);
    void GoToRoot();
    void GoUp();
    void EnterFolderRow(size_t row);
    void UseParentRow(size_t row);
    void status2(wchar_t letter);
    void ShowDrivePopup();
    void HideDrivePopup();
    void OpenDriveOfPopup();
    void ShowEntryPath();
    void ScrollTabs(WPARAM request);
    void ToggleScrollMode();
    void ScrollNearEdges(int x, int y);
    void ShowNotReady();

    // Messages of the controls that need more than notifications: keys and
    // the mouse of the list and the drop-down, the header's dividers, the
    // drive buttons' keys and the path box's click.
    static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR which, DWORD_PTR self);
    bool OnListMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool OnPopupMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool OnDriveButtonKey(UINT message, WPARAM wParam, LPARAM lParam);
    void Hook(HWND control, UINT_PTR which);

    SampleSink& samples_;
    suite::ControlTable<Ctl> controls_;
    std::wstring folder_;  // the current folder; empty until the first listing
    Listing listing_;
    SortState sort_;
    ReturnState returnState_;
    TabStrip tabs_;
    std::vector<HWND> tabButtons_;
    std::vector<DriveInfo> drives_;
    std::vector<HWND> driveButtons_;
    // Where the drive bar put the root and up buttons and the drop-down (twips).
    suite::TwipsRect rootRect_{}, upRect_{}, popupRect_{};
    int statusBar2Left_ = 0;  // twips inside Frame3, after the drive bar
    suite::ImageListHandle images_;
    suite::OwnedIcon parentPicture_, scrollPointer_, tabIcon_;
    suite::ToolTips tips_;
    bool scrollMode_ = false;
    bool comReady_ = false;
    bool closing_ = false;  // a sample was picked: no second pick
    bool quiet_ = false;    // the object goes: its window goes without telling anyone
};

}  // namespace purgex
