// KW_TextList: a single-selection list of text lines with a vertical scroll
// bar on its right. A click on a line selects it and posts the list's
// message (also when it was selected already); Up and Down move the
// selection and post; the wheel and the bar scroll. Selection changes made
// by the program (SetSelItem, AddItem, RemoveItem) post nothing, and the
// user cannot deselect.
//
// The list owns its lines and its bar (a child). Removing lines leaves the
// bar's range as it was; the next add, SetSelItem or wheel step brings the
// offset back inside the maximum scroll.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_TEXTLIST_H
#define TAVU_UI_KW_TEXTLIST_H

#include <cstdint>

#include "foundation/kw_arraylist.h"
#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_ScrollBar;

class KW_TextList : public KW_BaseWidget {
public:
    // What the bar posts to the list.
    static constexpr int32_t kBarMessage = -1010;

    KW_TextList(int message, int followFlags);
    ~KW_TextList() override;

    void HandleMessage(KW_Message* message) override;
    // The size, then FrameResized, so that the bar follows.
    void ResizeTo(int width, int height) override;
    // As ResizeTo.
    void SetSize(int width, int height) override;
    void FrameResized(KW_Point oldSize, KW_Point newSize) override;
    // Keeps the size it has.
    void SizeToPreferred() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    bool TakesFocus() override;
    void DrawWidget(KW_Graphics* graphics) override;

    int CountItems() const { return fLines.CountItems(); }
    // Null outside 0 .. count - 1.
    const char* GetItem(int index) const;
    void AddItem(const char* text);
    // Before the first line that sorts after it (byte-wise); the selection
    // keeps its number.
    void AddItemAlphabetically(const char* text);
    void RemoveItem(int index);
    // Clamped to the lines (-1 when there are none) and scrolled into view.
    void SetSelItem(int index);
    // The first line with that text; false when there is none.
    bool SetSelItem(const char* text);
    int SelItem() const { return fSelection; }
    const char* SelItemLabel() const { return GetItem(fSelection); }
    void SetItemLabel(int index, const char* text);

    int ScrollOffset() const { return fScrollOffset; }
    int MaximumScroll() const;
    int LineHeight() const;
    KW_ScrollBar* ScrollBar() const { return fBar; }
    // The bounds without the bar's strip, inset by 4.
    KW_Rect TextArea() const;

private:
    KW_String* Line(int index) const { return static_cast<KW_String*>(fLines.GetItem(index)); }
    void InsertLine(const char* text, int before);
    void SetScroll(int offset);

    int32_t fMessage = 0;
    int32_t fScrollOffset = 0;
    int32_t fSelection = -1;
    KW_ArrayList fLines;          // of KW_String*, owned
    KW_ScrollBar* fBar = nullptr; // a child
};

#endif
