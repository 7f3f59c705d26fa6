/*
 * Shows and drives the Actions panel's list on top of KW_ScrolledList. Rebuild fills it from the
 * document's current layer, the mainline as row 0 and then each pose name, and selects the row of
 * the active pose. DrawLine asks IsActiveRow, which compares the row's text with the layer's
 * current pose, to pick the bold font and the badge. The mouse handlers keep fSelection themselves
 * and post the list's messages; a second press on the selected row within kDoubleClickTime sets a
 * pending flag that MouseUp turns into the make-active message.
 */
#include "app/panels/actionlist.h"

#include <algorithm>
#include <cstring>

#include "app/panels/actionpictures.h"
#include "app/app_strings.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_wnd.h"

namespace {

// The text's indent in a row, the badge's room before the text.
const int kTextIndent = 2;
// 9 + 4 = 13 pixels, so the active row's text starts 15 pixels in from the row's left edge.
const int kBadgeRoom = action_pictures::kBadgeSize + 4;
const int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

} // namespace

ActionList::ActionList() : KW_ScrolledList(kFollowAll)
{
    SetFont(KW_RegularFont());
}

ActionList::~ActionList() = default;

void ActionList::SelectItem(int i)
{
    const int count = CountItems();
    // With 3 items, SelectItem(7) selects 2 and SelectItem(-5) selects 0; with none the selection
    // is -1 and the current scroll offset is reapplied instead of scrolling to a line.
    fSelection = count > 0 ? std::max(0, std::min(i, count - 1)) : -1;
    if (fSelection >= 0)
        ScrollToLine(fSelection);
    else
        SetScroll(fScrollOffset);
    Redraw(true);
}

bool ActionList::SelectItemByText(const char* text)
{
    const int i = FindLine(text);
    if (i < 0)
        return false;
    SelectItem(i);
    return true;
}

void ActionList::SetDocument(TavuDoc* doc)
{
    fDocument = doc;
    Rebuild();
}

void ActionList::Rebuild()
{
    Clear();
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr) {
        // Without a layer there is no mainline to show either.
        Redraw(true);
        return;
    }
    // Row 0's text is the localized mainline string; IsActiveRow treats row 0 as active whenever
    // the current pose is empty.
    AddItem(AppString(5205, "--- Mainline ---"), true);
    for (int i = 0; i < layer->CountPoses(); i++)
        AddItem(layer->PoseName(i), false);
    const char* active = layer->CurrentPose();
    // An empty pose name means the mainline; a name not in the list leaves the selection
    // unchanged, since SelectItemByText then returns false.
    if (active[0] == 0)
        SelectItem(0);
    else
        SelectItemByText(active);
}

bool ActionList::IsActiveRow(int i) const
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr)
        return false;
    const char* active = layer->CurrentPose();
    if (i == 0 && active[0] == 0)
        return true;
    return active[0] != 0 && std::strcmp(ItemText(i), active) == 0;
}

void ActionList::DrawLine(KW_Graphics* graphics, int index, const KW_Rect& row)
{
    const bool active = IsActiveRow(index);
    // A missing bold or italic font falls back to the widget's own font.
    KW_Font* font = active ? KW_BoldFont() : (index == 0 ? KW_ItalicFont() : Font());
    graphics->SetFont(font != nullptr ? font : Font());
    const int textLeft = row.left + kTextIndent + (active ? kBadgeRoom : 0);
    // On the baseline the widget's own font gives the row, whichever font
    // the row is written in.
    graphics->DrawText(ItemText(index), KW_Rect(textLeft, row.top, row.right, Baseline(row)), TEXT_LEFT,
                       TEXT_BOTTOM);
    if (active) {
        // The badge is centred on the row's height, its top half a badge (4.5 pixels) above the
        // row's middle.
        graphics->BlendBitmap(action_pictures::ActiveAction(), static_cast<float>(row.left + kTextIndent),
                              row.top + LineHeight() * 0.5f - action_pictures::kBadgeSize * 0.5f, false);
    }
}

void ActionList::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_ScrolledList::MouseDown(point, button, modifiers, message);
    // Cleared on every press, so only a double click's second press arms the release.
    fDoubleClickPending = false;
    if (!IsEnabled())
        return;
    const int hit = LineAt(point);
    if (hit < 0)
        return;
    // The second press posts neither a selection change nor the options menu, not even for a right
    // click, and leaves the timer running.
    if (hit == fSelection && fClickTimer.IsRunning() && fClickTimer.Elapsed() < kDoubleClickTime) {
        fDoubleClickPending = true;
        return;
    }
    // Any other press restarts the timer, so a next press on this same row within half a second
    // counts as a double click.
    fClickTimer.Start();
    fSelection = hit;
    Redraw(true);
    PostMessage(kMsgSelectionChanged);
    if (button == MOUSE_RIGHT)
        PostMessage(kMsgOptionsMenu);
}

void ActionList::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_ScrolledList::MouseUp(point, button, modifiers, message);
    if (fDoubleClickPending) {
        fDoubleClickPending = false;
        PostMessage(kMsgMakeActive);
    }
}
