/*
 * Lays out a KW_LayoutView's children one after another along a row or column, then aligns each
 * child across that direction. Building calls AddChild, AddPadding and Push/Pop on the outermost
 * layout. Its fNested stack holds the open nested layouts, so additions land in the innermost one.
 * SizeToPreferred runs the sizing pass: each child is sized to its preferred size, placed at a
 * running cursor, then aligned within the widest child's reach. ArrangeChildren runs the arranging
 * pass, which only re-aligns within the layout's own size; both passes recurse into the children
 * first.
 */
#include "ui/kw_layout.h"

#include <algorithm>

KW_LayoutView::KW_LayoutView(int vertical, int padding, KW_Point inset, int followFlags)
    : KW_View(followFlags),
      fVertical(vertical),
      fPadding(padding),
      fInset(inset)
{}

KW_Point KW_LayoutView::MinSize()
{
    return KW_Point(1, 1);
}

KW_Point KW_LayoutView::PreferredSize()
{
    const int count = CountChildren();
    if (count == 0)
        return KW_View::PreferredSize();
    // Worked case: a column with inset (4,4) and padding 8, holding a 50×20 child (indent 0) and a
    // 30×10 child (indent 16). The extent ends at (54,42) and the result is (58,46). Padding falls
    // only between children, because the extent is taken before the cursor moves on.
    KW_Point cursor = fInset;
    KW_Point extent = fInset; // largest right and bottom seen, exclusive
    for (int i = 0; i < count; i++) {
        KW_View* child = ChildAt(i);
        const KW_Point p = child->PreferredSize();
        const int indent = child->LayoutIndent();
        if (fVertical) {
            extent.x = std::max(extent.x, cursor.x + p.x + indent);
            extent.y = std::max(extent.y, cursor.y + p.y);
            cursor.y += p.y + fPadding;
        } else {
            extent.x = std::max(extent.x, cursor.x + p.x);
            extent.y = std::max(extent.y, cursor.y + p.y + indent);
            cursor.x += p.x + fPadding;
        }
    }
    return extent + fInset;
}

void KW_LayoutView::Layout(bool arranging)
{
    const int count = CountChildren();
    if (count == 0)
        return;
    // Children go first, so nested layouts have their own size before this layout reads
    // PreferredSize and Frame below.
    for (int i = 0; i < count; i++) {
        if (arranging)
            ChildAt(i)->ArrangeChildren();
        else
            ChildAt(i)->SizeToPreferred();
    }

    if (!arranging) {
        KW_Point cursor = fInset;
        for (int i = 0; i < count; i++) {
            KW_View* child = ChildAt(i);
            const KW_Point p = child->PreferredSize();
            const int indent = child->LayoutIndent();
            if (fVertical) {
                // The indent shifts the child only, not the cursor, so it adds nothing along the
                // direction.
                child->MoveTo(cursor.x + indent, cursor.y);
                cursor.y += p.y + fPadding;
            } else {
                child->MoveTo(cursor.x, cursor.y + indent);
                cursor.x += p.x + fPadding;
            }
            child->SetSize(p.x, p.y);
        }
    }

    // Across the direction: x in a column, y in a row.
    const int insetAcross = fVertical ? fInset.x : fInset.y;
    int extent = insetAcross;
    for (int i = 0; i < count; i++) {
        const KW_Rect f = ChildAt(i)->Frame();
        // The frame's right or bottom plus one, compared with an exclusive extent that starts at
        // the inset.
        extent = std::max(extent, fVertical ? f.right + 1 : f.bottom + 1);
    }
    // Arranging uses the layout's own size less the inset on both sides; sizing uses the widest
    // child's reach less the leading inset. For example, a column with inset.x 4 whose widest
    // frame ends at right 53 gives room 50.
    const int room = arranging ? (fVertical ? Size().x : Size().y) - 2 * insetAcross : extent - insetAcross;

    for (int i = 0; i < count; i++) {
        KW_View* child = ChildAt(i);
        const int align = child->Alignment();
        const KW_Point size = child->Size();
        const int across = fVertical ? size.x : size.y;
        // Left-aligned children, and any already as wide as the room, keep their place.
        if (align == ALIGN_LEFT || across >= room)
            continue;
        const KW_Point at = child->LeftTop();
        if (align == ALIGN_CENTER || align == ALIGN_RIGHT) {
            // With room 50, inset 4 and a 30-wide child, centring gives 4 + 10 = 14 and right
            // alignment gives 4 + 20 = 24.
            const int pos =
                align == ALIGN_CENTER ? insetAcross + (room - across) / 2 : insetAcross + room - across;
            if (fVertical)
                child->MoveTo(pos, at.y);
            else
                child->MoveTo(at.x, pos);
        } else if (align == ALIGN_FILL) {
            // The child keeps its indented position, so the indent comes off the stretched width.
            const int filled = room - child->LayoutIndent();
            if (fVertical)
                child->SetSize(filled, size.y);
            else
                child->SetSize(size.x, filled);
            // In the sizing pass the stretched child re-aligns its own children in its new width.
            if (!arranging)
                child->ArrangeChildren();
        }
    }
}

void KW_LayoutView::SizeToPreferred()
{
    // Children must be laid out before PreferredSize reads their sizes; setting the layout's own
    // size comes last.
    Layout(false);
    const KW_Point size = PreferredSize();
    SetSize(size.x, size.y);
}

void KW_LayoutView::ArrangeChildren()
{
    Layout(true);
}

void KW_LayoutView::Draw()
{
    KW_View::Draw();
}

void KW_LayoutView::AddChild(KW_View* view, int align, int indent)
{
    KW_LayoutView* target = this;
    // Sums the given indent, this layout's indent and the indent of every open nested level down
    // the chain.
    int total = fIndent + indent;
    while (target->fNestingIndex >= 0) {
        target = target->fNested[target->fNestingIndex];
        total += target->fIndent;
    }
    if (view == nullptr)
        return;
    target->KW_View::AddChild(view);
    view->SetAlignment(align);
    view->SetLayoutIndent(total);
}

void KW_LayoutView::AddPadding(int length)
{
    const KW_LayoutView* top = fNestingIndex >= 0 ? fNested[fNestingIndex] : this;
    // Thickness 1 across the direction, so the spacer counts only its length along it.
    const int width = top->fVertical ? 1 : length;
    const int height = top->fVertical ? length : 1;
    AddChild(new KW_PadView(width, height, FOLLOW_LEFT | FOLLOW_TOP), ALIGN_LEFT, 0);
}

void KW_LayoutView::Push(int vertical, int align, int padding, KW_Point inset, int followFlags)
{
    // Indexes run from 0 to kMaxNesting-1; a refused push is counted so that its Pop closes
    // nothing real.
    if (fNestingIndex >= kMaxNesting - 1) {
        fOverflow++;
        return;
    }
    KW_LayoutView* nested = new KW_LayoutView(vertical, padding, inset, followFlags);
    if (fNestingIndex < 0) {
        KW_View::AddChild(nested);
        nested->SetLayoutIndent(fIndent);
    } else {
        // Into the innermost open level; its indents count, ours does not.
        KW_LayoutView* target = fNested[fNestingIndex];
        int total = target->fIndent;
        while (target->fNestingIndex >= 0) {
            target = target->fNested[target->fNestingIndex];
            total += target->fIndent;
        }
        target->KW_View::AddChild(nested);
        nested->SetLayoutIndent(total);
    }
    nested->SetAlignment(align);
    fNested[++fNestingIndex] = nested;
}

void KW_LayoutView::PushV(int align, int padding, KW_Point inset, int followFlags)
{
    Push(1, align, padding, inset, followFlags);
}

void KW_LayoutView::PushH(int align, int padding, KW_Point inset, int followFlags)
{
    Push(0, align, padding, inset, followFlags);
}

void KW_LayoutView::PushV2(int align, int padding)
{
    Push(1, align, padding < 0 ? fPadding : padding, KW_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
}

void KW_LayoutView::PushH2(int align, int padding)
{
    Push(0, align, padding < 0 ? fPadding : padding, KW_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
}

void KW_LayoutView::Pop()
{
    // Refused pushes are closed first, which keeps Push and Pop calls paired.
    if (fOverflow > 0) {
        fOverflow--;
        return;
    }
    if (fNestingIndex < 0)
        return;
    fNested[fNestingIndex--] = nullptr;
}

KW_PadView::KW_PadView(int width, int height, int followFlags) : KW_View(followFlags), fPadSize(width, height)
{
    ResizeTo(width, height);
}
