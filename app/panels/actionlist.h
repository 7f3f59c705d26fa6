// ActionList: the list of the Actions panel. Row 0 stands for the current
// layer's main timeline ("--- Mainline ---"), the other rows for its named
// actions in order; the active one is drawn bold with a badge. A click
// selects a row (5206; a right click also 5207, the options menu), a second
// click on the selected row within half a second is a double click (5205
// on release, no menu). The messages go up to the Actions window.
//
// The list owns its texts (a KW_ArrayList of KW_String), its scroll bar (a
// child view) and its click timer; the document is not owned.
// Main thread, under the window lock.
#ifndef TAVU_APP_ACTIONLIST_H
#define TAVU_APP_ACTIONLIST_H

#include "foundation/kw_arraylist.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "foundation/kw_timer.h"
#include "ui/kw_basewidget.h"

class KW_ScrollBar;
class TavuDoc;

class ActionList : public KW_BaseWidget {
public:
    // Messages posted to itself (they travel up to the window).
    static const int kMsgMakeActive = 5205;
    static const int kMsgSelectionChanged = 5206;
    static const int kMsgOptionsMenu = 5207;
    // What the scroll bar posts to the list.
    static const int kMsgScrollBar = -1010;
    // Seconds within which a second click on the selected row is a double click.
    static constexpr float kDoubleClickTime = 0.5f;

    ActionList();
    ~ActionList() override;

    void AddItem(const char* text, bool redraw);
    // Deletes every item; selection and scroll offset stay.
    void Clear();
    int CountItems() const { return fItems.CountItems(); }
    // Null outside the items.
    const char* ItemText(int i) const;
    int SelectedIndex() const { return fSelected; }
    const char* SelectedText() const { return ItemText(fSelected); }
    void SetItemText(int i, const char* text);
    void RemoveItem(int i);
    // Clamped to the items (-1 when there are none) and scrolled into view.
    void SelectItem(int i);
    bool SelectItemByText(const char* text);
    void SetDocument(TavuDoc* doc);
    TavuDoc* Document() const { return fDocument; }
    // The rows of the document's current layer, the active one selected.
    void Rebuild();

    int RowHeight() const;
    int ScrollOffset() const { return fScrollOffset; }
    int MaximumScroll() const;
    KW_ScrollBar* ScrollBar() const { return fScrollBar; }
    // The list area: the bounds without the scroll bar's strip.
    KW_Rect ListArea() const;

    void DrawWidget(KW_Graphics* graphics) override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    void HandleMessage(KW_Message* message) override;
    // The size, then FrameResized, so that the scroll bar follows.
    void ResizeTo(int width, int height) override;
    // As ResizeTo.
    void SetSize(int width, int height) override;
    void FrameResized(KW_Point oldSize, KW_Point newSize) override;
    void SizeToPreferred() override;

private:
    KW_String* Item(int i) const { return static_cast<KW_String*>(fItems.GetItem(i)); }
    // Whether row i is the active one of the current layer.
    bool IsActiveRow(int i) const;
    void SetScroll(int offset);

    KW_ArrayList fItems;          // of KW_String*, owned
    TavuDoc* fDocument = nullptr; // not owned
    int fScrollOffset = 0;
    int fSelected = -1;
    bool fDoubleClickPending = false;
    KW_ScrollBar* fScrollBar = nullptr; // a child view
    KW_Timer fClickTimer;
};

#endif
