// KW_ScrolledList: the base of the text lists, lines of text with a vertical
// scroll bar on the right. It owns the lines (a KW_ArrayList of KW_String)
// and the bar (a child), keeps the selected line and the scroll offset, and
// draws the framed list: the lines one font line high from 4 pixels inside
// the top, the selected one on a highlight band. The wheel scrolls two
// lines a step, the bar's messages scroll to its value; what a click or a
// key does is the subclass's.
//
// Adding a line sets the bar's range to the lines' height past the view
// (plus 8) and selects the line when nothing is selected. Removing lines
// leaves the bar's range as it was; the next add, scroll to a line or wheel
// step brings the offset back inside the maximum scroll.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_SCROLLEDLIST_H
#define TAVU_UI_KW_SCROLLEDLIST_H

#include <cstdint>

#include "foundation/kw_arraylist.h"
#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_ScrollBar;

class KW_ScrolledList : public KW_BaseWidget {
public:
    // What the bar posts to the list.
    static constexpr int32_t kBarMessage = -1010;

    ~KW_ScrolledList() override;

    // kBarMessage scrolls to the bar's value; others go up the tree.
    void HandleMessage(KW_Message* message) override;
    // The size, then FrameResized, so that the bar follows.
    void ResizeTo(int width, int height) override;
    // As ResizeTo.
    void SetSize(int width, int height) override;
    void FrameResized(KW_Point oldSize, KW_Point newSize) override;
    // Keeps the size it has.
    void SizeToPreferred() override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    int CountItems() const { return fLines.CountItems(); }
    int ScrollOffset() const { return fScrollOffset; }
    int MaximumScroll() const;
    // The font's line height, at least 1.
    int LineHeight() const;
    KW_ScrollBar* ScrollBar() const { return fBar; }
    // The bounds without the bar's strip.
    KW_Rect ListArea() const;
    // The list area inset by 4.
    KW_Rect TextArea() const;

protected:
    explicit KW_ScrolledList(int followFlags);

    // Null outside 0 .. count - 1.
    const char* LineText(int index) const;
    void InsertLine(const char* text, int before, bool redraw);
    // The selection keeps its line, or moves up when that one goes; redraws.
    void RemoveLine(int index);
    // Every line; the selection and the offset stay. No redraw.
    void RemoveAllLines();
    void SetLineText(int index, const char* text);
    // The first line with that text, -1 when there is none.
    int FindLine(const char* text) const;
    // The line under a point of the list area, -1 when none is.
    int LineAt(KW_Point point) const;
    // Scrolls the least that shows the line whole.
    void ScrollToLine(int index);
    // Clamped to 0 .. MaximumScroll; the bar follows.
    void SetScroll(int offset);
    // Draws line index's text in the colour set, in the row's band: from
    // its left + 2, on the row's baseline.
    virtual void DrawLine(KW_Graphics* graphics, int index, const KW_Rect& row);
    // The row's baseline: half the ascent of the widget's font below the
    // row's middle.
    int Baseline(const KW_Rect& row) const;

    int32_t fSelection = -1;
    int32_t fScrollOffset = 0;

private:
    KW_String* Line(int index) const { return static_cast<KW_String*>(fLines.GetItem(index)); }

    KW_ArrayList fLines;          // of KW_String*, owned
    KW_ScrollBar* fBar = nullptr; // a child
};

#endif
