#include "common/window_work_host.h"

#include "common/controls.h"
#include "common/message_loop.h"

namespace suite {

void WindowWorkHost::ShowItemInPanel(HWND statusBar, int panel) {
    itemBar_ = statusBar;
    itemPanel_ = panel;
    itemLabel_ = nullptr;
}

void WindowWorkHost::ShowItemInLabel(HWND label) {
    itemLabel_ = label;
    itemBar_ = nullptr;
}

void WindowWorkHost::Begin() {
    stop_ = false;
    quitSeen_ = false;
}

bool WindowWorkHost::Closing() const {
    return quitSeen_ || (window_ && !IsWindow(window_));
}

void WindowWorkHost::ShowItem(const std::wstring& item) {
    if (Closing()) return;
    if (itemBar_) {
        StatusBar(itemBar_).SetText(itemPanel_, item);
    } else if (itemLabel_) {
        SetWindowTextW(itemLabel_, item.c_str());
    }
}

void WindowWorkHost::SetProgress(int percent) {
    if (Closing() || !progress_) return;
    ProgressBar(progress_).SetValue(percent);
}

void WindowWorkHost::SetBusy(bool busy) {
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

bool WindowWorkHost::PumpEvents() {
    if (Closing()) return false;
    if (!PumpPendingMessages()) quitSeen_ = true;
    return !Closing();
}

}  // namespace suite
