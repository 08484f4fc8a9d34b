/*
 * Paces a long job's display and event handling by the performance counter. ShowItem paints an
 * item or parks it, and PumpEvents paints the parked one before running the queue. Begin resets
 * this state for a new job, and Closing makes the calls that follow leave a destroyed window
 * alone.
 */
#include "common/window_work_host.h"

#include "common/controls.h"
#include "common/message_loop.h"

namespace suite {

WindowWorkHost::WindowWorkHost(HWND window) : window_(window) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    // Multiplied before dividing to keep precision: at 10,000,000 ticks a second, 10 ms gives
    // 100,000 ticks.
    lookTicks_ = frequency.QuadPart * kEventLookMs / 1000;
    paintTicks_ = frequency.QuadPart * kItemPaintMs / 1000;
}

int64_t WindowWorkHost::Now() const {
    // Far cheaper than a look at the queue, and steady, unlike the tick
    // count, which moves in steps of 10 to 20 ms.
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void WindowWorkHost::ShowItemInPanel(HWND statusBar, int panel) {
    itemBar_ = statusBar;
    itemPanel_ = panel;
    itemLabel_ = nullptr;
}

void WindowWorkHost::ShowItemInLabel(HWND label) {
    itemLabel_ = label;
    // PaintItem tries the bar first, so a bar left set would keep the label from being written.
    itemBar_ = nullptr;
}

void WindowWorkHost::Begin() {
    stop_ = false;
    quitSeen_ = false;
    // Half of INT64_MIN, so that now - lastLook_ is huge yet does not overflow.
    lastLook_ = kLongAgo;
    lastPaint_ = kLongAgo;
    waitingItem_.clear();
    itemWaiting_ = false;
}

bool WindowWorkHost::Closing() const {
    return quitSeen_ || (window_ && !IsWindow(window_));
}

void WindowWorkHost::PaintItem(const std::wstring& item, int64_t now) {
    lastPaint_ = now;
    itemWaiting_ = false;
    if (itemBar_) {
        StatusBar(itemBar_).SetText(itemPanel_, item);
    } else if (itemLabel_) {
        SetWindowTextW(itemLabel_, item.c_str());
    }
}

void WindowWorkHost::ShowItem(const std::wstring& item) {
    if (Closing()) return;
    const int64_t now = Now();
    if (now - lastPaint_ >= paintTicks_) {
        PaintItem(item, now);
    } else {
        waitingItem_ = item;
        itemWaiting_ = true;
    }
    if (itemShown_) itemShown_(item);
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
    const int64_t now = Now();
    if (now - lastLook_ < lookTicks_) return true;
    if (itemWaiting_ && now - lastPaint_ >= paintTicks_) PaintItem(waitingItem_, now);
    if (!PumpPendingMessages()) quitSeen_ = true;
    // Read again after the handlers ran, so their time does not count towards the next interval.
    lastLook_ = Now();
    // A handler may have destroyed the window meanwhile.
    return !Closing();
}

}  // namespace suite
