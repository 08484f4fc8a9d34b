/*
 * Turns calls on small handle-holding objects into window messages, so that texts, selection,
 * check marks and colours live in the controls themselves. Two objects made for one handle
 * therefore see the same state, and reads ask the control afresh. Texts go in as pointers to the
 * caller's strings and come back through buffers allocated here, then trimmed to the text's
 * length. ColourButton keeps its colour in the window's user data, where its static Draw finds it
 * again at painting time.
 */
#include "common/controls.h"

#include <commctrl.h>

#include <cwchar>

#include "common/handles.h"
#include "common/ui.h"

namespace suite {

// ---- ListView ----

void ListView::AddColumns(const Column* columns, size_t count, int dpi) {
    // New columns go after those already there: with 3 present, the first goes in at 3 and the
    // next at 4, so earlier column numbers keep their meaning.
    const int first = Header_GetItemCount(ListView_GetHeader(list_));
    for (size_t i = 0; i < count; ++i) {
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH;
        lvc.pszText = const_cast<wchar_t*>(columns[i].title);
        lvc.cx = TwipsToPixels(columns[i].widthTwips, dpi);
        SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(first + static_cast<int>(i)),
                     reinterpret_cast<LPARAM>(&lvc));
    }
}

void ListView::ShowCheckBoxes(bool shown) {
    // The mask names only the check box bit, so the list's other extended styles stay as they are.
    ListView_SetExtendedListViewStyleEx(list_, LVS_EX_CHECKBOXES, shown ? LVS_EX_CHECKBOXES : 0);
}

int ListView::Count() const {
    return ListView_GetItemCount(list_);
}

void ListView::Clear() {
    ListView_DeleteAllItems(list_);
}

int ListView::AddRow(const std::vector<std::wstring>& cells, LPARAM data) {
    if (cells.empty()) return -1;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count();
    item.pszText = const_cast<wchar_t*>(cells[0].c_str());
    item.lParam = data;
    const int row =
        static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return -1;
    // An insert carries only the text of column 0, so the other cells follow one by one. They go
    // to the row the control reported, since a list that sorts itself may not have put it last.
    for (size_t column = 1; column < cells.size(); ++column)
        SetCell(row, static_cast<int>(column), cells[column]);
    return row;
}

// The rows below move up by one. To remove rows 1 and 3, take 3 first, because removing 1 turns 3
// into 2.
void ListView::RemoveRow(int row) {
    ListView_DeleteItem(list_, row);
}

std::vector<std::wstring> ListView::ColumnTexts(int column) const {
    std::vector<std::wstring> texts;
    for (int row = 0, count = Count(); row < count; ++row) texts.push_back(Cell(row, column));
    return texts;
}

std::wstring ListView::Cell(int row, int column) const {
    // Grow the buffer until the text fits: paths may be long.
    for (int capacity = 512;; capacity *= 4) {
        std::wstring text(static_cast<size_t>(capacity), L'\0');
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = capacity;
        const int length = static_cast<int>(
            SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        // The length leaves out the NUL, so a full buffer of 512 reports 511 and may hold a cut
        // text; only 510 or less proves that it fitted. The next sizes are 2048, 8192 and so on.
        // At 2097152, the first above 1 << 20, the text is taken as it is, which ends the loop.
        if (length < capacity - 1 || capacity > (1 << 20)) {
            text.resize(static_cast<size_t>(length));
            return text;
        }
    }
}

void ListView::SetCell(int row, int column, const std::wstring& text) {
    LVITEMW sub{};
    sub.iSubItem = column;
    sub.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

LPARAM ListView::Data(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // A row that stores 0 cannot be told from a missing one by this result.
    if (!ListView_GetItem(list_, &item)) return 0;
    return item.lParam;
}

void ListView::SetData(int row, LPARAM data) {
    LVITEMW item{};
    // Only the data is marked as valid, so the row's text and state are left alone.
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = data;
    ListView_SetItem(list_, &item);
}

bool ListView::IsSelected(int row) const {
    return ListView_GetItemState(list_, row, LVIS_SELECTED) != 0;
}

void ListView::Select(int row, bool selected) {
    // The last argument limits the change to the selection bit; the focus and the check mark share
    // the same state word and must survive.
    ListView_SetItemState(list_, row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

std::vector<int> ListView::SelectedRows() const {
    std::vector<int> rows;
    // The search starts after the row it is given, so -1 includes row 0 and each hit leads to the
    // next. The rows come out in ascending order.
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

bool ListView::IsChecked(int row) const {
    // Meaningful only while check boxes are shown: the macro takes one from the state image
    // number, so image 1 (unchecked) gives 0 and image 2 (checked) gives 1.
    return ListView_GetCheckState(list_, row) != 0;
}

void ListView::SetChecked(int row, bool checked) {
    ListView_SetCheckState(list_, row, checked);
}

void ListView::CheckAll() {
    for (int row = 0, n = Count(); row < n; ++row) SetChecked(row, true);
}

// ---- ListBox ----

int ListBox::Count() const {
    return static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
}

void ListBox::Clear() {
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
}

void ListBox::Add(const std::wstring& text) {
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring ListBox::Text(int index) const {
    const auto length = SendMessageW(list_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // A bad index gives LB_ERR, which is negative and must not reach the size below.
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const auto got =
        SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    // The length asked for beforehand may be larger than the text, so the count of characters
    // really copied decides, and a failed copy gives an empty text.
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

std::vector<std::wstring> ListBox::Texts() const {
    std::vector<std::wstring> texts;
    for (int i = 0, n = Count(); i < n; ++i) texts.push_back(Text(i));
    return texts;
}

void ListBox::SetTexts(const std::vector<std::wstring>& texts) {
    // Without this the new texts would be added to the old ones. The selection goes with the old
    // content.
    Clear();
    for (const auto& text : texts) Add(text);
}

int ListBox::Selected() const {
    const auto index = SendMessageW(list_, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

// An index of -1 removes the selection, matching what Selected gives for none.
void ListBox::Select(int index) {
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// ---- StatusBar ----

void StatusBar::SetParts(std::initializer_list<int> rightEdges) {
    // For example, {200, 300, -1} makes three panels: 0 to 200, 200 to 300, and 300 to the end of
    // the bar.
    std::vector<int> edges(rightEdges);
    SendMessageW(bar_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void StatusBar::SetText(int panel, const std::wstring& text) {
    SendMessageW(bar_, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring StatusBar::Text(int panel) const {
    // The low word is the length; the high word tells how the panel is drawn and must be cut off.
    const auto length = LOWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(bar_, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

// ---- ProgressBar ----

void ProgressBar::SetRange(int low, int high) {
    // The 32-bit message takes full int limits, where the older range message packs both into 16
    // bits each.
    SendMessageW(bar_, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

int ProgressBar::Value() const {
    return static_cast<int>(SendMessageW(bar_, PBM_GETPOS, 0, 0));
}

// The control holds the position within its range, so set the range first: with the default 0 to
// 100, a value of 500 ends up as 100.
void ProgressBar::SetValue(int value) {
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

// ---- ColourButton ----

namespace {

// The colour lives in the button's user data, marked as set, so that any
// colour, black included, can be told from none.
constexpr LONG_PTR kColourSet = LONG_PTR{1} << 24;

}  // namespace

COLORREF ColourButton::BackColor() const {
    const LONG_PTR stored = GetWindowLongPtrW(button_, GWLP_USERDATA);
    if (!(stored & kColourSet)) return GetSysColor(COLOR_BTNFACE);
    return static_cast<COLORREF>(stored & 0xFFFFFF);
}

void ColourButton::SetBackColor(COLORREF colour) {
    // Black is stored as 0x1000000 rather than 0, which BackColor would read as no colour. The
    // mask keeps stray high bits of the argument out of the mark.
    SetWindowLongPtrW(button_, GWLP_USERDATA, static_cast<LONG_PTR>(colour & 0xFFFFFF) | kColourSet);
    InvalidateRect(button_, nullptr, TRUE);
}

void ColourButton::UseFaceColor() {
    // With the mark gone, BackColor asks the system at each call, so the button follows a change
    // of the system's colours.
    SetWindowLongPtrW(button_, GWLP_USERDATA, 0);
    InvalidateRect(button_, nullptr, TRUE);
}

// Paints from back to front: fill, edge, text, focus. The button comes from the item itself, so no
// ColourButton object has to be kept between paints.
void ColourButton::Draw(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    GdiObject brush(CreateSolidBrush(ColourButton(item.hwndItem).BackColor()));
    FillRect(dc, &r, static_cast<HBRUSH>(brush.get()));
    DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    {
        // The block ends the font's selection before the focus rectangle is drawn.
        SelectedFont font(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
        const std::wstring text = WindowText(item.hwndItem);
        RECT textRect = r;
        InflateRect(&textRect, -4, -4);
        RECT measured = textRect;
        // Word-broken text cannot be centred vertically by DrawText itself, so it is measured
        // first in a copy of the rectangle. In a button 40 high the inset leaves 32; text 16 high
        // then starts (32 - 16) / 2 = 8 further down.
        DrawTextW(dc, text.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        const int textHeight = measured.bottom - measured.top;
        textRect.top += (textRect.bottom - textRect.top - textHeight) / 2;
        // The text moves with the sunken edge, which makes the press visible.
        if (pushed) OffsetRect(&textRect, 1, 1);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        DrawTextW(dc, text.c_str(), -1, &textRect, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
    if ((item.itemState & ODS_FOCUS) && !disabled) {
        RECT focus = r;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

// ---- CheckBox ----

bool CheckBox::IsChecked() const {
    // The third, indeterminate state counts as not checked.
    return SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckBox::SetChecked(bool checked) {
    SendMessageW(box_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- ToolTips ----

namespace {

// The parent and the control's handle together identify a tool, so Add and Text must both build it
// here to mean the same one. TTF_SUBCLASS lets the tooltip watch the control's mouse messages
// without the window passing them on.
TTTOOLINFOW ToolOf(HWND control) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}

}  // namespace

ToolTips ToolTips::Create(HWND owner) {
    // If this fails the handle is null, and Add and Text then do nothing.
    HWND tips = CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    return ToolTips(tips);
}

void ToolTips::Add(HWND control, const std::wstring& text) {
    if (!tips_ || !control) return;
    TTTOOLINFOW tool = ToolOf(control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());  // the tooltip keeps a copy
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring ToolTips::Text(HWND control) const {
    if (!tips_ || !control) return {};
    constexpr size_t kMax = 1024;
    std::wstring text(kMax, L'\0');
    TTTOOLINFOW tool = ToolOf(control);
    tool.lpszText = text.data();
    SendMessageW(tips_, TTM_GETTEXTW, kMax, reinterpret_cast<LPARAM>(&tool));
    // The buffer starts as NULs, so a control without a tooltip gives an empty text; a longer one
    // is limited by kMax.
    text.resize(wcsnlen(text.c_str(), kMax));
    return text;
}

}  // namespace suite
