// The host of long work for a window: the item in a status bar panel or a
// label, the progress in a progress bar, the Stop flag, and the window's
// pending events run at every point the work offers.
//
// Work may offer events at every file and every folder; looking at the queue
// costs tens of microseconds and painting an item more, so both are paced by
// a cheap clock check: the queue is looked at no more often than every
// kEventLookMs and the item painted no more often than every kItemPaintMs,
// whatever the number of points offered.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/work_host.h"

namespace suite {

class WindowWorkHost : public WorkHost {
public:
    static constexpr unsigned kEventLookMs = 10;
    static constexpr unsigned kItemPaintMs = 40;  // 25 items a second are all one can read

    // `window` is the window whose closing abandons the work.
    explicit WindowWorkHost(HWND window = nullptr);

    void SetWindow(HWND window) { window_ = window; }
    void ShowItemInPanel(HWND statusBar, int panel);
    void ShowItemInLabel(HWND label);
    void SetProgressBar(HWND bar) { progress_ = bar; }
    // Told of every item the work shows, each one, whatever the pace of
    // painting: for a window whose program wants to hear what is examined.
    void SetItemShown(std::function<void(const std::wstring&)> shown) { itemShown_ = std::move(shown); }

    // A new job: Stop cleared, the program not seen quitting, nothing
    // waiting to be painted; its first offer of events looks at the queue.
    void Begin();
    void RequestStop() { stop_ = true; }

    // The window is gone or the program is quitting.
    bool Closing() const;

    // Painted at once when the last item was painted long enough ago;
    // otherwise kept, and painted at a later offer of events (a newer item
    // replaces it).
    void ShowItem(const std::wstring& item) override;
    void SetProgress(int percent) override;
    void SetBusy(bool busy) override;
    bool StopRequested() const override { return stop_; }
    // Runs the pending events when the queue was last looked at kEventLookMs
    // ago or more; otherwise only tells whether the work may go on.
    bool PumpEvents() override;

private:
    int64_t Now() const;
    void PaintItem(const std::wstring& item, int64_t now);

    HWND window_;
    HWND itemBar_ = nullptr;
    int itemPanel_ = 0;
    HWND itemLabel_ = nullptr;
    HWND progress_ = nullptr;
    bool stop_ = false;
    bool quitSeen_ = false;

    // Performance-counter ticks; "long ago" until the first look and paint.
    static constexpr int64_t kLongAgo = INT64_MIN / 2;
    int64_t lookTicks_ = 0;
    int64_t paintTicks_ = 0;
    int64_t lastLook_ = kLongAgo;
    int64_t lastPaint_ = kLongAgo;
    std::wstring waitingItem_;
    bool itemWaiting_ = false;
    std::function<void(const std::wstring&)> itemShown_;
};

}  // namespace suite
