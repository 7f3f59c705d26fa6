// KW_LayoutView: places its children one after another in a row or a
// column, with a padding between them, an inset around them and, across the
// direction, an indent and an alignment per child. Nested rows and columns
// are opened and closed like a stack. KW_PadView is the fixed-size spacer
// that AddPadding inserts.
//
// Building: construct, then AddChild / AddPadding / Indent / PushV / PushH /
// Pop, all on the outermost layout (the nested ones are reached through its
// stack), then SizeToPreferred on the outermost layout (directly or through
// the pane that fits itself to it). Every child keeps its preferred size
// along the direction; only ALIGN_FILL stretches a child, across. Window
// resizes do not run the layout: views follow their follow flags.
//
// Nested layouts and spacers are ordinary children, owned by the layout
// they were added to. Main thread, under the window lock, like every view.
#ifndef TAVU_UI_KW_LAYOUT_H
#define TAVU_UI_KW_LAYOUT_H

#include <cstdint>

#include "foundation/kw_geometry.h"
#include "ui/kw_view.h"

// Placement across the direction: left or top, centred, right or bottom,
// stretched to the room.
enum {
    ALIGN_LEFT = 0,
    ALIGN_TOP = 0,
    ALIGN_CENTER = 1,
    ALIGN_RIGHT = 2,
    ALIGN_BOTTOM = 2,
    ALIGN_FILL = 3
};

// The defaults of AddPadding and of Indent / Unindent.
const int DEFAULT_PADDING = 8;
const int DEFAULT_INDENT = 16;

class KW_LayoutView : public KW_View {
public:
    // At most this many nested layouts are open at once.
    static constexpr int kMaxNesting = 16;

    // vertical 0: a row, left to right; else a column, top to bottom.
    KW_LayoutView(int vertical, int padding, KW_Point inset, int followFlags);

    KW_Point MinSize() override;
    // The recorded preferred size without children; otherwise the extent of
    // the children laid out one after another, plus the inset on both sides.
    KW_Point PreferredSize() override;
    // The sizing pass, then the layout's own size to PreferredSize.
    void SizeToPreferred() override;
    // The arranging pass: re-aligns the children in the layout's own size.
    void ArrangeChildren() override;
    void Draw() override;

    // Appends the view to the innermost open layout with this alignment and
    // an indent of the given one plus the indents of the layouts on the way.
    void AddChild(KW_View* view, int align, int indent);
    using KW_View::AddChild;
    // A spacer of that length along the innermost open layout's direction.
    void AddPadding(int length);
    void Indent(int n) { fIndent += n; }
    void Unindent(int n) { fIndent -= n; }
    // Open a nested column or row inside the innermost open layout.
    void PushV(int align, int padding, KW_Point inset, int followFlags);
    void PushH(int align, int padding, KW_Point inset, int followFlags);
    // The same with inset 0, 0 and follow flags 3; a negative padding takes
    // this layout's own.
    void PushV2(int align, int padding);
    void PushH2(int align, int padding);
    // Closes the innermost open nested layout; nothing when none is open.
    // Pushes beyond the 16th open level are not made (the outermost levels
    // stay in use) and are closed again by their Pop calls.
    void Pop();

    bool IsVertical() const { return fVertical != 0; }
    int Padding() const { return fPadding; }
    int CurrentIndent() const { return fIndent; }
    KW_Point Inset() const { return fInset; }
    int NestingIndex() const { return fNestingIndex; }

private:
    void Push(int vertical, int align, int padding, KW_Point inset, int followFlags);
    void Layout(bool arranging);

    int32_t fVertical;
    int32_t fPadding;
    int32_t fIndent = 0;
    KW_Point fInset;
    int32_t fNestingIndex = -1;
    KW_LayoutView* fNested[kMaxNesting] = {};
    int32_t fOverflow = 0; // pushes refused beyond kMaxNesting, still to be popped
};

class KW_PadView : public KW_View {
public:
    KW_PadView(int width, int height, int followFlags);

    KW_Point MinSize() override { return fPadSize; }
    KW_Point PreferredSize() override { return fPadSize; }
    KW_Point MaxSize() override { return fPadSize; }

private:
    KW_Point fPadSize;
};

#endif
