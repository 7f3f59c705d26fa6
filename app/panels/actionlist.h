// ActionList: the list of the Actions panel. Row 0 stands for the current
// layer's main timeline ("--- Mainline ---"), the other rows for its named
// actions in order; the active one is drawn bold with a badge. A click
// selects a row (5206; a right click also 5207, the options menu), a second
// click on the selected row within half a second is a double click (5205
// on release, no menu). The messages go up to the Actions window.
//
// The texts, the scroll bar, scrolling and drawing are KW_ScrolledList's; the
// list owns its click timer; the document is not owned.
// Main thread, under the window lock.
#ifndef TAVU_APP_ACTIONLIST_H
#define TAVU_APP_ACTIONLIST_H

#include "foundation/kw_geometry.h"
#include "foundation/kw_timer.h"
#include "ui/kw_scrolledlist.h"

class TavuDoc;

class ActionList : public KW_ScrolledList {
public:
    // Messages posted to itself (they travel up to the window).
    static constexpr int kMsgMakeActive = 5205;
    static constexpr int kMsgSelectionChanged = 5206;
    static constexpr int kMsgOptionsMenu = 5207;
    // What the scroll bar posts to the list.
    static constexpr int kMsgScrollBar = kBarMessage;
    // Seconds within which a second click on the selected row is a double click.
    static constexpr float kDoubleClickTime = 0.5f;

    ActionList();
    ~ActionList() override;

    void AddItem(const char* text, bool redraw) { InsertLine(text, CountItems(), redraw); }
    // Deletes every item; selection and scroll offset stay.
    void Clear() { RemoveAllLines(); }
    // Null outside the items.
    const char* ItemText(int i) const { return LineText(i); }
    int SelectedIndex() const { return fSelection; }
    const char* SelectedText() const { return ItemText(fSelection); }
    void SetItemText(int i, const char* text) { SetLineText(i, text); }
    void RemoveItem(int i) { RemoveLine(i); }
    // Clamped to the items (-1 when there are none) and scrolled into view.
    void SelectItem(int i);
    bool SelectItemByText(const char* text);
    void SetDocument(TavuDoc* doc);
    TavuDoc* Document() const { return fDocument; }
    // The rows of the document's current layer, the active one selected.
    void Rebuild();

    int RowHeight() const { return LineHeight(); }

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;

protected:
    // The active row in bold with its badge before the text, row 0 in italics.
    void DrawLine(KW_Graphics* graphics, int index, const KW_Rect& row) override;

private:
    // Whether row i is the active one of the current layer.
    bool IsActiveRow(int i) const;

    TavuDoc* fDocument = nullptr; // not owned
    bool fDoubleClickPending = false;
    KW_Timer fClickTimer;
};

#endif
