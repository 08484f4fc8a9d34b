// frmQuarantine: loading the list, putting items back and deleting them.
#include "cleaner/quarantine/frm_quarantine.h"

#include <cwchar>
#include <unordered_set>

#include "cleaner/quarantine/quarantine_rows.h"
#include "common/controls.h"
#include "common/scope.h"

namespace purgex {

namespace {

constexpr wchar_t kWindowClass[] = L"PurgexQuarantine";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kClientWidth = 9600, kClientHeight = 5310;  // twips
constexpr int kIconId = 1;
// Posted as the window is made: the list is read once the window shows, so
// that a refusal is told over it.
constexpr UINT kLoadMessage = WM_APP + 1;

// 1234567 as "1.234.567".
std::wstring Grouped(uint64_t number) {
    std::wstring digits = std::to_wstring(number), text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += L'.';
        text += digits[i];
    }
    return text;
}

// Each "%s" of the pattern in turn.
std::wstring Formatted(const wchar_t* pattern, std::initializer_list<std::wstring> details) {
    std::wstring text(pattern);
    size_t from = 0;
    for (const std::wstring& detail : details) {
        const size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos) break;
        text.replace(at, 2, detail);
        from = at + detail.size();
    }
    return text;
}

}  // namespace

frmQuarantine::~frmQuarantine() {
    Destroy();
}

bool frmQuarantine::Create(HWND owner) {
    if (!Window::Create(
            {kWindowClass, kQuarantineCaption, kWindowStyle, kClientWidth, kClientHeight, owner, kIconId},
            SW_HIDE))
        return false;
    PostMessageW(handle(), kLoadMessage, 0, 0);
    return true;
}

bool frmQuarantine::OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message != kLoadMessage) return false;
    Load();
    result = 0;
    return true;
}

bool frmQuarantine::OnClose() {
    // Not while items are being put back: the work goes on through events.
    return !busy_;
}

int frmQuarantine::Say(const std::wstring& text, const wchar_t* title, UINT flags) {
    return MessageBoxW(handle(), text.c_str(), title, flags);
}

// Held while events run: another Purgex may be killing meanwhile. False,
// after telling why, when it cannot be used.
bool frmQuarantine::OpenStore(quarantine::Store& store) {
    if (store.Open([this] { return work_.PumpEvents(); })) return true;
    if (handle()) Say(store.ProblemText(), L"Error!", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void frmQuarantine::Load() {
    const suite::ScopedFlag busy(busy_);
    quarantine::Store store(folder_, access_);
    const bool opened = OpenStore(store);
    if (!handle()) return;
    Fill(store);
    if (opened && !store.RefusalMessage().empty())
        Say(store.RefusalMessage(), L"Error!", MB_OK | MB_ICONEXCLAMATION);
}

void frmQuarantine::Fill(const quarantine::Store& store) {
    suite::ListView list(controls_[QuarantineCtl::lstItems]);
    {
        const suite::RedrawSuspended quiet(list.handle());
        list.Clear();
        for (const quarantine::Item& item : store.items())
            list.AddRow(QuarantineRow(item), static_cast<LPARAM>(item.id));
    }
    SetWindowTextW(controls_[QuarantineCtl::lblSize],
                   Formatted(kSizeLabel, {Grouped(store.TotalBytes())}).c_str());
}

std::vector<uint32_t> frmQuarantine::ListedIds() const {
    suite::ListView list(controls_[QuarantineCtl::lstItems]);
    std::vector<uint32_t> ids;
    for (int row = 0; row < list.Count(); ++row) ids.push_back(static_cast<uint32_t>(list.Data(row)));
    return ids;
}

std::vector<uint32_t> frmQuarantine::SelectedIds() const {
    suite::ListView list(controls_[QuarantineCtl::lstItems]);
    std::vector<uint32_t> ids;
    for (int row : list.SelectedRows()) ids.push_back(static_cast<uint32_t>(list.Data(row)));
    return ids;
}

void frmQuarantine::OnClick(int id, HWND) {
    if (busy_) return;
    switch (controls_.IdOf(id)) {
        case QuarantineCtl::cmdRestore:
            RestoreSelected();
            break;
        case QuarantineCtl::cmdDelete:
            DeleteSelected();
            break;
        case QuarantineCtl::cmdClose:
            Close();
            break;
        default:
            break;
    }
}

// Each selected item in list order: a file that stands where it goes back
// is replaced only when the user says so; content whose fingerprint no
// longer holds is refused and stays. What went back leaves the store.
void frmQuarantine::RestoreSelected() {
    const std::vector<uint32_t> selected = SelectedIds();
    if (selected.empty()) return;
    const suite::ScopedFlag busy(busy_);
    work_.Begin();
    quarantine::Store store(folder_, access_);
    if (!OpenStore(store)) return;
    const std::unordered_set<uint32_t> wanted(selected.begin(), selected.end());
    // A copy: putting the hosts file back adds the current one to the store.
    const std::vector<quarantine::Item> items = store.items();
    std::vector<uint32_t> done;
    for (const quarantine::Item& item : items) {
        if (!wanted.count(item.id)) continue;
        if (!work_.PumpEvents()) break;  // closing: what went back still leaves
        const std::wstring place = QuarantinePlace(item);
        work_.ShowItem(place);
        const quarantine::WhatStarts starts = quarantine::WhatItemStarts(item);
        if (!starts.program.empty() &&
            Say(Formatted(kRestoreStartsQuestion, {place, starts.program, starts.account}), kQuarantineTitle,
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            continue;
        bool replace = false;
        if (item.kind != quarantine::ItemKind::Hosts && store.TargetExists(item)) {
            if (Say(Formatted(kReplaceQuestion, {place}), kQuarantineTitle, MB_YESNO | MB_ICONQUESTION) !=
                IDYES)
                continue;
            replace = true;
        }
        switch (store.Restore(item, replace)) {
            case quarantine::PutBack::Done:
                done.push_back(item.id);
                break;
            case quarantine::PutBack::Exists:
                break;
            case quarantine::PutBack::Mismatch:
                Say(Formatted(kMismatchMessage, {place}), L"Error!", MB_OK | MB_ICONEXCLAMATION);
                break;
            case quarantine::PutBack::Failed:
                Say(Formatted(kRestoreFailedMessage, {place}), L"Error!", MB_OK | MB_ICONEXCLAMATION);
                break;
        }
    }
    store.Remove(done);
    if (handle()) Fill(store);
}

void frmQuarantine::DeleteSelected() {
    const std::vector<uint32_t> selected = SelectedIds();
    if (selected.empty()) return;
    if (MessageBoxW(handle(), kDeleteQuestion, L"!", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const suite::ScopedFlag busy(busy_);
    quarantine::Store store(folder_, access_);
    if (!OpenStore(store)) return;
    store.Remove(selected);
    if (handle()) Fill(store);
}

}  // namespace purgex
