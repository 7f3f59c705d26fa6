// KW_TextList: a single-selection list of text lines with a vertical scroll
// bar on its right. A click on a line selects it and posts the list's
// message (also when it was selected already); Up and Down move the
// selection and post; the wheel and the bar scroll. Selection changes made
// by the program (SetSelItem, AddItem, RemoveItem) post nothing, and the
// user cannot deselect.
//
// The lines, the bar, scrolling and drawing are KW_ScrolledList's; the next
// add, SetSelItem or wheel step after a removal brings the offset back inside
// the maximum scroll.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_TEXTLIST_H
#define TAVU_UI_KW_TEXTLIST_H

#include "ui/kw_scrolledlist.h"

class KW_TextList : public KW_ScrolledList {
public:
    KW_TextList(int message, int followFlags);
    ~KW_TextList() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    bool TakesFocus() override;

    // Null outside 0 .. count - 1.
    const char* GetItem(int index) const { return LineText(index); }
    void AddItem(const char* text);
    // Before the first line that sorts after it (byte-wise); the selection
    // keeps its number.
    void AddItemAlphabetically(const char* text);
    void RemoveItem(int index) { RemoveLine(index); }
    // Clamped to the lines (-1 when there are none) and scrolled into view.
    void SetSelItem(int index);
    // The first line with that text; false when there is none.
    bool SetSelItem(const char* text);
    int SelItem() const { return fSelection; }
    const char* SelItemLabel() const { return GetItem(fSelection); }
    void SetItemLabel(int index, const char* text) { SetLineText(index, text); }

private:
    int32_t fMessage = 0;
};

#endif
