/*
 * Draws the layers panel's list and turns mouse actions on it into layer edits and posted
 * messages. RedrawRows paints one row per layer, starting at the document's highest index, with
 * the children of expanded groups indented beneath their group. While it paints it counts rows and
 * measures names into fRowCount and fContentWidth, and FitToRows sizes the view from them.
 * ForEachRow walks the same rows in the same order for hit testing, so the drawing, LayerAt and
 * RowRect must keep the same order. A click can toggle visibility, select a layer, open or close a
 * group, open a menu, start a double click or start a drag. Drop then moves the dragged layer to
 * where DrawDropIndicator showed it would go.
 */
#include "app/panels/layerview.h"

#include <algorithm>

#include "app/app_drawing.h"
#include "app/app_strings.h"
#include "app/panels/layerpictures.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_menu.h"
#include "ui/kw_scrollview.h"
#include "ui/kw_wnd.h"

namespace {

// Width and height of the view before any document, and the content width again when the document
// goes.
const int kInitialSize = 32;
const int kPictureHalf = 8; // row pictures are 16 high: top at c - 8
const int kFlatMarkSize = 3;
const rgb_color kFlatMarkColor = {192, 0, 0, 255};
const rgb_color kDropLineColor = {255, 0, 0, 255};
const rgb_color kDropFillColor = {255, 0, 0, 64};
// String ids for AppString, given with their fallback text.
const int kStringParticlesOff = 5030;
const int kStringParticlesOn = 5031;
// Lies left of and above the view, so FillReceivingRow, clamping it to bounds that start at zero,
// ends up with an empty rect and fills nothing.
const KW_Rect kNoRow(-10, -10, -5, -5);

// Null for a null layer or any layer that is not a group type, so callers can test the result
// instead of the type.
GroupLayer* AsGroup(TavuLayer* layer)
{
    return layer != nullptr && layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

bool IsExpandedGroup(TavuLayer* layer)
{
    GroupLayer* g = AsGroup(layer);
    return g != nullptr && g->IsExpanded();
}

// Whether a is b or one of b's ancestors.
bool IsSelfOrAncestor(TavuLayer* a, TavuLayer* b)
{
    // Walks up from b to the root through Parent; Drop uses it to refuse moving a layer onto
    // itself or into its own subtree.
    for (TavuLayer* l = b; l != nullptr; l = l->Parent()) {
        if (l == a)
            return true;
    }
    return false;
}

} // namespace

// Only particle layers are touched, and null is allowed. The frame goes to 0 first, then to the
// document's frame when that frame is not 0.
void ReevaluateParticles(TavuLayer* layer)
{
    if (layer == nullptr || layer->LayerType() != LT_PARTICLE)
        return;
    layer->SetCurFrame(0);
    TavuDoc* doc = layer->Document();
    if (doc != nullptr && doc->CurrentFrame() != 0)
        layer->SetCurFrame(doc->CurrentFrame());
}

// The row height is one and a half line heights, and the indent equals it: a 14 pixel line gives
// rows of 21, an indent of 21 and a margin of 5.
LayerView::LayerView(KW_ScrollingView* scroller)
    : KW_View(FOLLOW_LEFT | FOLLOW_TOP),
      fScroller(scroller),
      fOptionsMenu(std::make_unique<KW_Menu>("Layer Options"))
{
    KW_Font* font = KW_RegularFont();
    const int h = font != nullptr ? font->LineHeight() : KW_BaseWidget::StandardHeight();
    fRowHeight = h + h / 2;
    fIndentStep = fRowHeight;
    fMargin = fRowHeight / 4;
    ResizeTo(kInitialSize, kInitialSize);
    fOptionsMenu->SetOwner(this);
}

LayerView::~LayerView() = default;

// Without a document the row count and width are reset and the view shrunk here, because
// RedrawRows returns before it counts anything when there is no document.
void LayerView::SetDocument(TavuDoc* doc)
{
    fDocument = doc;
    if (doc == nullptr) {
        fRowCount = 0;
        fContentWidth = kInitialSize;
        FitToRows();
    }
    RedrawRows();
    Refresh();
    if (fScroller != nullptr)
        fScroller->UpdateScrollBars();
}

// Calls f(layer, depth, top) for each shown row, with top = rows * fRowHeight, and stops at the
// first true. It returns the rows passed before that, so a stop at the third row returns 2; with
// no stop it returns every shown row. The walk recurses through a generic lambda that takes itself
// as a parameter.
template <class F> int LayerView::ForEachRow(F f) const
{
    if (fDocument == nullptr)
        return 0;
    int rows = 0;
    bool stop = false;
    // Depth-first in display order: the last child first.
    auto walk = [&](auto& self, TavuLayer* layer, int depth) -> void {
        if (stop || layer == nullptr)
            return;
        if (f(layer, depth, rows * fRowHeight)) {
            stop = true;
            return;
        }
        rows++;
        if (IsExpandedGroup(layer)) {
            GroupLayer* g = AsGroup(layer);
            for (int i = g->CountLayers() - 1; i >= 0 && !stop; i--)
                self(self, g->Layer(i), depth + 1);
        }
    };
    // The document's last layer is the first row, matching RedrawRows.
    for (int i = fDocument->CountLayers() - 1; i >= 0 && !stop; i--)
        walk(walk, fDocument->Layer(i), 0);
    return rows;
}

// Only point.y counts. The hit is the first row whose bottom lies below it: with rows of 21 and y
// 50, rows at 0 and 21 fail and the row at 42 is found, so rowOut becomes (depth * indent, 42).
TavuLayer* LayerView::LayerAt(KW_Point point, KW_Point* rowOut) const
{
    TavuLayer* found = nullptr;
    KW_Point row(0, 0);
    int lastTop = 0;
    ForEachRow([&](TavuLayer* layer, int depth, int top) {
        lastTop = top;
        // A point above the list belongs to the first row.
        if (point.y < top + fRowHeight) {
            found = layer;
            row.Set(depth * fIndentStep, top);
            return true;
        }
        return false;
    });
    if (rowOut != nullptr)
        *rowOut = found != nullptr ? row : KW_Point(0, lastTop);
    return found;
}

// A full-width rect for the layer's row, or kNoRow when the layer has no shown row, such as inside
// a collapsed group.
KW_Rect LayerView::RowRect(TavuLayer* layer) const
{
    KW_Rect r = kNoRow;
    const int right = Bounds().right;
    ForEachRow([&](TavuLayer* l, int, int top) {
        if (l != layer)
            return false;
        r = KW_Rect(0, top, right, top + fRowHeight - 1);
        return true;
    });
    return r;
}

void LayerView::Draw()
{
    RedrawRows();
}

// Repaints everything and recounts fRowCount and fContentWidth as it goes. The width starts at
// four rows and is stretched to the visible width, so the rows span the whole scroll area.
void LayerView::RedrawRows()
{
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    g->Clear(gColors.DialogBackground);
    if (fDocument == nullptr)
        return;
    const int oldRows = fRowCount;
    const int oldWidth = fContentWidth;
    fRowCount = 0;
    fContentWidth = 4 * fRowHeight;
    KW_Point position(0, 0);
    for (int i = fDocument->CountLayers() - 1; i >= 0; i--)
        DrawLayerRow(g, fDocument->Layer(i), position);
    if (fDragging)
        DrawDropIndicator(g);
    if (fScroller != nullptr)
        fContentWidth = std::max(fContentWidth, fScroller->VisibleBounds().Width());
    // FitToRows may call RedrawRows again. That second pass finds the same count and width, so the
    // recursion stops.
    if (fRowCount != oldRows || fContentWidth != oldWidth)
        FitToRows();
}

// Recursive. position.y moves down one row for each layer drawn, and position.x holds the indent
// of the current depth.
void LayerView::DrawLayerRow(KW_Graphics* g, TavuLayer* layer, KW_Point& position)
{
    if (layer == nullptr)
        return;
    fRowCount++;
    const int y = position.y;
    // The row's vertical centre; every 16-high picture is placed with its top at c - 8.
    const int c = y + fRowHeight / 2;
    const KW_Rect row(0, y, Bounds().right, y + fRowHeight - 1);
    const bool current = fDocument != nullptr && fDocument->CurrentLayer() == layer;
    const int radius = KW_BaseWidget::SmallCornerRadius();

    // 1. The row.
    g->SetSmoothing(true);
    if (current) {
        g->SetColor(gColors.TextHighlight);
        g->FillRoundRect(row, radius);
    } else {
        KW_Rect r = row;
        g->FillGradientRect(r, radius, true, gColors.ButtonGradient1, gColors.ButtonGradient2);
    }
    g->SetColor(gColors.WidgetOutline);
    g->FrameRoundRect(row, radius);
    g->SetSmoothing(false);

    // 2. The visibility box, sunken.
    KW_Rect box(fMargin - 1, c - kPictureHalf - 1, fMargin + layer_pictures::kRowPictureSize,
                c - kPictureHalf + layer_pictures::kRowPictureSize);
    g->SetColor(gColors.WidgetFill);
    g->FillRect(box);
    DrawBeveledFrame(g, box, false);
    if (layer->IsVisible())
        g->BlendBitmap(layer_pictures::Visibility(), static_cast<float>(fMargin),
                       static_cast<float>(c - kPictureHalf), false);

    // 3. and 4. Expander and kind pictures.
    int x0 = fMargin + layer_pictures::kRowPictureSize + position.x + fMargin;
    GroupLayer* group = AsGroup(layer);
    if (group != nullptr) {
        g->BlendBitmap(group->IsExpanded() ? layer_pictures::Expanded() : layer_pictures::Collapsed(),
                       static_cast<float>(x0), static_cast<float>(c - kPictureHalf), false);
        x0 += fMargin + layer_pictures::kExpanderWidth;
    }
    KW_BitmapInfo* kind = layer_pictures::Kind(layer->LayerType());
    if (kind != nullptr)
        g->BlendBitmap(kind, static_cast<float>(x0), static_cast<float>(c - kPictureHalf), false);
    const int nameX = x0 + (kind != nullptr ? layer_pictures::kRowPictureSize : 0) + fMargin;

    // 5. The name.
    KW_Font* font = KW_RegularFont();
    rgb_color color = gColors.Text;
    // The current row wins over render-only and edit-only; render-only also switches to italic.
    if (current) {
        font = KW_BoldFont();
        color = gColors.HighlightedText;
    } else if (layer->IsRenderOnly()) {
        font = KW_ItalicFont();
        color = gColors.DisabledText;
    } else if (layer->IsEditOnly()) {
        color = gColors.DisabledText;
    }
    g->SetFont(font);
    g->SetColor(color);
    g->DrawText(layer->Name(), KW_Rect(nameX, y, row.right, row.bottom), TEXT_LEFT, TEXT_CENTER);

    // 6. The flat mark of vector and image layers.
    const int type = layer->LayerType();
    // A 3 x 3 dot on the kind picture's top-left corner, at x0.
    if ((type == LT_VECTOR || type == LT_IMAGE) && layer->IsFlat()) {
        g->SetSmoothing(true);
        g->SetColor(kFlatMarkColor);
        const int top = c - kPictureHalf;
        g->FillEllipse(KW_Rect(x0, top, x0 + kFlatMarkSize - 1, top + kFlatMarkSize - 1));
        g->SetSmoothing(false);
    }

    // 7. and 8.
    const int nameWidth = font != nullptr ? font->StringWidth(layer->Name()) : 0;
    fContentWidth = std::max(fContentWidth, nameX + nameWidth + fMargin);
    position.y += fRowHeight;

    // 9. Children, from the last to the first.
    if (group != nullptr && group->IsExpanded()) {
        // The indent is removed after the children, so the siblings that follow the group are
        // drawn back at the group's depth.
        position.x += fIndentStep;
        for (int i = group->CountLayers() - 1; i >= 0; i--)
            DrawLayerRow(g, group->Layer(i), position);
        position.x -= fIndentStep;
    }
}

// The height is one row more than the rows, which leaves an empty strip below the last row where
// LayerAt finds no layer.
void LayerView::FitToRows()
{
    const KW_Point old = Size();
    const int width = fContentWidth;
    const int height = (fRowCount + 1) * fRowHeight;
    ResizeTo(width, height);
    if (width < old.x || height < old.y) {
        // The rows no longer cover all they covered (fewer rows, or no
        // document): once the list sits where the scroll bars put it, the
        // whole list area is cleared, so that no row of before stays on the
        // screen, and the rows are drawn again.
        if (fScroller != nullptr)
            fScroller->UpdateScrollBars();
        KW_View* area = fScroller != nullptr ? fScroller->ClipView() : nullptr;
        if (KW_Graphics* g = area != nullptr ? area->GetGraphics() : nullptr) {
            g->Clear(gColors.DialogBackground);
            RedrawRows();
            area->Refresh();
        }
        return;
    }
    // A larger view exposes area that was never painted, so the rows are drawn again.
    if (width > old.x || height > old.y)
        RedrawRows();
    if (fScroller != nullptr)
        fScroller->UpdateScrollBars();
}

// Siblings are the parent's children, or the document's top-level layers for a layer without a
// parent.
int LayerView::CountSiblings(TavuLayer* layer) const
{
    if (layer->Parent() != nullptr)
        return layer->Parent()->CountLayers();
    return fDocument != nullptr ? fDocument->CountLayers() : 0;
}

TavuLayer* LayerView::Sibling(TavuLayer* layer, int i) const
{
    if (layer->Parent() != nullptr)
        return layer->Parent()->Layer(i);
    return fDocument->Layer(i);
}

int LayerView::CountVisibleSiblings(TavuLayer* layer) const
{
    int visible = 0;
    for (int i = 0; i < CountSiblings(layer); i++) {
        TavuLayer* s = Sibling(layer, i);
        if (s != nullptr && s->IsVisible())
            visible++;
    }
    return visible;
}

void LayerView::SetSiblingsVisible(TavuLayer* layer, bool visible)
{
    for (int i = 0; i < CountSiblings(layer); i++) {
        TavuLayer* s = Sibling(layer, i);
        if (s != nullptr)
            s->SetVisible(visible);
    }
}

// An Alt click on a visible layer shows every sibling when it is the only one visible, and hides
// them all otherwise; then the layer itself is shown. With three siblings and only this one
// visible, all three show; with two visible, only this one stays. A plain click just toggles the
// layer.
void LayerView::PressVisibility(TavuLayer* layer, int modifiers)
{
    if ((modifiers & MOD_ALT) != 0) {
        if (layer->IsVisible())
            SetSiblingsVisible(layer, CountVisibleSiblings(layer) < 2);
        layer->SetVisible(true);
    } else {
        layer->SetVisible(!layer->IsVisible());
    }
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgRedrawCanvas);
}

// Only switch layers with children and particle layers get a menu; any other type returns without
// showing one. A switch lists up to kMaxSwitchItems children, each sending kMsgSwitchChild + i,
// and the child whose name equals the switch's value at the current frame is checked.
void LayerView::ShowOptionsMenu(TavuLayer* layer, KW_Point point)
{
    const int type = layer->LayerType();
    if (type == LT_SWITCH) {
        auto* sw = static_cast<SwitchLayer*>(layer);
        if (sw->CountLayers() < 1)
            return;
        fOptionsMenu->RemoveAllItems();
        const KW_String shown(sw->GetValue(fDocument->CurrentFrame()));
        const int n = std::min(sw->CountLayers(), kMaxSwitchItems);
        for (int i = 0; i < n; i++) {
            TavuLayer* child = sw->Layer(i);
            fOptionsMenu->AddItem(child->Name(), 0, kMsgSwitchChild + i);
            if (shown == child->Name())
                fOptionsMenu->SetChecked(kMsgSwitchChild + i, true);
        }
    } else if (type == LT_PARTICLE) {
        auto* particles = static_cast<ParticleLayer*>(layer);
        fOptionsMenu->RemoveAllItems();
        const bool on = particles->RunningTrack()->GetValue(particles->CurrentFrame());
        fOptionsMenu->AddItem(on ? AppString(kStringParticlesOff, "Turn Particles Off")
                                 : AppString(kStringParticlesOn, "Turn Particles On"),
                              0, kMsgParticlesOnOff);
    } else {
        return;
    }
    KW_Point p = point;
    ConvertToWindow(p);
    fOptionsMenu->PopUp(Window(), p);
}

// The tests run in a fixed order: the visibility box, which does not select; then selection; then
// the expander, right click, a double click, and finally the start of a drag.
void LayerView::MouseDown(KW_Point point, int button, int modifiers, KW_Message* /*message*/)
{
    if (fDocument == nullptr)
        return;
    fDoubleClickPending = false;
    KW_Point row;
    TavuLayer* t = LayerAt(point, &row);
    if (t == nullptr)
        return;

    // The visibility box, the same at every depth (bounds excluded).
    if (point.x > fMargin && point.x < fMargin + layer_pictures::kRowPictureSize) {
        PressVisibility(t, modifiers);
        return;
    }

    const bool wasCurrent = fDocument->CurrentLayer() == t;
    if (!wasCurrent) {
        // When exactly one sibling is visible, all siblings are hidden and the picked layer shown,
        // so the single visible layer follows the selection.
        if (CountVisibleSiblings(t) == 1)
            SetSiblingsVisible(t, false);
        PostMessage(kMsgFocusCanvas);
        t->SetVisible(true);
        fDocument->SetCurrentLayer(t);
        RedrawRows();
        Refresh();
        if (fScroller != nullptr)
            fScroller->UpdateScrollBars();
        PostMessage(kMsgLayerChanged);
    }

    // The expander, widened by a margin on each side (bounds excluded).
    const int offset = row.x;
    // With margin 5 at depth 0, x 22 to 40 hits, around the triangle drawn at 26 to 36. A group
    // that was not current has already been selected above.
    if (t->IsGroupType() && point.x > fMargin + layer_pictures::kRowPictureSize + offset &&
        point.x < layer_pictures::kRowPictureSize + offset + layer_pictures::kExpanderWidth + 3 * fMargin) {
        GroupLayer* g = AsGroup(t);
        g->Expand(!g->IsExpanded());
        PostMessage(kMsgDocumentChanged);
        return;
    }

    if (button == MOUSE_RIGHT) {
        ShowOptionsMenu(t, point);
        return;
    }

    // A second click on the already-current row, within kDoubleClickSeconds of the last click that
    // started the timer, starts no drag; MouseUp then asks for the layer settings.
    if (wasCurrent && fClickTimer.IsRunning() && fClickTimer.Elapsed() < kDoubleClickSeconds) {
        fDoubleClickPending = true;
        fDragging = false;
        return;
    }
    fClickTimer.Start();
    fDragging = true;
    fDragPoint = point;
    fDraggedLayer = t;
}

// The whole list is repainted so the drop indicator follows the pointer.
void LayerView::MouseMoved(KW_Point point, int /*modifiers*/, KW_Message* /*message*/)
{
    if (!fDragging)
        return;
    fDragPoint = point;
    RedrawRows();
    Refresh();
    if (fScroller != nullptr)
        fScroller->UpdateScrollBars();
}

// The change and redraw messages are posted after every drag, even when Drop made no change.
void LayerView::MouseUp(KW_Point /*point*/, int /*button*/, int /*modifiers*/, KW_Message* /*message*/)
{
    if (!fDragging) {
        if (fDoubleClickPending) {
            fDoubleClickPending = false;
            if (fDocument != nullptr)
                PostMessage(kMsgLayerSettings);
        }
        return;
    }
    Drop();
    fDragging = false;
    fDraggedLayer = nullptr;
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgRedrawCanvas);
}

// The target comes from the last drag point, so the result matches the indicator DrawDropIndicator
// drew there.
void LayerView::Drop()
{
    TavuLayer* d = fDraggedLayer;
    if (fDocument == nullptr || d == nullptr)
        return;
    KW_Point row;
    TavuLayer* t = LayerAt(fDragPoint, &row);
    if (t != nullptr && IsSelfOrAncestor(d, t))
        return; // onto itself or into its own subtree
    // A drop below every row moves the layer next to layer 0; when the layer already is layer 0
    // nothing changes.
    if (t == nullptr && fDocument->Layer(0) == d)
        return; // already the bottom layer
    // With a row at 42 and height 21, y 42 to 52 is the upper half and 53 to 62 the lower.
    const bool upperHalf = fDragPoint.y < row.y + fRowHeight / 2 + 1;

    // The layer leaves its old place before it is inserted, and a particle parent is reevaluated
    // once its child is gone.
    GroupLayer* oldParent = d->Parent();
    if (oldParent != nullptr) {
        oldParent->RemoveLayer(d);
        ReevaluateParticles(oldParent);
    } else {
        fDocument->RemoveLayer(d);
    }

    GroupLayer* receiving = nullptr;
    if (t == nullptr) {
        fDocument->InsertLayer(d, fDocument->Layer(0), false);
    } else if (IsExpandedGroup(t) && !upperHalf) {
        receiving = AsGroup(t);
        receiving->AddLayer(d);
    } else {
        receiving = t->Parent();
        if (receiving != nullptr)
            receiving->InsertLayer(d, t, upperHalf);
        else
            fDocument->InsertLayer(d, t, upperHalf);
    }
    // Null when the layer went to the document's top level; ReevaluateParticles ignores null and
    // non-particle layers.
    ReevaluateParticles(receiving);
    // Undo steps are snapshots of whole layers, groups with their children:
    // once a layer changes group, restoring an older snapshot of either group
    // would bring back a second copy of it or take it away, so the history
    // ends here (as it does when a layer is deleted).
    if (receiving != oldParent)
        fDocument->PrepUndo(nullptr);
    fDocument->SetDirty();
    PostMessage(kMsgRepaint);
}

// Clamped to the view's bounds; a layer with no shown row gives an empty rect and is skipped.
void LayerView::FillReceivingRow(KW_Graphics* g, TavuLayer* group)
{
    KW_Rect r = RowRect(group);
    KW_Rect bounds = Bounds();
    r.left = std::max(r.left, bounds.left);
    r.right = std::min(r.right, bounds.right);
    r.top = std::max(r.top, bounds.top);
    r.bottom = std::min(r.bottom, bounds.bottom);
    if (r.left > r.right || r.top > r.bottom)
        return;
    g->SetColor(kDropFillColor);
    g->FillRect(r);
}

// Two pixels thick, at y - 1 and y. Arrow stroke i runs from y - 4 + i to y + 3 - i, so it is 8
// pixels tall at the edge and 4 at i 2.
void LayerView::DrawInsertionLine(KW_Graphics* g, int y)
{
    const KW_Rect b = Bounds();
    g->SetColor(kDropLineColor);
    g->DrawHLine(b.left, b.right, y);
    g->DrawHLine(b.left, b.right, y - 1);
    // Arrow heads at both ends: three strokes narrowing inwards.
    for (int i = 0; i < 3; i++) {
        g->DrawVLine(y - 4 + i, y + 3 - i, b.left + i);
        g->DrawVLine(y - 4 + i, y + 3 - i, b.right - i);
    }
}

// Mirrors Drop's cases: below the list, a line at the bottom; on the dragged row itself, nothing.
// The upper half gets a line at the row's top with the expanded parent tinted. The lower half of
// an expanded group tints the group and draws the line below it. A collapsed group gets a line
// only, and any other row a line below with the parent tinted.
void LayerView::DrawDropIndicator(KW_Graphics* g)
{
    KW_Point row;
    TavuLayer* t = LayerAt(fDragPoint, &row);
    if (t == nullptr) {
        DrawInsertionLine(g, row.y + fRowHeight);
        return;
    }
    if (t == fDraggedLayer)
        return;
    const bool upperHalf = fDragPoint.y < row.y + fRowHeight / 2 + 1;
    GroupLayer* parent = t->Parent();
    const bool fillParent = parent != nullptr && parent != fDraggedLayer && parent->IsExpanded();
    if (upperHalf) {
        if (fillParent)
            FillReceivingRow(g, parent);
        DrawInsertionLine(g, row.y);
    } else if (IsExpandedGroup(t)) {
        FillReceivingRow(g, t);
        DrawInsertionLine(g, row.y + fRowHeight);
    } else if (t->IsGroupType()) {
        DrawInsertionLine(g, row.y + fRowHeight);
    } else {
        if (fillParent)
            FillReceivingRow(g, parent);
        DrawInsertionLine(g, row.y + fRowHeight);
    }
}
