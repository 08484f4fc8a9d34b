// frmQuarantine ("Cach ly"): what kills removed, newest kill first, kept in
// the quarantine. The user puts selected items back ("Khoi phuc") or
// deletes them for good ("Xoa vinh vien"); the store's size is shown below.
// The store is read again from disk for every action, and held meanwhile,
// so that the window never writes back a list older than the disk's.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "cleaner/quarantine/quarantine_store.h"
#include "common/control_table.h"
#include "common/window.h"
#include "common/window_work_host.h"

namespace purgex {

constexpr wchar_t kQuarantineCaption[] = L"Cach ly";
constexpr wchar_t kQuarantineTitle[] = L"Cach ly";
constexpr wchar_t kReplaceQuestion[] = L"Da co file tai:\n%s\nThay the file nay bang file trong kho cach ly?";
constexpr wchar_t kMismatchMessage[] =
    L"Noi dung cach ly cua file sau khong con dung ma nhan dang da ghi, khong phuc hoi:\n%s";
constexpr wchar_t kRestoreFailedMessage[] = L"Khong phuc hoi duoc:\n%s";
constexpr wchar_t kDeleteQuestion[] = L"Xoa vinh vien cac muc da chon khoi kho cach ly?";
// Putting a service or task back starts a program as an account: asked
// first, naming both.
constexpr wchar_t kRestoreStartsQuestion[] =
    L"Khoi phuc dich vu/tac vu nay?\n%s\nChuong trinh: %s\nTai khoan: %s";
constexpr wchar_t kSizeLabel[] = L"Dung luong kho cach ly: %s bytes";

enum class QuarantineCtl {
    lstItems,    // what the store holds: kill time, kind, place, size, fingerprint
    lblSize,     // the store's total size; the item being put back meanwhile
    cmdRestore,  // puts the selected items back
    cmdDelete,   // deletes the selected items for good, after a question
    cmdClose,    // closes the window
    Count
};

// Where an item goes back: a path, a registry value, a service's key, a
// task's path.
std::wstring QuarantinePlace(const quarantine::Item& item);

// The texts of one item's row, in column order; a service's or task's
// place is followed by what it starts and as whom.
std::vector<std::wstring> QuarantineRow(const quarantine::Item& item);

class frmQuarantine : public suite::Window {
public:
    // `folder`: the store's; empty for the machine's. `access`: the
    // platform's rights when null.
    explicit frmQuarantine(std::wstring folder = {}, quarantine::StoreAccess* access = nullptr);
    ~frmQuarantine() override;

    // Creates the window hidden, owned by `owner`; RunModal shows it. The
    // list is filled, and a refused index told, once it shows.
    bool Create(HWND owner);

    // What the list shows, row by row: the item ids.
    std::vector<uint32_t> ListedIds() const;

protected:
    bool OnCreate() override;
    void OnSize(int width, int height) override;
    void OnMinMaxInfo(MINMAXINFO& info) override;
    void OnClick(int id, HWND control) override;
    bool OnClose() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Load();
    void Fill(const quarantine::Store& store);
    std::vector<uint32_t> SelectedIds() const;
    void RestoreSelected();
    void DeleteSelected();
    bool OpenStore(quarantine::Store& store);
    int Say(const std::wstring& text, const wchar_t* title, UINT flags);

    std::wstring folder_;
    quarantine::StoreAccess* access_;
    suite::ControlTable<QuarantineCtl> controls_;
    suite::WindowWorkHost work_;
    bool busy_ = false;
};

}  // namespace purgex
