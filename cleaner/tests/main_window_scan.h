// A scan through Purgex's main window as a user runs one: the window made
// (hidden), one sample added, Start clicked, and messages run until the scan
// has finished.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cleaner/frm_main.h"
#include "window_driver.h"

namespace purgex {

inline ::testing::AssertionResult ScanThroughTheWindow(frmMain& main, const std::wstring& sample) {
    if (!main.Create(SW_HIDE)) return ::testing::AssertionFailure() << "the main window was not made";
    if (!main.AddSample(sample)) return ::testing::AssertionFailure() << "the sample was refused";
    testsupport::WindowDriver(main.handle()).Click(Ctl::cmdStart);
    if (!testsupport::PumpUntil([&] { return main.state() == ScanState::Finished; }, 500000))
        return ::testing::AssertionFailure() << "the scan did not finish";
    return ::testing::AssertionSuccess();
}

}  // namespace purgex
