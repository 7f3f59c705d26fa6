/*
 * Builds the Timeline Settings dialog and moves its two settings between the controls and the
 * globals. The constructor fills the interpolation popup from kInterpItems and adds one checkbox
 * per channel group of the current layer, recording each group's id at the same index in fIds.
 * TransferValues either loads gPrefs.DefaultInterp and gChannelShown into the controls or writes
 * them back. HandleMessage answers All and None. Slots past the layer's groups keep a null box and
 * id zero, and every loop skips them.
 */
#include "app/dialogs/hidechannelsdlog.h"

#include <algorithm>

#include "app/dialogs/dlog_common.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_divider.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_statictext.h"

namespace {

const int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
const int kPopupWidth = 128;
const int kColumnGap = 24;

// The interpolation menu's items, in order.
struct InterpItem {
    const char* label;
    int message;
    int kind;
};
// This table serves both directions. On filling, a kind it does not list shows as Smooth; on
// saving, a checked message it does not list saves Smooth.
const InterpItem kInterpItems[] = {
    {"Smooth", MSG_INTERP_SMOOTH, INTERP_SMOOTH},
    {"Linear", MSG_INTERP_LINEAR, INTERP_LINEAR},
    {"Step", MSG_INTERP_STEP, INTERP_STEP},
    {"Ease In/Out", MSG_INTERP_EASE, INTERP_EASE},
    {"Noisy", MSG_INTERP_NOISY, INTERP_NOISY},
    {"Ease In", MSG_INTERP_EASE_IN, kInterpEaseIn},
    {"Ease Out", MSG_INTERP_EASE_OUT, kInterpEaseOut},
};

// Guards the index fIds[i] - kChannelIdBase into gChannelShown.
bool ValidId(int id)
{
    return id >= kChannelIdBase && id < kChannelIdBase + kChannelIdCount;
}

} // namespace

HideChannelsDlog::HideChannelsDlog(TavuDoc* document, KW_Wnd* owner)
    : KW_Dialog(AppString(6900, "Timeline Settings"), owner, kFollow),
      fDocument(document),
      fLayer(document != nullptr ? document->CurrentLayer() : nullptr)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), kFollow);

    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(6904, "Default interpolation:"), TEXT_LEFT, kFollow),
                     ALIGN_CENTER, 0);
    fInterpolation = new KW_PopupMenu(kPopupWidth, true, kFollow);
    auto* menu = new KW_Menu("Interpolation");
    for (const InterpItem& item : kInterpItems)
        menu->AddItem(item.label, 0, item.message);
    fInterpolation->SetMenu(menu);
    layout->AddChild(fInterpolation, ALIGN_FILL, 0);
    layout->Pop();

    layout->AddChild(new KW_Divider(false, kFollow), ALIGN_FILL, 0);
    layout->AddChild(new KW_StaticText(AppString(6901, "Show the following channels in the timeline:"),
                                       TEXT_LEFT, kFollow),
                     ALIGN_CENTER, 0);
    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(new KW_Button(AppString(6902, "All"), MSG_CHANNELS_ALL, 0, false, kFollow), ALIGN_CENTER,
                     0);
    layout->AddChild(new KW_Button(AppString(6903, "None"), MSG_CHANNELS_NONE, 0, false, kFollow),
                     ALIGN_CENTER, 0);
    layout->Pop();

    layout->PushH2(ALIGN_CENTER, kColumnGap);
    layout->PushV2(ALIGN_CENTER, kDialogPadding);
    // The group count is clamped to 0..kChannelIdCount so fBoxes and fIds cannot overflow. Without
    // a layer, no boxes are made.
    const int groups =
        fLayer != nullptr ? std::min(std::max(fLayer->CountChannelGroups(), 0), kChannelIdCount) : 0;
    for (int i = 0; i < groups; i++) {
        ChannelGroupInfo info;
        fLayer->DescribeChannelGroup(i, &info);
        fIds[i] = info.id;
        layout->PushH2(ALIGN_CENTER, kDialogPadding);
        if (info.icon != nullptr) {
            // The picture only reads the icon.
            layout->AddChild(
                new KW_StaticPicture(const_cast<KW_BitmapInfo*>(info.icon), info.name.Text(), kFollow),
                ALIGN_CENTER, 0);
        }
        fBoxes[i] = new KW_CheckBox("", 0, kFollow);
        layout->AddChild(fBoxes[i], ALIGN_CENTER, 0);
        layout->Pop();
        // A group flagged gapAfter closes the current column and opens a new one. The last group
        // is excluded so no empty column is left at the end.
        if (info.gapAfter && i + 1 < groups) {
            layout->Pop();
            layout->PushV2(ALIGN_CENTER, kDialogPadding);
        }
    }
    // These close the last column and the row that holds the columns.
    layout->Pop();
    layout->Pop();

    AddOkCancelRow(layout);
    AddView(layout);
}

void HideChannelsDlog::TransferValues(bool fromDialog)
{
    KW_Menu* menu = fInterpolation->Menu();
    if (!fromDialog) {
        const int current = gPrefs.DefaultInterp;
        // Smooth is checked when the saved kind matches no item.
        int message = MSG_INTERP_SMOOTH;
        for (const InterpItem& item : kInterpItems) {
            if (item.kind == current)
                message = item.message;
        }
        // Clearing every tick first leaves exactly one item checked.
        menu->UncheckAll();
        menu->SetChecked(message, true);
        fInterpolation->Redraw(true);
        for (int i = 0; i < kChannelIdCount; i++) {
            // Only boxes that were made and whose id is in range are set. The other gChannelShown
            // entries are neither read nor written.
            if (fBoxes[i] != nullptr && ValidId(fIds[i]))
                fBoxes[i]->SetValue(gChannelShown[fIds[i] - kChannelIdBase]);
        }
        return;
    }
    int kind = INTERP_SMOOTH;
    const int checked = menu->FirstCheckedMsg();
    for (const InterpItem& item : kInterpItems) {
        if (item.message == checked)
            kind = item.kind;
    }
    gPrefs.DefaultInterp = kind;
    for (int i = 0; i < kChannelIdCount; i++) {
        if (fBoxes[i] != nullptr && ValidId(fIds[i]))
            gChannelShown[fIds[i] - kChannelIdBase] = fBoxes[i]->Value();
    }
}

void HideChannelsDlog::HandleMessage(KW_Message* message)
{
    if (message->fWhat == MSG_CHANNELS_ALL || message->fWhat == MSG_CHANNELS_NONE) {
        // This only changes the boxes; gChannelShown changes at the OK transfer.
        for (KW_CheckBox* box : fBoxes) {
            if (box != nullptr)
                box->SetValue(message->fWhat == MSG_CHANNELS_ALL);
        }
        return;
    }
    KW_Dialog::HandleMessage(message);
}
