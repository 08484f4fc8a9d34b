// What other windows may do to the main window, and no more. The main window
// holds every record of a scan in its controls; the file browser adds
// samples, and the kill window and the report read and trim the results.
#pragma once

#include <string>
#include <vector>

#include "common/controls.h"

namespace purgex {

// Given to the file browser.
class SampleSink {
public:
    // Appends the file as a sample and rebuilds the extension list; false,
    // after a message to the user, for a file of unsuitable size.
    virtual bool AddSample(const std::wstring& path) = 0;
    // Rebuilds the extension list (the browser calls it as it closes).
    virtual void LayDanhSachEXT() = 0;

protected:
    ~SampleSink() = default;
};

// Given to the kill window and the report: the records of the last scan.
class ScanResults {
public:
    virtual suite::ListView lstFile() const = 0;  // samples: path, fingerprint
    virtual suite::ListView LVREG() const = 0;    // value name, file path, location
    virtual suite::ListView LVPRO() const = 0;    // image name, executable path, process id
    virtual suite::ListView LVFILE() const = 0;   // file path
    // The drives as the disk scan walks them, each beginning with its letter
    // and a colon.
    virtual std::vector<std::wstring> Drive1() const = 0;
    // "Quet file khac": back to Idle after a finished scan.
    virtual void ReturnToIdle() = 0;

protected:
    ~ScanResults() = default;
};

}  // namespace purgex
