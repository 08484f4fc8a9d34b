// What the kill window's tests stand in for: the main window's samples and
// records, the records each shown in one of three hidden list views, handed
// out and trimmed as the main window does it, the drive list, and a count of
// the returns to idle.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <new>
#include <string>
#include <vector>

#include "cleaner/frm_main_rows.h"
#include "cleaner/main_window_link.h"
#include "cleaner/removal/report_facts.h"
#include "cleaner/sample_list.h"
#include "common/controls.h"

namespace killtest {

class FakeResults final : public purgex::ScanResults {
public:
    FakeResults() {
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        for (int i = 0; i < 4; ++i) lists_[i] = MakeList(i == 0 ? 2 : i == 3 ? 1 : 3, i > 0);
    }
    ~FakeResults() {
        for (HWND list : lists_) DestroyWindow(list);
        DestroyWindow(owner_);
    }
    FakeResults(const FakeResults&) = delete;
    FakeResults& operator=(const FakeResults&) = delete;

    HWND owner() const { return owner_; }
    suite::ListView lstFile() const { return suite::ListView(lists_[0]); }
    suite::ListView LVREG() const { return suite::ListView(lists_[1]); }
    suite::ListView LVPRO() const { return suite::ListView(lists_[2]); }
    suite::ListView LVFILE() const { return suite::ListView(lists_[3]); }

    purgex::KillRequest KillRows() const override {
        if (failReading) throw std::bad_alloc();
        purgex::KillRequest request = purgex::KillRowsOf(samples_, findings_, Lists());
        request.drives = drives;
        return request;
    }
    purgex::ReportInput ReportRows() const override { return purgex::ReportInputOf(samples_, findings_); }
    void RemoveDealt(const purgex::RemovalResult& result) override {
        purgex::RemoveDealtRows(findings_, Lists(), result);
    }
    void ReturnToIdle() override { ++returnsToIdle; }

    bool AddSample(const std::wstring& path) {
        purgex::NewSample taken = purgex::ReadNewSample(path);
        if (taken.refusal != purgex::SampleRefusal::None) return false;
        samples_.push_back(std::move(taken.sample));
        return true;
    }
    // A finding, and its row as the scans leave it: ticked.
    void AddRow(suite::ListView list, const std::vector<std::wstring>& cells, bool ticked = true) {
        const auto cell = [&cells](size_t i) { return i < cells.size() ? cells[i] : std::wstring(); };
        if (list.handle() == LVREG().handle())
            findings_.registry.push_back({cell(0), cell(1), cell(2)});
        else if (list.handle() == LVPRO().handle())
            findings_.processes.push_back({cell(0), cell(1), cell(2)});
        else if (list.handle() == LVFILE().handle())
            findings_.files.push_back({cell(0)});
        const int row = list.AddRow(cells);
        list.SetChecked(row, ticked);
    }

    std::vector<std::wstring> drives;
    int returnsToIdle = 0;
    bool failReading = false;  // reading the records throws, as out of memory would

private:
    purgex::ResultLists Lists() const { return {lstFile(), LVREG(), LVPRO(), LVFILE()}; }
    static HWND MakeList(int columns, bool checkBoxes) {
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 400, 300, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        suite::ListView view(list);
        const suite::ListView::Column column{L"", 1440};
        for (int i = 0; i < columns; ++i) view.AddColumns(&column, 1, 96);
        view.ShowCheckBoxes(checkBoxes);
        return list;
    }

    HWND owner_ = nullptr;
    HWND lists_[4] = {};
    std::vector<purgex::Sample> samples_;
    purgex::Findings findings_;
};

}  // namespace killtest
