// The host of long work for a window: the item in a status bar panel or a
// label, the progress in a progress bar, the Stop flag, and the window's
// pending events run at every point the work offers.
#pragma once

#include <windows.h>

#include <string>

#include "common/work_host.h"

namespace suite {

class WindowWorkHost : public WorkHost {
public:
    // `window` is the window whose closing abandons the work.
    explicit WindowWorkHost(HWND window = nullptr) : window_(window) {}

    void SetWindow(HWND window) { window_ = window; }
    void ShowItemInPanel(HWND statusBar, int panel);
    void ShowItemInLabel(HWND label);
    void SetProgressBar(HWND bar) { progress_ = bar; }

    // A new job: Stop cleared, the program not seen quitting.
    void Begin();
    void RequestStop() { stop_ = true; }

    // The window is gone or the program is quitting.
    bool Closing() const;

    void ShowItem(const std::wstring& item) override;
    void SetProgress(int percent) override;
    void SetBusy(bool busy) override;
    bool StopRequested() const override { return stop_; }
    bool PumpEvents() override;

private:
    HWND window_;
    HWND itemBar_ = nullptr;
    int itemPanel_ = 0;
    HWND itemLabel_ = nullptr;
    HWND progress_ = nullptr;
    bool stop_ = false;
    bool quitSeen_ = false;
};

}  // namespace suite
