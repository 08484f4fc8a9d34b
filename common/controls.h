// Thin typed views of the platform's controls: each holds only the control's
// handle, so it is made wherever it is needed (suite::ListView(handle)).
// Rows and columns count from 0.
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/handles.h"

namespace suite {

// A report-style list view: rows of texts, each with a data value of its own,
// a check mark and a selection state.
class ListView {
public:
    struct Column {
        const wchar_t* title;
        int widthTwips;
    };

    explicit ListView(HWND list = nullptr) : list_(list) {}
    HWND handle() const { return list_; }

    void AddColumns(const Column* columns, size_t count, int dpi);
    template <size_t N>
    void AddColumns(const Column (&columns)[N], int dpi) {
        AddColumns(columns, N, dpi);
    }
    void ShowCheckBoxes(bool shown);

    int Count() const;
    void Clear();
    // Appends a row: the row text, then its sub-items in column order.
    // Gives the new row, or -1 when it could not be added.
    int AddRow(const std::vector<std::wstring>& cells, LPARAM data = 0);
    void RemoveRow(int row);
    std::wstring Cell(int row, int column) const;
    std::vector<std::wstring> ColumnTexts(int column) const;  // every row's cell, in row order
    void SetCell(int row, int column, const std::wstring& text);
    LPARAM Data(int row) const;  // 0 when the row does not exist
    void SetData(int row, LPARAM data);

    bool IsSelected(int row) const;
    void Select(int row, bool selected);
    std::vector<int> SelectedRows() const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void CheckAll();

private:
    HWND list_;
};

// A plain list box of texts.
class ListBox {
public:
    explicit ListBox(HWND list = nullptr) : list_(list) {}
    HWND handle() const { return list_; }

    int Count() const;
    void Clear();
    void Add(const std::wstring& text);
    std::wstring Text(int index) const;
    std::vector<std::wstring> Texts() const;
    void SetTexts(const std::vector<std::wstring>& texts);
    int Selected() const;  // -1 when none
    void Select(int index);

private:
    HWND list_;
};

// A status bar of panels.
class StatusBar {
public:
    explicit StatusBar(HWND bar = nullptr) : bar_(bar) {}
    HWND handle() const { return bar_; }

    // The right edge of each panel in pixels; -1 for a last panel that
    // reaches the end.
    void SetParts(std::initializer_list<int> rightEdges);
    void SetText(int panel, const std::wstring& text);
    std::wstring Text(int panel) const;

private:
    HWND bar_;
};

class ProgressBar {
public:
    explicit ProgressBar(HWND bar = nullptr) : bar_(bar) {}
    HWND handle() const { return bar_; }

    void SetRange(int low, int high);
    int Value() const;
    void SetValue(int value);

private:
    HWND bar_;
};

// A push button that paints its own back colour (kind::ColourButton); the
// platform's buttons ignore back colours. The window base draws it.
class ColourButton {
public:
    explicit ColourButton(HWND button = nullptr) : button_(button) {}
    HWND handle() const { return button_; }

    // The system's button face until a colour is set.
    COLORREF BackColor() const;
    void SetBackColor(COLORREF colour);
    void UseFaceColor();

    static void Draw(const DRAWITEMSTRUCT& item);

private:
    HWND button_;
};

// Check boxes and option buttons.
class CheckBox {
public:
    explicit CheckBox(HWND box = nullptr) : box_(box) {}
    HWND handle() const { return box_; }

    bool IsChecked() const;
    void SetChecked(bool checked);

private:
    HWND box_;
};

// The tooltips of a window's controls: one tooltip window for all of them,
// which goes with the window that owns it.
class ToolTips {
public:
    explicit ToolTips(HWND tips = nullptr) : tips_(tips) {}
    HWND handle() const { return tips_; }

    // Makes the tooltip window for the controls of `owner`.
    static ToolTips Create(HWND owner);
    // Shows `text` while the pointer rests on `control`.
    void Add(HWND control, const std::wstring& text);
    std::wstring Text(HWND control) const;

private:
    HWND tips_;
};

// A font selected into a device context for as long as this lives.
using SelectedFont = SelectedObject;

}  // namespace suite
