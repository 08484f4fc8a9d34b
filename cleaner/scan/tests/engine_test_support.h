// Shared pieces of the scan engine's tests: a hidden result list, its rows as
// texts, and matchers built from files.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "cleaner/scan/sample_match.h"
#include "common/controls.h"

namespace enginetest {

using Rows = std::vector<std::vector<std::wstring>>;

// A hidden report list view with check boxes and the given number of
// columns, destroyed afterwards.
class TestList {
public:
    explicit TestList(int columns) : columns_(columns), window_(CreateListView(columns)), list_(window_) {}
    ~TestList() { DestroyWindow(window_); }
    TestList(const TestList&) = delete;
    TestList& operator=(const TestList&) = delete;

    suite::ListView list() { return list_; }

    Rows rows() const {
        Rows all;
        for (int row = 0; row < list_.Count(); ++row) {
            std::vector<std::wstring> cells;
            for (int column = 0; column < columns_; ++column) cells.push_back(list_.Cell(row, column));
            all.push_back(cells);
        }
        return all;
    }

    bool AllChecked() const {
        for (int row = 0; row < list_.Count(); ++row)
            if (!list_.IsChecked(row)) return false;
        return true;
    }

private:
    static HWND CreateListView(int columns) {
        HWND window = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 400, 300, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        ListView_SetExtendedListViewStyle(window, LVS_EX_CHECKBOXES);
        for (int i = 0; i < columns; ++i) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH;
            column.cx = 100;
            SendMessageW(window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&column));
        }
        return window;
    }

    int columns_;
    HWND window_;
    suite::ListView list_;
};

inline purgex::SampleMatcher MatcherOf(const std::vector<std::wstring>& paths) {
    std::vector<purgex::Sample> samples;
    for (const auto& path : paths) samples.push_back(purgex::TakeSample(path));
    return purgex::SampleMatcher(std::move(samples));
}

// Content unlike any other file of the tests: a tag repeated to `size` bytes.
inline std::vector<uint8_t> Content(const std::string& tag, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(tag[i % tag.size()]);
    return bytes;
}

}  // namespace enginetest
