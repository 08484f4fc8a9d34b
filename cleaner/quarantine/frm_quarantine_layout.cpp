// frmQuarantine's controls: the table of names, kinds, texts and twips
// positions, the list's columns, and the rows it shows.
#include <windows.h>

#include "cleaner/quarantine/frm_quarantine.h"
#include "cleaner/quarantine/quarantine_rows.h"
#include "common/controls.h"

namespace purgex {

namespace {

namespace kind = suite::kind;
using suite::Anchor;
constexpr QuarantineCtl kForm = QuarantineCtl::Count;

// The form is laid out at 9600 by 5310 twips: the button row ends at 8040 + 1440 = 9480, the same
// right edge as the list's 120 + 9360.
const suite::ControlDef<QuarantineCtl> kControls[] = {
    {QuarantineCtl::lstItems, kind::ListView, L"", {120, 120, 9360, 4455}, kForm, Anchor::Fill},
    {QuarantineCtl::lblSize, kind::Label, L"", {120, 4815, 4455, 255}, kForm, Anchor::Bottom | Anchor::Width},
    {QuarantineCtl::cmdRestore,
     kind::Button,
     L"Khoi phuc",
     {4680, 4695, 1455, 495},
     kForm,
     Anchor::Right | Anchor::Bottom},
    {QuarantineCtl::cmdDelete,
     kind::Button,
     L"Xoa vinh vien",
     {6240, 4695, 1695, 495},
     kForm,
     Anchor::Right | Anchor::Bottom},
    {QuarantineCtl::cmdClose,
     kind::Button,
     L"Dong",
     {8040, 4695, 1440, 495},
     kForm,
     Anchor::Right | Anchor::Bottom},
};

// The order is that of the texts QuarantineRow returns; a column added or moved here has to move
// there too.
const suite::ListView::Column kColumns[] = {{L"Thoi gian diet", 1800},
                                            {L"Loai", 1000},
                                            {L"Noi goc", 3600},
                                            {L"Kich thuoc", 1000},
                                            {L"Ma nhan dang", 3300}};

// The kill time is a FILETIME count in one 64-bit number: its low and high halves are split off,
// turned into local time and written zero-padded, so that five past seven reads 07:05:00. Empty
// when either conversion fails; the row then shows with a blank time.
std::wstring KillTimeText(uint64_t ticks) {
    const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME t{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return {};
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return text;
}

// The numbers are the ones Recordable admits, 1 to 3; the question mark stands for a hive that
// could not have been stored.
const wchar_t* HiveName(uint8_t hive) {
    switch (hive) {
        case 1:
            return L"HKEY_CLASSES_ROOT";
        case 2:
            return L"HKEY_CURRENT_USER";
        case 3:
            return L"HKEY_LOCAL_MACHINE";
        default:
            return L"?";
    }
}

}  // namespace

// The kind decides which part of the item is read, so the kind and the part filled in must agree.
std::wstring QuarantinePlace(const quarantine::Item& item) {
    using quarantine::ItemKind;
    switch (item.kind) {
        case ItemKind::RegistryValue:
            return std::wstring(HiveName(item.value->hive)) + L"\\" + item.value->key + L"\\" +
                   item.value->name;
        case ItemKind::Service:
            return L"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\" + item.service->name;
        case ItemKind::Task:
            return item.task->path;
        case ItemKind::File:
        case ItemKind::Hosts:
        case ItemKind::Autorun:
        case ItemKind::Folder:
            break;
    }
    // The kinds that broke out of the switch keep their place in the file facts, a Folder
    // included.
    return item.file.path;
}

std::vector<std::wstring> QuarantineRow(const quarantine::Item& item) {
    using quarantine::ItemKind;
    std::wstring place = QuarantinePlace(item), size, fingerprint;
    const quarantine::WhatStarts starts = quarantine::WhatItemStarts(item);
    // RestoreSelected asks its question from the same WhatItemStarts, so the row and the question
    // name the same program and account.
    if (!starts.program.empty()) place += L" -> " + starts.program + L" (" + starts.account + L")";
    if (item.kind == ItemKind::RegistryValue) {
        size = std::to_wstring(item.value->data.size());
    } else if (item.kind == ItemKind::Task) {
        // Counted as it is stored, two bytes to a unit whatever the width of wchar_t: a definition
        // of 1500 units shows 3000.
        size = std::to_wstring(item.task->definition.size() * sizeof(char16_t));
    } else if (quarantine::HoldsFile(item.kind)) {
        size = std::to_wstring(item.file.size);
        // Hex digits are ASCII, so widening them one by one is enough. A service or folder gets
        // neither size nor fingerprint.
        fingerprint.assign(item.file.fingerprint.begin(), item.file.fingerprint.end());
    }
    return {KillTimeText(item.killTime), quarantine::KindText(item.kind), place, size, fingerprint};
}

frmQuarantine::frmQuarantine(std::wstring folder, quarantine::StoreAccess* access)
    : folder_(std::move(folder)), access_(access), controls_(kControls) {}

// The controls come first, since the columns and the work host's label need their handles.
bool frmQuarantine::OnCreate() {
    if (!controls_.Create(*this)) return false;
    suite::ListView(controls_[QuarantineCtl::lstItems]).AddColumns(kColumns, dpi());
    work_.SetWindow(handle());
    work_.ShowItemInLabel(controls_[QuarantineCtl::lblSize]);
    return true;
}

void frmQuarantine::OnSize(int, int) {
    controls_.ApplyAnchors(*this);
}

// Small enough for any screen, large enough that the buttons never run into
// the size label or the list.
void frmQuarantine::OnMinMaxInfo(MINMAXINFO& info) {
    // At 6000 the form is 3600 narrower than designed: the size label shrinks from 4455 to 855 and
    // the restore button moves from 4680 to 1080, which keeps the gap of 105 between them.
    info.ptMinTrackSize.x = Px(6000);
    info.ptMinTrackSize.y = Px(3000);
}

}  // namespace purgex
