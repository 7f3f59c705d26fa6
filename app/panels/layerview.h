// LayerView: the scrolling list of layer rows inside the layers panel.
//
// One row per visible layer of the document's tree: the top-level layers from
// the top of the stack down, each expanded group followed by its children
// (also from the last down), one indent step further right. A press selects
// the current layer, toggles visibility (Alt: solo among the siblings) or a
// group's expansion, opens the switch and particle pop-up menu (right button)
// or starts a drag; a release moves the dragged layer to its new place in the
// tree; a second press on the current layer within 0.5 s posts 5004 (open the
// Layer Settings dialog).
//
// The list never owns the document; it changes the tree only through the
// document and layer calls. Main thread, under the window lock.
#ifndef TAVU_APP_LAYERVIEW_H
#define TAVU_APP_LAYERVIEW_H

#include <memory>

#include "foundation/kw_geometry.h"
#include "foundation/kw_timer.h"
#include "ui/kw_view.h"

class KW_Font;
class KW_Graphics;
class KW_Menu;
class KW_ScrollingView;
class TavuDoc;
class TavuLayer;

class LayerView : public KW_View {
public:
    // Messages of the list and its options menu.
    static constexpr int kMsgRepaint = 1000;
    static constexpr int kMsgRedrawCanvas = 1001;
    static constexpr int kMsgLayerChanged = 1005;
    static constexpr int kMsgDocumentChanged = 1006;
    static constexpr int kMsgFocusCanvas = 1007;
    static constexpr int kMsgLayerSettings = 5004;
    static constexpr int kMsgParticlesOnOff = 5030;
    static constexpr int kMsgSwitchChild = 5100; // + child index
    static constexpr int kMaxSwitchItems = 200;
    static constexpr float kDoubleClickSeconds = 0.5f;

    explicit LayerView(KW_ScrollingView* scroller);
    ~LayerView() override;

    void SetDocument(TavuDoc* doc);
    TavuDoc* Document() const { return fDocument; }

    // The full redraw; also the list's Draw.
    void RedrawRows();
    void Draw() override;
    // Draws one row at position (x = depth offset, y = row top) and, for an
    // expanded group, its children; advances position.y.
    void DrawLayerRow(KW_Graphics* g, TavuLayer* layer, KW_Point& position);
    // The layer whose row holds the point (null below the last row); rowOut
    // gets that row's x offset and top (below the last row: the last row's
    // top).
    TavuLayer* LayerAt(KW_Point point, KW_Point* rowOut) const;
    // The row rectangle; (-10, -10, -5, -5) when the layer has no row.
    KW_Rect RowRect(TavuLayer* layer) const;
    void FitToRows();

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;

    int RowHeight() const { return fRowHeight; }
    int IndentStep() const { return fIndentStep; }
    int Margin() const { return fMargin; }
    int RowCount() const { return fRowCount; }
    int ContentWidth() const { return fContentWidth; }
    bool IsDragging() const { return fDragging; }
    bool IsDoubleClickPending() const { return fDoubleClickPending; }
    KW_Menu* OptionsMenu() const { return fOptionsMenu.get(); }

private:
    // Calls f(layer, depth, top) for every row in display order until it
    // answers true; answers the number of rows walked.
    template <class F> int ForEachRow(F f) const;
    // The layer's siblings: its parent's children, or the top-level layers.
    int CountSiblings(TavuLayer* layer) const;
    TavuLayer* Sibling(TavuLayer* layer, int i) const;
    int CountVisibleSiblings(TavuLayer* layer) const;
    void SetSiblingsVisible(TavuLayer* layer, bool visible);
    void PressVisibility(TavuLayer* layer, int modifiers);
    void ShowOptionsMenu(TavuLayer* layer, KW_Point point);
    void Drop();
    void DrawDropIndicator(KW_Graphics* g);
    void FillReceivingRow(KW_Graphics* g, TavuLayer* group);
    void DrawInsertionLine(KW_Graphics* g, int y);

    TavuDoc* fDocument = nullptr; // not owned
    int fRowCount = 0;
    int fRowHeight = 0;
    int fIndentStep = 0;
    int fMargin = 0;
    int fContentWidth = 32;
    KW_ScrollingView* fScroller; // not owned
    std::unique_ptr<KW_Menu> fOptionsMenu;
    bool fDragging = false;
    bool fDoubleClickPending = false;
    KW_Point fDragPoint;
    TavuLayer* fDraggedLayer = nullptr; // not owned
    KW_Timer fClickTimer;
};

// Rebuilds a particle layer's simulation from frame 0 up to the document's
// current frame; other layers and null are left alone.
void ReevaluateParticles(TavuLayer* layer);

#endif
