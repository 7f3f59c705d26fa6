/*
 * Adds a selection index and a message to the scrolled list: user clicks and Up or Down keys
 * change the selection and post, while the program's setters only change and redraw it.
 */
#include "ui/kw_textlist.h"

#include <algorithm>

#include "foundation/kw_string.h"
#include "ui/core/kw_message.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_wnd.h"

KW_TextList::KW_TextList(int message, int followFlags) : KW_ScrolledList(followFlags), fMessage(message) {}

KW_TextList::~KW_TextList() = default;

void KW_TextList::AddItem(const char* text)
{
    InsertLine(text, CountItems(), true);
}

void KW_TextList::AddItemAlphabetically(const char* text)
{
    const KW_String key(text != nullptr ? text : "");
    int before = CountItems();
    // A linear scan finds the first line that sorts after the new text, so a duplicate goes after
    // the existing equal lines; adding "b" to "a", "c" puts it at 1.
    for (int i = 0; i < CountItems(); i++) {
        if (key < KW_String(LineText(i))) {
            before = i;
            break;
        }
    }
    InsertLine(text, before, true);
}

void KW_TextList::SetSelItem(int index)
{
    const int count = CountItems();
    // With 5 lines, 9 becomes 4 and -1 becomes 0, so Up on the first line keeps it selected but
    // still posts.
    fSelection = count == 0 ? -1 : std::max(0, std::min(index, count - 1));
    if (fSelection >= 0)
        ScrollToLine(fSelection);
    Redraw(true);
}

bool KW_TextList::SetSelItem(const char* text)
{
    const int index = FindLine(text);
    if (index < 0)
        return false;
    SetSelItem(index);
    return true;
}

bool KW_TextList::TakesFocus()
{
    return true;
}

void KW_TextList::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_ScrolledList::MouseDown(point, button, modifiers, message);
    if (!IsEnabled())
        return;
    const int index = LineAt(point);
    // A press outside every line leaves the selection as it was.
    if (index < 0)
        return;
    fSelection = index;
    Redraw(true);
    PostMessage(fMessage);
}

void KW_TextList::KeyDown(int key, int modifiers)
{
    if (key == KEY_DOWN)
        SetSelItem(fSelection + 1);
    else if (key == KEY_UP)
        SetSelItem(fSelection - 1);
    else
        return;
    PostMessage(fMessage);
    (void)modifiers;
}
