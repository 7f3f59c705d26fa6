// KW_ToolBar: a grid of up to 32 picture buttons cut from four pictures of
// the whole grid: normal, pressed (also selected radio and toggle cells),
// disabled and highlighted (under the pointer; optional).
//
// Cells are numbered row by row (index = column + row x columns). Each cell
// has a message (0: no button there), a tool-tip text and a kind: push,
// radio (selecting one deselects every radio cell with another message) or
// toggle. A cell posts its message on release over it, or on the press with
// act-on-press. Programmatic state changes never post.
//
// The pictures are not owned; the caller keeps them alive as long as the
// bar. The bar owns its tool tip. Main thread, under the window lock.
#ifndef TAVU_UI_KW_TOOLBAR_H
#define TAVU_UI_KW_TOOLBAR_H

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_tooltip.h"

// Cell kinds.
enum {
    TOOL_PUSH = 0,
    TOOL_RADIO = 1,
    TOOL_TOGGLE = 2
};

class KW_ToolBar : public KW_BaseWidget {
public:
    static constexpr int kMaxCells = 32;

    KW_ToolBar(KW_BitmapInfo* normal, KW_BitmapInfo* pressed, KW_BitmapInfo* disabled,
               KW_BitmapInfo* highlighted, int followFlags);
    ~KW_ToolBar() override;

    // The normal picture's size.
    KW_Point PreferredSize() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // A grid without a column or a row, or of more than 32 cells, is refused
    // (no grid, no cells).
    void SetGrid(int columns, int rows);
    // Cells outside the grid (index above 31) are ignored.
    void SetButton(int column, int row, int message, const char* toolTip, int kind);
    void SetActOnPress(bool actOnPress) { fActOnPress = actOnPress; }
    void SetSelected(int message, bool selected);
    void SetEnabled(int message, bool enabled);
    void DisableAll();
    void SelectRadio(int message);
    // Selects the first enabled radio cell and posts its message; false when
    // there is none.
    bool SelectFirstEnabled();
    bool IsButtonEnabled(int message) const;
    bool HasButton(int message) const;
    bool IsSelectionEnabled() const;
    bool IsSelected(int message) const;
    KW_Rect CellRect(int index) const;
    // The first button cell under the point; -1 when none or outside the bar.
    int ButtonAt(const KW_Point& point) const;

    int Columns() const { return fColumns; }
    int Rows() const { return fRows; }
    KW_Point CellSize() const { return KW_Point(fCellWidth, fCellHeight); }
    int PressedCell() const { return fPressedCell; }
    int HotCell() const { return fHotCell; }
    int HighlightedCell() const { return fHighlightedCell; }
    KW_ToolTip& ToolTip() { return fToolTip; }

private:
    int CellCount() const { return fColumns * fRows; }
    // The first cell with that message; -1 for none or message 0.
    int CellOf(int message) const;
    // A radio cell selected (the others of the group follow), a toggle
    // flipped; then the redraw and the cell's message.
    void Act(int cell);
    void SetHighlighted(int cell);

    KW_BitmapInfo* fNormal;
    KW_BitmapInfo* fPressed;
    KW_BitmapInfo* fDisabled;
    KW_BitmapInfo* fHighlighted;
    KW_ToolTip fToolTip;
    bool fActOnPress = false;
    int32_t fColumns = 0;
    int32_t fRows = 0;
    int32_t fCellWidth = 0;
    int32_t fCellHeight = 0;
    int32_t fPressedCell = -1;
    int32_t fHotCell = -1;
    int32_t fHighlightedCell = -1;
    int32_t fMessages[kMaxCells] = {};
    KW_String fToolTips[kMaxCells];
    int32_t fKinds[kMaxCells] = {};
    bool fSelected[kMaxCells] = {};
    bool fEnabled[kMaxCells];
};

#endif
