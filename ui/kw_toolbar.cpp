/*
 * Turns a set of same-sized pictures into a grid of buttons. SetGrid divides the normal picture
 * into cells, and SetButton gives a cell a message, tooltip and kind, so SetGrid has to run first
 * for column and row to map to the right cell. Per-cell arrays hold the message, kind, enabled and
 * selected flags, while the pressed, hot and highlighted cell indexes record mouse tracking. A
 * press on an enabled cell either acts at once or waits for a release over the same cell; acting
 * updates radio or toggle selection and posts the message. DrawWidget copies each cell's rectangle
 * from the picture that matches its state.
 */
#include "ui/kw_toolbar.h"

#include <algorithm>

#include "foundation/kw_thread.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"

namespace {

// How long a push cell shows pressed before it acts on the press.
const int kPressFlashMs = 100;

enum {
    kStateNormal = 0,
    kStatePressed = 1,
    kStateHighlighted = 2
};

} // namespace

KW_ToolBar::KW_ToolBar(KW_BitmapInfo* normal, KW_BitmapInfo* pressed, KW_BitmapInfo* disabled,
                       KW_BitmapInfo* highlighted, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fNormal(normal),
      fPressed(pressed),
      fDisabled(disabled),
      fHighlighted(highlighted)
{
    // Every cell starts enabled, and the view takes the size of the normal picture.
    std::fill(fEnabled, fEnabled + kMaxCells, true);
    const KW_Point size = PreferredSize();
    ResizeTo(size.x, size.y);
}

KW_ToolBar::~KW_ToolBar()
{
    fToolTip.Hide();
}

KW_Point KW_ToolBar::PreferredSize()
{
    // Without a picture the bar is a 1 x 1 view.
    if (fNormal == nullptr)
        return KW_Point(1, 1);
    return KW_Point(fNormal->width, fNormal->height);
}

void KW_ToolBar::SetGrid(int columns, int rows)
{
    if (columns < 1 || rows < 1 || columns * rows > kMaxCells || fNormal == nullptr) {
        // A bad grid leaves zero columns, so CellRect then gives (0, 0, -1, -1) for every cell.
        fColumns = fRows = fCellWidth = fCellHeight = 0;
        return;
    }
    fColumns = columns;
    fRows = rows;
    fCellWidth = fNormal->width / columns;
    fCellHeight = fNormal->height / rows;
}

void KW_ToolBar::SetButton(int column, int row, int message, const char* toolTip, int kind)
{
    // Cells are numbered row by row: with 4 columns, column 1 of row 2 is cell 9.
    const int index = column + row * fColumns;
    if (column < 0 || row < 0 || index < 0 || index >= kMaxCells)
        return;
    fMessages[index] = message;
    fToolTips[index] = toolTip;
    fKinds[index] = kind;
}

KW_Rect KW_ToolBar::CellRect(int index) const
{
    if (fColumns < 1 || fRows < 1 || fNormal == nullptr)
        return KW_Rect(0, 0, -1, -1);
    KW_Rect r;
    r.left = (index % fColumns) * fCellWidth;
    r.top = (index / fColumns) * fCellHeight;
    r.right = r.left + fCellWidth - 1;
    r.bottom = r.top + fCellHeight - 1;
    // Pictures a little wider than the grid give the cells the odd pixel.
    if (fColumns > 1 && fColumns * fCellWidth < fNormal->width)
        r.right = std::min(r.right + 1, fNormal->width - 1);
    if (fRows > 1 && fRows * fCellHeight < fNormal->height)
        r.bottom = std::min(r.bottom + 1, fNormal->height - 1);
    return r;
}

int KW_ToolBar::ButtonAt(const KW_Point& point) const
{
    if (!Bounds().Contains(point))
        return -1;
    for (int i = 0; i < CellCount(); i++) {
        // Cells with message 0 are not buttons; where two cells share a column, the lower-numbered
        // one wins.
        if (fMessages[i] != 0 && CellRect(i).Contains(point))
            return i;
    }
    return -1;
}

void KW_ToolBar::SetSelected(int message, bool selected)
{
    for (int i = 0; i < kMaxCells; i++) {
        // Every cell carrying the message changes, and a redraw happens only when a flag actually
        // flips.
        if (fMessages[i] == message && fSelected[i] != selected) {
            fSelected[i] = selected;
            Redraw(true);
        }
    }
}

void KW_ToolBar::SetEnabled(int message, bool enabled)
{
    for (int i = 0; i < kMaxCells; i++) {
        if (fMessages[i] == message && fEnabled[i] != enabled) {
            fEnabled[i] = enabled;
            Redraw(true);
        }
    }
}

void KW_ToolBar::DisableAll()
{
    std::fill(fEnabled, fEnabled + kMaxCells, false);
    Redraw(true);
}

void KW_ToolBar::SelectRadio(int message)
{
    for (int i = 0; i < kMaxCells; i++) {
        // Radio cells with other messages are cleared, even when no cell carries this message.
        if (fKinds[i] == TOOL_RADIO)
            fSelected[i] = fMessages[i] == message;
    }
    Redraw(true);
}

bool KW_ToolBar::SelectFirstEnabled()
{
    for (int i = 0; i < kMaxCells; i++) {
        // Picks the lowest-numbered enabled radio cell, then selects it and posts its message as a
        // click would.
        if (fKinds[i] == TOOL_RADIO && fMessages[i] != 0 && fEnabled[i]) {
            SelectRadio(fMessages[i]);
            PostMessage(fMessages[i]);
            return true;
        }
    }
    return false;
}

int KW_ToolBar::CellOf(int message) const
{
    // Message 0 marks an empty cell, so it never names a button.
    if (message == 0)
        return -1;
    const int32_t* found = std::find(fMessages, fMessages + kMaxCells, message);
    return found != fMessages + kMaxCells ? (int)(found - fMessages) : -1;
}

bool KW_ToolBar::IsButtonEnabled(int message) const
{
    const int cell = CellOf(message);
    return cell >= 0 && fEnabled[cell];
}

bool KW_ToolBar::HasButton(int message) const
{
    return CellOf(message) >= 0;
}

bool KW_ToolBar::IsSelectionEnabled() const
{
    for (int i = 0; i < kMaxCells; i++) {
        if (fSelected[i] && fEnabled[i])
            return true;
    }
    return false;
}

bool KW_ToolBar::IsSelected(int message) const
{
    const int cell = CellOf(message);
    return cell >= 0 && fSelected[cell];
}

void KW_ToolBar::Act(int cell)
{
    // A radio press selects every radio cell that shares its message and clears the rest; a toggle
    // flips; a push cell only redraws and posts.
    if (fKinds[cell] == TOOL_RADIO) {
        for (int i = 0; i < kMaxCells; i++) {
            if (fKinds[i] == TOOL_RADIO)
                fSelected[i] = fMessages[i] == fMessages[cell];
        }
        fSelected[cell] = true;
    } else if (fKinds[cell] == TOOL_TOGGLE) {
        fSelected[cell] = !fSelected[cell];
    }
    Redraw(true);
    PostMessage(fMessages[cell]);
}

void KW_ToolBar::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    const int cell = ButtonAt(point);
    fPressedCell = fHotCell = cell;
    if (cell < 0)
        return;
    // Disabled cells and an already-selected radio cell ignore the press and leave no tracking
    // state behind.
    if (!fEnabled[cell] || (fKinds[cell] == TOOL_RADIO && fSelected[cell])) {
        fPressedCell = fHotCell = -1;
        return;
    }
    // Without acting on press, the cell shows pressed and MouseUp decides whether it acts.
    if (!fActOnPress) {
        Redraw(true);
        return;
    }
    if (fKinds[cell] == TOOL_PUSH) {
        Redraw(true);
        // Sleeps the calling thread briefly so the pressed picture is visible before the action
        // runs.
        Snooze(kPressFlashMs);
    }
    fPressedCell = fHotCell = -1;
    Act(cell);
}

void KW_ToolBar::SetHighlighted(int cell)
{
    if (fHighlighted != nullptr && fHighlightedCell != cell) {
        fHighlightedCell = cell;
        Redraw(true);
    }
}

void KW_ToolBar::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseMoved(point, modifiers, message);
    const int cell = ButtonAt(point);
    // While a press is tracked, the hot cell follows the pointer, so the pressed picture shows
    // only while the pointer is over the pressed cell. Highlighting and tooltips wait until the
    // release.
    if (fPressedCell >= 0) {
        if (cell != fHotCell) {
            fHotCell = cell;
            Redraw(true);
        }
        return;
    }
    KW_Wnd* window = Window();
    if (window == nullptr)
        return;
    SetHighlighted(cell);
    if (cell >= 0 && !fToolTips[cell].IsEmpty()) {
        KW_Point inWindow = point;
        // The tooltip is positioned in window coordinates.
        ConvertToWindow(inWindow);
        fToolTip.Show(window, inWindow, fToolTips[cell].Text());
    }
}

void KW_ToolBar::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseUp(point, button, modifiers, message);
    if (!IsEnabled() || fPressedCell < 0)
        return;
    const int cell = ButtonAt(point);
    const int pressed = fPressedCell;
    fPressedCell = fHotCell = -1;
    // The press acts only when it is released over the cell it started on; otherwise the cell just
    // redraws as normal.
    if (cell == pressed)
        Act(cell);
    else
        Redraw(true);
}

void KW_ToolBar::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    for (int i = 0; i < CellCount(); i++) {
        int state = kStateNormal;
        // Selected radio and toggle cells keep the pressed look, and the disabled picture
        // overrides every state.
        if ((i == fHotCell && i == fPressedCell) ||
            ((fKinds[i] == TOOL_RADIO || fKinds[i] == TOOL_TOGGLE) && fSelected[i]))
            state = kStatePressed;
        else if (i == fHighlightedCell)
            state = kStateHighlighted;
        KW_BitmapInfo* picture = !fEnabled[i]                 ? fDisabled
                                 : state == kStatePressed     ? fPressed
                                 : state == kStateHighlighted ? fHighlighted
                                                              : fNormal;
        if (picture == nullptr)
            continue;
        KW_Rect r = CellRect(i);
        const KW_Point at(r.left, r.top);
        KW_BitmapInfo cell;
        // A missing picture, or a nonzero result from cutting the cell out of the picture, skips
        // that cell.
        if (BitmapSubRect(picture, r, &cell) != 0)
            continue;
        graphics->BlendBitmap(&cell, (float)at.x, (float)at.y, false);
    }
}
