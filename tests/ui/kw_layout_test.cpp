// Box layout: preferred sizes, placement, alignment, indents, nesting and
// padding, without a window.
#include <gtest/gtest.h>

#include "tests/ui/kw_widget_test_support.h"
#include "ui/kw_layer.h"
#include "ui/kw_layout.h"

using namespace kwtest;

namespace {

// A plain view that prefers w x h.
KW_View* Box(int w, int h)
{
    KW_View* v = new KW_View(FOLLOW_LEFT | FOLLOW_TOP);
    v->ResizeTo(w, h);
    return v;
}

// Each case builds a column with padding 8 and two children, 100 x 20 and 60 x 30. Height is 20 +
// 8 + 30 = 58 and width is the widest child, 100. An inset of (4, 6) adds it on both sides, giving
// 108 x 70. The second child's top is 6 + 20 + 8 = 34.
TEST(BoxLayout, AColumnOfTwoChildren)
{
    struct Case {
        KW_Point inset;
        KW_Point preferred;
        int firstY, secondY, x;
    };
    const Case cases[] = {
        {KW_Point(0, 0), KW_Point(100, 58), 0, 28, 0},
        {KW_Point(4, 6), KW_Point(108, 70), 6, 34, 4},
    };
    for (const Case& c : cases) {
        // The first argument 1 lays children out top to bottom and 0 lays them left to right, as
        // the frames below show. The second argument is the padding between children.
        KW_LayoutView column(1, 8, c.inset, 3);
        KW_View* a = Box(100, 20);
        KW_View* b = Box(60, 30);
        column.AddChild(a, ALIGN_LEFT, 0);
        column.AddChild(b, ALIGN_LEFT, 0);
        // PreferredSize is worked out from the children before anything is placed. SizeToPreferred
        // then sizes the column and places the children.
        EXPECT_EQ(Str(column.PreferredSize()), Str(c.preferred));
        column.SizeToPreferred();
        EXPECT_EQ(Str(column.Size()), Str(c.preferred));
        // Frames are inclusive, so a 100 x 20 child at (x, y) spans x .. x + 99 and y .. y + 19.
        EXPECT_EQ(Str(a->Frame()), Str(KW_Rect(c.x, c.firstY, c.x + 99, c.firstY + 19)));
        EXPECT_EQ(Str(b->Frame()), Str(KW_Rect(c.x, c.secondY, c.x + 59, c.secondY + 29)));
    }
}

TEST(BoxLayout, AlignmentAcrossAColumnAndARow)
{
    struct Case {
        int align;
        KW_Rect second; // the 60 x 30 child under the 100 x 20 one, inset 4, 6
    };
    // The content width is 100 and the left inset is 4. Centre gives 4 + (100 - 60) / 2 = 24,
    // right gives 4 + 100 - 60 = 44, and fill stretches the child to the full 100, from 4 to 103.
    const Case cases[] = {
        {ALIGN_LEFT, KW_Rect(4, 34, 63, 63)},
        {ALIGN_CENTER, KW_Rect(24, 34, 83, 63)},
        {ALIGN_RIGHT, KW_Rect(44, 34, 103, 63)},
        {ALIGN_FILL, KW_Rect(4, 34, 103, 63)},
    };
    for (const Case& c : cases) {
        KW_LayoutView column(1, 8, KW_Point(4, 6), 3);
        column.AddChild(Box(100, 20), ALIGN_LEFT, 0);
        KW_View* b = Box(60, 30);
        column.AddChild(b, c.align, 0);
        column.SizeToPreferred();
        EXPECT_EQ(Str(b->Frame()), Str(c.second)) << "align " << c.align;
        // Alignment only moves the child inside the column; it never changes the column's
        // preferred size.
        EXPECT_EQ(Str(column.Size()), Str(KW_Point(108, 70)));
    }

    // In a row the alignment works vertically.
    KW_LayoutView row(0, 5, KW_Point(2, 3), 3);
    KW_View* tall = Box(10, 40);
    KW_View* bottom = Box(10, 10);
    KW_View* fill = Box(10, 10);
    row.AddChild(tall, ALIGN_TOP, 0);
    row.AddChild(bottom, ALIGN_BOTTOM, 0);
    row.AddChild(fill, ALIGN_FILL, 0);
    row.SizeToPreferred();
    // The width is inset 2 on each side, plus three 10-wide children, plus two gaps of 5. The
    // height is the tallest child, 40, plus 2 * 3 = 46.
    EXPECT_EQ(Str(row.Size()), Str(KW_Point(2 + 10 + 5 + 10 + 5 + 10 + 2, 46)));
    // The bottom-aligned child starts at 2 + 10 + 5 = 17, and its bottom row is 3 + 40 - 1 = 42,
    // so its top is 33. The filled child spans the whole inner height, 3 to 42.
    EXPECT_EQ(Str(bottom->Frame()), Str(KW_Rect(17, 33, 26, 42)));
    EXPECT_EQ(Str(fill->Frame()), Str(KW_Rect(32, 3, 41, 42)));
}

TEST(BoxLayout, IndentsShiftChildrenButNotCentredOnes)
{
    KW_LayoutView column(1, 0, KW_Point(0, 0), 3);
    KW_View* plain = Box(100, 10);
    column.AddChild(plain, ALIGN_LEFT, 0);
    // Children added while indented record the indent in LayoutIndent (16 here). Unindent stops it
    // for children added afterwards.
    column.Indent(DEFAULT_INDENT);
    KW_View* indented = Box(100, 10);
    KW_View* centred = Box(40, 10);
    column.AddChild(indented, ALIGN_LEFT, 0);
    column.AddChild(centred, ALIGN_CENTER, 0);
    column.Unindent(DEFAULT_INDENT);
    KW_View* after = Box(10, 10);
    column.AddChild(after, ALIGN_LEFT, 0);
    EXPECT_EQ(indented->LayoutIndent(), 16);
    EXPECT_EQ(after->LayoutIndent(), 0);

    // The width is 100 + 16 for the indented child. The height is four 10-high children with no
    // padding, 40.
    EXPECT_EQ(Str(column.PreferredSize()), Str(KW_Point(116, 40)));
    column.SizeToPreferred();
    EXPECT_EQ(indented->LeftTop().x, 16);
    // A centred child is placed in the full width, (116 - 40) / 2 = 38, whatever indent it
    // recorded.
    EXPECT_EQ(centred->LeftTop().x, (116 - 40) / 2); // the indent does not shift it
    EXPECT_EQ(after->LeftTop().x, 0);
}

TEST(BoxLayout, NestedRowsAndColumns)
{
    KW_LayoutView column(1, 8, KW_Point(4, 4), 3);
    KW_View* title = Box(50, 10);
    column.AddChild(title, ALIGN_LEFT, 0);
    // PushH2 adds a nested row as the column's next child, and later AddChild calls go into that
    // row until Pop. A padding of -1 takes the column's 8, as checked below.
    column.PushH2(ALIGN_LEFT, -1); // the column's padding
    KW_View* left = Box(20, 10);
    KW_View* right = Box(30, 16);
    column.AddChild(left, ALIGN_LEFT, 0);
    column.AddChild(right, ALIGN_LEFT, 0);
    // NestingIndex is 0 with one nested layout open and -1 with none.
    EXPECT_EQ(column.NestingIndex(), 0);
    column.Pop();
    KW_View* below = Box(10, 10);
    column.AddChild(below, ALIGN_LEFT, 0);
    EXPECT_EQ(column.NestingIndex(), -1);

    ASSERT_EQ(column.CountChildren(), 3);
    KW_LayoutView* row = static_cast<KW_LayoutView*>(column.ChildAt(1));
    EXPECT_FALSE(row->IsVertical());
    EXPECT_EQ(row->Padding(), 8);
    EXPECT_EQ(row->CountChildren(), 2);
    EXPECT_EQ(below->Parent(), &column);

    column.SizeToPreferred();
    // The row sits at the inset x = 4 and at y = 4 + 10 + 8 = 22. It is 20 + 8 + 30 = 58 wide and
    // max(10, 16) = 16 high.
    EXPECT_EQ(Str(row->Frame()), Str(KW_Rect(4, 22, 61, 37))); // 20 + 8 + 30 wide, 16 high
    EXPECT_EQ(Str(left->Frame()), Str(KW_Rect(0, 0, 19, 9)));  // in the row's coordinates
    EXPECT_EQ(Str(right->Frame()), Str(KW_Rect(28, 0, 57, 15)));
    // 22 + 16 + 8 = 46.
    EXPECT_EQ(below->LeftTop().y, 46);
    // The width is max(50, 58) + 2 * 4 = 66. The height is 4 + 10 + 8 + 16 + 8 + 10 + 4 = 60.
    EXPECT_EQ(Str(column.Size()), Str(KW_Point(66, 60)));

    // An explicit padding wins; PushV2 opens a column.
    KW_LayoutView outer(0, 8, KW_Point(0, 0), 3);
    // An explicit padding of 3 replaces the outer row's 8. The nested layout gets a zero inset and
    // follows left and top.
    outer.PushV2(ALIGN_LEFT, 3);
    outer.AddChild(Box(5, 5), ALIGN_LEFT, 0);
    outer.Pop();
    KW_LayoutView* inner = static_cast<KW_LayoutView*>(outer.ChildAt(0));
    EXPECT_TRUE(inner->IsVertical());
    EXPECT_EQ(inner->Padding(), 3);
    EXPECT_EQ(Str(inner->Inset()), Str(KW_Point(0, 0)));
    EXPECT_EQ(inner->FollowFlags(), FOLLOW_LEFT | FOLLOW_TOP);
}

TEST(BoxLayout, AFilledNestedLayoutArrangesItsChildrenInItsNewWidth)
{
    KW_LayoutView column(1, 0, KW_Point(0, 0), 3);
    column.AddChild(Box(200, 10), ALIGN_LEFT, 0);
    // The nested column is filled, so it is stretched to the 200-wide first child. It then places
    // its right-aligned 50-wide child at 200 - 50 = 150 in its own coordinates.
    column.PushV2(ALIGN_FILL, 0);
    KW_View* pushedRight = Box(50, 10);
    column.AddChild(pushedRight, ALIGN_RIGHT, 0);
    column.Pop();
    column.SizeToPreferred();
    KW_View* nested = column.ChildAt(1);
    EXPECT_EQ(nested->Size().x, 200);
    EXPECT_EQ(pushedRight->LeftTop().x, 150);
}

TEST(BoxLayout, PaddingSpacersAndEmptyLayouts)
{
    KW_LayoutView column(1, 8, KW_Point(0, 0), 3);
    KW_View* a = Box(10, 10);
    KW_View* b = Box(10, 10);
    column.AddChild(a, ALIGN_LEFT, 0);
    // AddPadding inserts a spacer child of the given length along the column. The gap between a
    // and b is therefore padding 8, spacer 8 and padding 8, which is 8 + 2 * 8.
    column.AddPadding(DEFAULT_PADDING);
    column.AddChild(b, ALIGN_LEFT, 0);
    column.SizeToPreferred();
    EXPECT_EQ(b->LeftTop().y - (a->Frame().bottom + 1), 8 + 2 * 8);
    KW_View* spacer = column.ChildAt(1);
    EXPECT_EQ(Str(spacer->PreferredSize()), Str(KW_Point(1, 8)));
    // The spacer's maximum equals its preferred size, so it is 1 wide across a column and 8 long
    // down it.
    EXPECT_EQ(Str(spacer->MaxSize()), Str(KW_Point(1, 8)));

    // In a row the spacer lies along the row.
    KW_LayoutView row(0, 0, KW_Point(0, 0), 3);
    row.AddPadding(12);
    // In a row the spacer is 12 long along the row and 1 high.
    EXPECT_EQ(Str(row.ChildAt(0)->PreferredSize()), Str(KW_Point(12, 1)));

    // Without children the recorded preferred size answers.
    KW_LayoutView empty(1, 8, KW_Point(4, 4), 3);
    // A layout with no children answers its recorded preferred size, which starts at -1, -1 until
    // SetPreferredSize gives one.
    EXPECT_EQ(Str(empty.PreferredSize()), Str(KW_Point(-1, -1)));
    empty.SetPreferredSize(30, 20);
    empty.SizeToPreferred();
    EXPECT_EQ(Str(empty.Size()), Str(KW_Point(30, 20)));
    EXPECT_EQ(Str(empty.MinSize()), Str(KW_Point(1, 1)));
    EXPECT_EQ(Str(empty.MaxSize()), Str(KW_Point(64000, 64000)));
}

TEST(BoxLayout, NestingStaysWithinItsSixteenLevels)
{
    KW_LayoutView column(1, 0, KW_Point(0, 0), 3);
    // Pop with no nested layout open is ignored.
    column.Pop(); // nothing open: nothing happens
    EXPECT_EQ(column.NestingIndex(), -1);
    // The column asks for 20 levels, but nesting stops at kMaxNesting. Pushes past that limit do
    // not move NestingIndex.
    for (int i = 0; i < 20; i++)
        column.PushV2(ALIGN_LEFT, 0);
    EXPECT_EQ(column.NestingIndex(), KW_LayoutView::kMaxNesting - 1);
    KW_View* deepest = Box(5, 5);
    column.AddChild(deepest, ALIGN_LEFT, 0);
    int depth = 0;
    // This counts the views between the deepest child and the column; each of them is one nested
    // layout.
    for (KW_View* v = deepest->Parent(); v != &column; v = v->Parent())
        depth++;
    EXPECT_EQ(depth, KW_LayoutView::kMaxNesting);
    // Pops beyond the open levels are ignored, so the index ends at -1.
    for (int i = 0; i < 20; i++)
        column.Pop();
    EXPECT_EQ(column.NestingIndex(), -1);
    column.SizeToPreferred();
    // Every nested layout has a zero inset and zero padding, so the column is exactly the 5 x 5
    // child.
    EXPECT_EQ(Str(column.Size()), Str(KW_Point(5, 5)));
}

TEST(BoxLayout, APaneFitsItselfToItsLayout)
{
    KW_Layer pane(0);
    KW_LayoutView* column = new KW_LayoutView(1, 8, KW_Point(4, 6), 3);
    column->AddChild(Box(100, 20), ALIGN_LEFT, 0);
    column->AddChild(Box(60, 30), ALIGN_CENTER, 0);
    pane.AddView(column);
    // FitToContents sizes the pane to the layout's preferred 108 x 70 and puts the layout at the
    // pane's origin. The centred child lands at 4 + (100 - 60) / 2 = 24.
    pane.FitToContents();
    EXPECT_EQ(Str(pane.Size()), Str(KW_Point(108, 70)));
    EXPECT_EQ(Str(column->Frame()), Str(KW_Rect(0, 0, 107, 69)));
    EXPECT_EQ(column->ChildAt(1)->LeftTop().x, 24);
}

} // namespace
