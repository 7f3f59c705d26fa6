/*
 * Runs the Insert Text dialog and keeps its result. The constructor lays out the text field, two
 * option boxes, the preview and the font list filled in alphabetical order. Each text or font
 * change redraws the preview. TransferValues either loads the controls from gPrefs or saves them
 * back, and on OK it also records the selected font's label in a function-local string.
 * BuildInsertedText later reads that label and the same preferences, never the controls.
 */
#include "app/dialogs/inserttextdlog.h"

#include <string>

#include "app/dialogs/dlog_common.h"
#include "scripting/previewwidgets.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_fontlist.h"
#include "ui/kw_layout.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"
#include "ui/kw_textlist.h"

namespace {

const int kFieldWidth = 400;
const int kPreviewSide = 64;
const int kListGap = 16;
const int kListWidth = 200;
const int kListHeight = 256;
const int kNoMessage = 0;
const int kFollowLeftTop = 3;

// The font chosen at the last OK: process-wide for the run, never saved.
std::string& ChosenFontName()
{
    // A function-local static, made on first use and kept for the rest of the process.
    static std::string name; // main thread only
    return name;
}

} // namespace

const char* InsertTextFontName()
{
    return ChosenFontName().c_str();
}

void BuildInsertedText(T_Mesh* mesh, int frame, int documentHeight, TextProgress progress)
{
    // Reads the preferences as they were saved at the last OK. A dialog that was cancelled has no
    // effect here.
    TextShapeBuilder builder(mesh, frame);
    builder.BuildText(InsertTextFontName(), gPrefs.InsertTextText.Text(), documentHeight,
                      gPrefs.InsertTextOneFill, gPrefs.InsertText_CenterH, 0, progress);
}

TextDlog::TextDlog(TavuDoc* document, KW_Wnd* owner)
    : KW_Dialog(AppString(4700, "Insert Text"), owner, kFollowLeftTop),
      fDocument(document)
{
    auto* layout =
        new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), kFollowLeftTop);
    fText = new KW_TextControl(kFieldWidth, "", kMsgTextOrFontChanged, FIELD_TEXT, kFollowLeftTop);
    // The field posts kMsgTextOrFontChanged on each edit, which is what lets the preview follow
    // every key.
    fText->SetConstantMessages(true);
    fOneFill = new KW_CheckBox(AppString(4702, "Create one fill"), kNoMessage, kFollowLeftTop);
    fCenter = new KW_CheckBox(AppString(4703, "Center text horizontally"), kNoMessage, kFollowLeftTop);
    fPreview = new KW_FontPreview(kPreviewSide, kPreviewSide, kFollowLeftTop);
    // The font list posts the same message as the field, so one handler serves both.
    fFonts = new KW_TextList(kMsgTextOrFontChanged, kFollowLeftTop);
    fFonts->ResizeTo(kListWidth, kListHeight);
    fFonts->SetPreferredSize(kListWidth, kListHeight);

    layout->PushH2(ALIGN_LEFT, kDialogPadding);
    layout->PushV2(ALIGN_LEFT, kDialogPadding);
    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(4701, "Text"), TEXT_LEFT, kFollowLeftTop), ALIGN_CENTER, 0);
    layout->AddChild(fText, ALIGN_CENTER, 0);
    layout->Pop();
    layout->AddChild(fOneFill, ALIGN_LEFT, 0);
    layout->AddChild(fCenter, ALIGN_LEFT, 0);
    layout->AddChild(
        new KW_StaticText(AppString(4704, "Text will be created in the current fill color/style."), TEXT_LEFT,
                          kFollowLeftTop),
        ALIGN_LEFT, 0);
    layout->AddChild(fPreview, ALIGN_FILL, 0);
    layout->Pop();
    layout->AddPadding(kListGap);
    layout->AddChild(fFonts, ALIGN_LEFT, 0);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);

    // Sorted, so that "InsertTextFont" names a line of the sorted list.
    const int count = CountFonts();
    for (int i = 0; i < count; i++)
        fFonts->AddItemAlphabetically(FontDisplayName(i));
}

void TextDlog::ShowPreview()
{
    fPreview->SetPreviewText(fText->Value());
    fPreview->SetFontName(fFonts->SelItemLabel());
    fPreview->Refresh();
}

void TextDlog::HandleMessage(KW_Message* message)
{
    if (message->fWhat == kMsgTextOrFontChanged) {
        ShowPreview();
        return;
    }
    KW_Dialog::HandleMessage(message);
}

void TextDlog::TransferValues(bool ok)
{
    if (!ok) {
        fText->SetValue(gPrefs.InsertTextText.Text());
        fOneFill->SetValue(gPrefs.InsertTextOneFill);
        fCenter->SetValue(gPrefs.InsertText_CenterH);
        // InsertTextFont is a line number in the sorted list, not a name. If the installed fonts
        // change, it may select a different font.
        fFonts->SetSelItem(gPrefs.InsertTextFont);
        ShowPreview();
        // Selecting the whole text lets the first key typed replace it.
        fText->SelectAll();
        // The window attached the pane before this fill: focus the field now.
        SetInitialFocus(fText);
        fText->SetFocused(true);
        return;
    }
    gPrefs.InsertTextText.Set(fText->Value());
    gPrefs.InsertTextOneFill = fOneFill->Value();
    gPrefs.InsertText_CenterH = fCenter->Value();
    gPrefs.InsertTextFont = fFonts->SelItem();
    const char* font = fFonts->SelItemLabel();
    // Without a selection the label is null, and an empty name is stored instead.
    ChosenFontName() = font != nullptr ? font : "";
}
