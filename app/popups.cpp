/*
 * Builds the main pane's two control-strip pop-ups from one shared table of quality bits and
 * translatable texts. DisplayPopup shows five preset buttons and ten check boxes; each press
 * writes the bits straight to the main pane and posts kMsgQualityChanged, while the "Fast buffer"
 * bit is kept in the preferences rather than in the pane. LayerPopup shows a name field, three
 * switches and nine detail boxes in two columns. Its TransferValues(false) fills them from the
 * current layer, and TransferValues(true) writes them back only when something differs. Both read
 * kBoxes, the layer pop-up offset by one entry.
 */
#include "app/popups.h"

#include "app/app_strings.h"
#include "app/mainlayer.h"
#include "app/tavumessages.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

// Indexed by message code minus kMsgFirstPreset in DisplayPopup::HandleMessage; each mask replaces
// the whole bit set rather than being merged into it.
const int kQualityPresetBits[kQualityPresets] = {0x002, 0x016, 0x05E, 0x0EE, 0x2EC};

namespace {

// The follow mode passed to every widget built in this file.
const int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP;
const int kSpacing = 8;
const KW_Point kInset(8, 8);
const int kLayerSwitchIndent = 32;
const int kNameFieldWidth = 32;
// The layer pop-up's detail boxes: the second column starts with this one
// ("Smooth images").
const int kSecondColumn = 4;

// A string id with the English text handed to AppString alongside it.
struct Text {
    int id;
    const char* english;
};

const Text kPresetTexts[kQualityPresets] = {
    {4001, "Wireframe"}, {4002, "Low"}, {4003, "Medium"}, {4004, "High"}, {4005, "Preview"}};

// The check boxes of both pop-ups in their order, with their bits and their
// texts in the display pop-up and in the layer pop-up ("Fast buffer" is in
// the display pop-up only).
struct QualityBox {
    int bit;
    Text display;
    Text layer;
};
// Entry 0 has no layer text; it is never read for the layer pop-up, because that pop-up starts at
// kFirstLayerBox.
const QualityBox kBoxes[kQualityBoxes] = {
    {kQualityFastBuffer, {4008, "Fast buffer"}, {0, nullptr}},
    {kQualityConstructionCurves, {4009, "Construction curves"}, {4111, "Construction curves"}},
    {kQualityFills, {4010, "Fills"}, {4112, "Fills"}},
    {kQualityOutlines, {4011, "Outlines"}, {4113, "Outlines"}},
    {kQualityImages, {4012, "Images"}, {4114, "Images"}},
    {kQualitySmoothImages, {4013, "Smooth images"}, {4115, "Smooth images"}},
    {kQualityMasking, {4014, "Masking"}, {4116, "Masking"}},
    {kQualityTransparency, {4015, "Transparency"}, {4117, "Transparency"}},
    {kQualityBrushes, {4016, "Brushes"}, {4118, "Brushes"}},
    {kQualityAntialiasing, {4017, "Antialiasing"}, {4119, "Antialiasing"}},
};
// The layer pop-up's detail box i is box i + 1 of the table.
const int kFirstLayerBox = 1;

// Gives AppString's text for the entry's id, with the English text as its second argument.
const char* String(const Text& text)
{
    return AppString(text.id, text.english);
}

} // namespace

// --- Display quality ------------------------------------------------------------------------

DisplayPopup::DisplayPopup(MainLayer* pane)
    : KW_Dialog(AppString(4000, "Display Quality"), nullptr, kFollowAll),
      fPane(pane)
{
    // The preset buttons go into a group opened by PushV2 and closed by Pop. Button i posts
    // kMsgFirstPreset + i, which HandleMessage maps back to kQualityPresetBits[i].
    auto* layout = new KW_LayoutView(0, kSpacing, kInset, kFollowAll);
    layout->PushV2(ALIGN_TOP, kSpacing);
    for (int i = 0; i < kQualityPresets; i++)
        layout->AddChild(new KW_Button(String(kPresetTexts[i]), kMsgFirstPreset + i, 0, false, kFollowAll),
                         ALIGN_FILL, 0);
    layout->Pop();

    auto* details = new KW_LayoutView(1, 0, kInset, kFollowAll);
    // Every box posts the same kMsgDetail, so HandleMessage rebuilds the whole bit set from all
    // ten boxes instead of toggling a single bit.
    for (int i = 0; i < kQualityBoxes; i++) {
        fBoxes[i] = new KW_CheckBox(String(kBoxes[i].display), kMsgDetail, kFollowAll);
        details->AddChild(fBoxes[i], ALIGN_LEFT, 0);
    }
    auto* box = new KW_Box(AppString(4007, "Details:"), kFollowAll);
    box->AddChild(details);
    layout->AddChild(box, ALIGN_TOP, 0);
    AddView(layout);
}

int DisplayPopup::BoxBit(int index)
{
    // Out-of-range indexes give 0; for example BoxBit(10) is 0 and BoxBit(0) is
    // kQualityFastBuffer.
    return index >= 0 && index < kQualityBoxes ? kBoxes[index].bit : 0;
}

void DisplayPopup::TransferValues(bool ok)
{
    // Applying has nothing to do, since HandleMessage has already sent every change to the pane;
    // only filling (ok false) does work.
    if (ok)
        return;
    // Without a pane, the preference's flags are shown as the current bits.
    fBits = fPane != nullptr ? fPane->QualityFlags() : gPrefs.QualityFlags;
    // Box 0 reads the preference and not fBits, since the fast-buffer bit lives in gPrefs; that is
    // why the loop starts at 1.
    fBoxes[0]->SetValue((gPrefs.QualityFlags & kQualityFastBuffer) != 0);
    for (int i = 1; i < kQualityBoxes; i++)
        fBoxes[i]->SetValue((fBits & kBoxes[i].bit) != 0);
}

void DisplayPopup::HandleMessage(KW_Message* message)
{
    const int32_t code = message->fWhat;
    if (code >= kMsgFirstPreset && code < kMsgFirstPreset + kQualityPresets) {
        // A preset first clears the fast-buffer preference and then sets the preset bits.
        // TransferValues(false) then refreshes all ten boxes, box 0 included, from the new state.
        gPrefs.QualityFlags &= ~kQualityFastBuffer;
        fBits = kQualityPresetBits[code - kMsgFirstPreset];
        if (fPane != nullptr)
            fPane->SetQualityFlags(fBits);
        TransferValues(false);
        // Posted straight away rather than on dismissal, so the change takes effect while the
        // pop-up is still open.
        PostMessage(kMsgQualityChanged);
        return;
    }
    if (code == kMsgDetail) {
        // fBits is rebuilt from nothing, box 0's bit included. Box 0 also sets or clears the
        // preference bit just below.
        fBits = 0;
        for (int i = 0; i < kQualityBoxes; i++) {
            if (fBoxes[i]->Value())
                fBits |= kBoxes[i].bit;
        }
        if (fBoxes[0]->Value())
            gPrefs.QualityFlags |= kQualityFastBuffer;
        else
            gPrefs.QualityFlags &= ~kQualityFastBuffer;
        if (fPane != nullptr)
            fPane->SetQualityFlags(fBits);
        PostMessage(kMsgQualityChanged);
        return;
    }
    // Any other message gets the dialog's default handling.
    KW_Dialog::HandleMessage(message);
}

// --- Current layer --------------------------------------------------------------------------

LayerPopup::LayerPopup(MainLayer* pane)
    : KW_Dialog(AppString(4100, "Layer Settings"), nullptr, kFollowAll),
      fPane(pane)
{
    auto* layout = new KW_LayoutView(1, DEFAULT_PADDING, kInset, kFollowAll);
    layout->AddChild(new KW_StaticText(AppString(4101, "Name:"), TEXT_LEFT, kFollowAll), ALIGN_LEFT, 0);
    fName = new KW_TextControl(kNameFieldWidth, "", 0, FIELD_TEXT, kFollowAll);
    layout->AddChild(fName, ALIGN_FILL, 0);
    fVisible = new KW_CheckBox(AppString(4102, "Visible"), 0, kFollowAll);
    fRenderOnly = new KW_CheckBox(AppString(4103, "Hidden in editing view"), 0, kFollowAll);
    // Each switch posts 0; unlike the display boxes, nothing is applied until
    // TransferValues(true).
    fEditOnly = new KW_CheckBox(AppString(4104, "Don't render this layer"), 0, kFollowAll);
    for (KW_CheckBox* box : {fVisible, fRenderOnly, fEditOnly})
        layout->AddChild(box, ALIGN_LEFT, kLayerSwitchIndent);
    layout->AddChild(new KW_PadView(kSpacing, kSpacing, kFollowAll), ALIGN_LEFT, 0);

    auto* columns = new KW_LayoutView(0, kSpacing, kInset, kFollowAll);
    columns->PushV2(ALIGN_TOP, 0);
    for (int i = 0; i < kLayerDetailBoxes; i++) {
        // When i reaches kSecondColumn (4), the first column's group is closed and a second one
        // opened. Boxes 0–3 go on the left and 4–8 on the right; box i reads kBoxes[i + 1].
        if (i == kSecondColumn) {
            columns->Pop();
            columns->PushV2(ALIGN_TOP, 0);
        }
        fDetails[i] = new KW_CheckBox(String(kBoxes[kFirstLayerBox + i].layer), 0, kFollowAll);
        columns->AddChild(fDetails[i], ALIGN_LEFT, 0);
    }
    columns->Pop();
    auto* box = new KW_Box(AppString(4110, "Details:"), kFollowAll);
    box->AddChild(columns);
    layout->AddChild(box, ALIGN_FILL, 0);
    AddView(layout);
    SetInitialFocus(fName);
}

void LayerPopup::TransferValues(bool ok)
{
    // The pane, the document and the current layer may each be null. Filling then shows an empty
    // name and cleared boxes, and applying writes nothing.
    TavuDoc* document = fPane != nullptr ? fPane->Document() : nullptr;
    TavuLayer* layer = document != nullptr ? document->CurrentLayer() : nullptr;
    if (!ok) {
        fName->SetValue(layer != nullptr ? layer->Name() : "");
        fVisible->SetValue(layer != nullptr && layer->fVisibility.value);
        fRenderOnly->SetValue(layer != nullptr && layer->IsRenderOnly());
        fEditOnly->SetValue(layer != nullptr && layer->IsEditOnly());
        const int bits = layer != nullptr ? layer->QualityFlags() : 0;
        for (int i = 0; i < kLayerDetailBoxes; i++)
            fDetails[i]->SetValue((bits & kBoxes[kFirstLayerBox + i].bit) != 0);
        return;
    }
    // Without a current layer, the redraw and document-changed messages are not posted either.
    if (layer == nullptr)
        return;

    const KW_String name(fName->Value());
    const bool visible = fVisible->Value();
    // Compares the name and the three switches; the detail bits are built next and compared
    // separately at the if.
    const bool changed = !(name == layer->Name()) || visible != layer->fVisibility.value ||
                         fRenderOnly->Value() != layer->IsRenderOnly() ||
                         fEditOnly->Value() != layer->IsEditOnly();
    int bits = 0;
    for (int i = 0; i < kLayerDetailBoxes; i++) {
        if (fDetails[i]->Value())
            bits |= kBoxes[kFirstLayerBox + i].bit;
    }
    // SetDirty and PrepUndo run before the first setter, so the undo step is prepared ahead of
    // every change. When nothing differs, no undo step is made.
    if (changed || bits != layer->QualityFlags()) {
        document->SetDirty();
        document->PrepUndo(layer);
        layer->SetName(name.Text());
        // Visibility is assigned and stored only when it differs; StoreValue comes after the
        // assignment, so it stores the new value.
        if (visible != layer->fVisibility.value) {
            layer->fVisibility.value = visible;
            layer->fVisibility.StoreValue();
        }
        layer->SetRenderOnly(fRenderOnly->Value());
        layer->SetEditOnly(fEditOnly->Value());
        layer->SetQualityFlags(bits);
    }
    // Posted after every apply that has a layer, even when nothing changed.
    PostMessage(kMsgRedraw);
    PostMessage(kMsgDocumentChanged);
}
