// frmMain: samples from fingerprint lists ("Nap danh sach", "Luu danh sach"),
// and what a scan run from the command line asks of the window.
#include <windows.h>

#include <commdlg.h>

#include <cwchar>

#include "cleaner/frm_main.h"
#include "cleaner/removal/frm_report.h"
#include "cleaner/sample_list.h"

namespace purgex {

namespace {

// The dialog's filter: kListFilter with its bars as the NULs the dialog
// wants, ending in two.
std::wstring DialogFilter() {
    std::wstring filter = kListFilter;
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    filter.push_back(L'\0');
    return filter;
}

}  // namespace

std::optional<std::wstring> AskListPath(HWND owner, bool save) {
    std::wstring file(32768, L'\0');
    const std::wstring filter = DialogFilter();
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = L"hdb";
    // The current folder stays: start-up values without a folder name files
    // relative to it.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (save) {
        ofn.Flags |= OFN_OVERWRITEPROMPT;
        if (!GetSaveFileNameW(&ofn)) return std::nullopt;
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
        if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    }
    file.resize(wcsnlen(file.c_str(), file.size()));
    return file;
}

void frmMain::AddSamples(const std::vector<Sample>& samples) {
    samples_.Add(samples);
    LayDanhSachEXT();
}

size_t frmMain::AddListedSamples(const std::vector<ListedSample>& listed) {
    const size_t added = samples_.AddListed(listed);
    LayDanhSachEXT();
    return added;
}

void frmMain::LoadList() {
    if (state_ != ScanState::Idle) return;
    const std::optional<std::wstring> path = listDialog_(handle(), false);
    if (!path) return;
    const ListFile list = ReadListFile(*path);
    if (!list.read) {
        MessageBoxW(handle(), kListUnreadableMessage, L"Error", MB_OK | MB_ICONERROR);
        return;
    }
    AddListedSamples(list.reading.samples);
    // The good lines are in; the others are told, by number and text.
    const std::wstring refused = RefusedLinesMessage(list.reading);
    if (!refused.empty()) MessageBoxW(handle(), refused.c_str(), L"!", MB_OK | MB_ICONWARNING);
}

void frmMain::SaveList() {
    if (state_ != ScanState::Idle) return;
    if (samples_.size() == 0) {
        MessageBoxW(handle(), kNoSampleMessage, L"Error", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::optional<std::wstring> path = listDialog_(handle(), true);
    if (!path) return;
    if (WriteListFile(*path, samples_.samples()))
        MessageBoxW(handle(), kListSavedMessage, L"OK!", MB_OK | MB_ICONINFORMATION);
    else
        MessageBoxW(handle(), kListNotSavedMessage, L"Error", MB_OK | MB_ICONERROR);
}

void frmMain::SetDrives(const std::vector<std::wstring>& drives) {
    suite::ListBox(control(Ctl::Drive1)).SetTexts(drives);
}

void frmMain::SetAnyName(bool anyName) {
    suite::CheckBox(control(Ctl::chkAnyName)).SetChecked(anyName);
}

bool frmMain::StartScanNow() {
    StartScan();
    return state_ != ScanState::Idle;
}

std::wstring frmMain::ReportText() const {
    return BuildVirusReport(*this, reportClock_());
}

int frmMain::FoundCount() const {
    return static_cast<int>(findings_.Count());
}

std::vector<Sample> frmMain::Samples() const {
    return samples_.samples();
}

RemovalResult frmMain::RemoveFound(const RepairChoice& repairs) {
    KillRequest request = KillRows();
    request.repairs = repairs;
    host_.Begin();
    RemovalResult result = RunKill(request, host_);
    if (!result.abandoned && handle()) RemoveDealt(result);
    return result;
}

}  // namespace purgex
