/*
 * Builds and runs the Actions tool window. ActionLayer lays out four picture buttons in a row with
 * the action list beneath, and ActionWnd creates that layer in WindowCreated and hands it the
 * document. Button commands, the list's messages and the options menu all arrive in HandleMessage;
 * New, insert, delete and rename mark the document dirty and call PrepUndo on the layer before
 * changing its poses, then post redraw or document-change messages to this window and the owner.
 * ComputeCommandStates derives which commands apply from the selection, the active pose and the
 * current frame; the buttons take its states and the menu mirrors the buttons.
 */
#include "app/panels/actionwnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/panels/actionlist.h"
#include "app/panels/actionpictures.h"
#include "app/dialogs/dlog_common.h"
#include "app/tavuwnd.h"
#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

const KW_Rect kInitialFrame(32, 32, 287, 159);
const int kDefaultWidth = 128;
const int kDefaultHeight = 256;
// The default top-left corner is placed these distances in from the usable screen's right and
// bottom edges.
const int kDefaultRightInset = 368;  // from the usable screen's right edge
const int kDefaultBottomInset = 288; // from the usable screen's bottom edge
const int kMinWidthWithoutContent = 128;
const int kMinHeight = 200;
const int kMaxSize = 8192;
const int kButtonGap = 2;
const int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
// The name field is as wide as this text.
const char kNameSample[] = "This is a big long name for a action.";

} // namespace

// --- ActionLayer ------------------------------------------------------------------

ActionLayer::ActionLayer() : KW_Layer(kFollowAll)
{
    // The ids serve both as each button's command and as the string id of its tooltip; the order
    // must match action_pictures::Button's indices.
    const int ids[4] = {ActionWnd::kMsgNewAction, ActionWnd::kMsgInsertReference, ActionWnd::kMsgInsertCopy,
                        ActionWnd::kMsgDelete};
    const char* tips[4] = {"New Action", "Insert Reference", "Insert Copy", "Delete Action"};
    KW_Button* buttons[4] = {};
    int x = 0;
    for (int i = 0; i < 4; i++) {
        buttons[i] = new KW_Button(action_pictures::Button(i), AppString(ids[i], tips[i]), ids[i], false,
                                   FOLLOW_LEFT | FOLLOW_TOP);
        buttons[i]->MoveTo(x, 0);
        AddView(buttons[i]);
        // The next button starts one pixel past this one's right edge plus the two-pixel gap.
        x = buttons[i]->Frame().right + 1 + kButtonGap;
    }
    fNewButton = buttons[0];
    fInsertReferenceButton = buttons[1];
    fInsertCopyButton = buttons[2];
    fDeleteButton = buttons[3];

    const KW_Rect newFrame = fNewButton->Frame();
    const KW_Point size = Size();
    fList = new ActionList();
    fList->MoveTo(0, newFrame.bottom + 1);
    // The list sits just below the buttons and is at least one pixel tall; WindowCreated sizes it
    // again to the window.
    fList->ResizeTo(size.x, std::max(1, size.y - newFrame.Height()));
    AddView(fList);
}

void ActionLayer::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr)
        g->Clear(gColors.TabBackground);
    KW_Layer::Draw();
}

// --- ActionWnd --------------------------------------------------------------------

ActionWnd::ActionWnd(KW_Wnd* owner, TavuDoc* doc)
    : KW_Wnd(AppString(5200, "Actions"), kInitialFrame, true, WINDOW_TOOL, owner)
{
    SetDefaultPlacement();
    SetLocationKey("ActionWnd");
    SetSizeKey("ActionWnd");
    Show();
    // No content exists yet here, so SetDocument only stores the document and posts the button
    // update or disables nothing; WindowCreated later gives the list the document.
    SetDocument(doc);

    fOptionsMenu = std::make_unique<KW_Menu>("Action Options");
    fOptionsMenu->AddItem(AppString(5207, "Make Active"), 0, kMsgMakeActive);
    fOptionsMenu->AddItem(AppString(5202, "Insert Reference"), 0, kMsgInsertReference);
    fOptionsMenu->AddItem(AppString(5203, "Insert Copy"), 0, kMsgInsertCopy);
    fOptionsMenu->AddItem(AppString(5208, "Rename..."), 0, kMsgRename);
    fOptionsMenu->AddItem(AppString(5204, "Delete"), 0, kMsgDelete);
    fOptionsMenu->SetOwner(this);
}

ActionWnd::~ActionWnd() = default;

void ActionWnd::SetDefaultPlacement()
{
    const KW_Rect usable = UsableScreenRect();
    ResizeTo(kDefaultWidth, kDefaultHeight);
    MoveTo(usable.right - kDefaultRightInset, usable.bottom - kDefaultBottomInset);
}

void ActionWnd::WindowCreated()
{
    // The content is built only once.
    if (fContent != nullptr)
        return;
    auto* content = new ActionLayer();
    content->FitToContents();
    const KW_Rect bounds = Bounds();
    content->ResizeTo(bounds.Width(), bounds.Height());
    const int buttonHeight = content->NewButton()->Frame().Height();
    // The list fills the window's height below the buttons.
    content->List()->ResizeTo(bounds.Width(), bounds.Height() - buttonHeight);
    fContent = content;
    AddLayer(content);
    content->List()->SetDocument(fDocument);
}

void ActionWnd::WindowClosed()
{
    Hide();
    // Closing only hides the window and removes it from the owner's tool windows.
    ForgetToolWindow(Owner(), this);
}

void ActionWnd::SizeLimits(KW_Point* smallest, KW_Point* largest)
{
    if (smallest != nullptr) {
        // Wide enough to show all four buttons, the Delete button's right edge being the last;
        // before content exists, a fixed 128.
        const int width =
            fContent != nullptr ? fContent->DeleteButton()->Frame().right + 1 : kMinWidthWithoutContent;
        smallest->Set(width, kMinHeight);
    }
    if (largest != nullptr)
        largest->Set(kMaxSize, kMaxSize);
}

void ActionWnd::EnableButtons(bool enabled)
{
    if (fContent == nullptr)
        return;
    fContent->NewButton()->Enable(enabled);
    fContent->InsertReferenceButton()->Enable(enabled);
    fContent->InsertCopyButton()->Enable(enabled);
    fContent->DeleteButton()->Enable(enabled);
}

void ActionWnd::SetDocument(TavuDoc* doc)
{
    fDocument = doc;
    if (fContent != nullptr)
        fContent->List()->SetDocument(doc);
    if (doc != nullptr) {
        // With a document, New is enabled at once; the other buttons wait for the posted update,
        // which depends on the selection.
        if (fContent != nullptr)
            fContent->NewButton()->Enable(true);
        PostMessage(kMsgUpdateButtons);
    } else {
        EnableButtons(false);
    }
}

void ActionWnd::TellOwnerDocumentChanged()
{
    if (Owner() != nullptr)
        Owner()->PostMessage(kMsgDocumentChanged);
}

void ActionWnd::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case kMsgDocumentChanged:
        // The list is rebuilt and the button states derived again for the changed document.
        if (fContent != nullptr)
            fContent->List()->Rebuild();
        PostMessage(kMsgUpdateButtons);
        return;
    case kMsgNewAction:
        NewAction();
        return;
    case kMsgInsertReference:
    case kMsgInsertCopy:
        InsertAction(message->fWhat == kMsgInsertReference);
        return;
    case kMsgDelete:
        DeleteAction();
        return;
    case kMsgMakeActive:
        MakeActive();
        return;
    case kMsgUpdateButtons:
        UpdateButtons();
        return;
    case kMsgOptionsMenu:
        // The menu pops up only with a document, after its items' states are refreshed.
        if (fDocument != nullptr) {
            UpdateOptionsMenu();
            ShowOptionsMenu();
        }
        return;
    case kMsgRename:
        RenameAction();
        return;
    default:
        break;
    }
    KW_Wnd::HandleMessage(message);
}

ActionWnd::CommandStates ActionWnd::ComputeCommandStates() const
{
    CommandStates states;
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (fContent == nullptr || layer == nullptr)
        return states;
    const ActionList* list = fContent->List();
    const int selected = list->SelectedIndex();
    const char* active = layer->CurrentPose();
    const bool mainlineActive = active[0] == 0;
    // No insertion is offered at frame 0.
    const bool atFrameAfterZero = fDocument->CurrentFrame() > 0;
    if (selected > 0) {
        // An action is never inserted into itself; a reference only into
        // the mainline.
        if (std::strcmp(active, list->SelectedText()) != 0) {
            states.insertReference = atFrameAfterZero && mainlineActive;
            states.insertCopy = atFrameAfterZero;
        }
        // Any action row may be deleted, active or not; with no selection (-1) every state stays
        // false.
        states.remove = true;
    } else if (selected == 0) {
        // The mainline can only be copied into the active action.
        states.insertCopy =
            !mainlineActive && std::strcmp(active, list->ItemText(0)) != 0 && atFrameAfterZero;
    }
    return states;
}

void ActionWnd::UpdateButtons()
{
    if (fContent == nullptr || fDocument == nullptr || fDocument->CurrentLayer() == nullptr)
        return;
    const CommandStates states = ComputeCommandStates();
    fContent->InsertReferenceButton()->Enable(states.insertReference);
    fContent->InsertCopyButton()->Enable(states.insertCopy);
    fContent->DeleteButton()->Enable(states.remove);
}

void ActionWnd::UpdateOptionsMenu()
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (fContent == nullptr || layer == nullptr)
        return;
    UpdateButtons();
    const ActionList* list = fContent->List();
    const int selected = list->SelectedIndex();
    const char* active = layer->CurrentPose();
    const char* name = list->SelectedText();
    // Already active means the mainline row while no action is active, or the action row whose
    // name equals the active pose.
    const bool alreadyActive = (active[0] == 0 && selected == 0) ||
                               (name != nullptr && selected > 0 && std::strcmp(active, name) == 0);
    fOptionsMenu->SetEnabled(kMsgMakeActive, selected >= 0 && !alreadyActive);
    fOptionsMenu->SetEnabled(kMsgInsertReference, fContent->InsertReferenceButton()->IsEnabled());
    fOptionsMenu->SetEnabled(kMsgInsertCopy, fContent->InsertCopyButton()->IsEnabled());
    // Only action rows, not the mainline, can be renamed.
    fOptionsMenu->SetEnabled(kMsgRename, selected > 0);
    fOptionsMenu->SetEnabled(kMsgDelete, fContent->DeleteButton()->IsEnabled());
}

void ActionWnd::ShowOptionsMenu()
{
    fOptionsMenu->PopUp(this, MousePosition());
}

bool ActionWnd::AskName(KW_String& name)
{
    auto* dialog = new NewActionDlog(&name, this);
    // The dialog edits name in place; only OK counts as an answer.
    return dialog->DoModal() == MSG_OK;
}

void ActionWnd::NewAction()
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr)
        return;
    char number[32];
    // The suggested name numbers one past the pose count, so a layer with 2 actions suggests
    // "Action 3".
    std::snprintf(number, sizeof(number), " %i", layer->CountPoses() + 1);
    KW_String name(AppString(5206, "Action"));
    name.Append(number);
    if (!AskName(name))
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    // The layer is changed only after the undo snapshot; re-setting the current frame to itself
    // follows the change, as in MakeActive.
    layer->ActivatePose(name.Text(), true);
    fDocument->SetCurrentFrame(fDocument->CurrentFrame());
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgRedrawCanvas);
    PostMessage(kMsgRepaint);
    TellOwnerDocumentChanged();
}

void ActionWnd::InsertAction(bool asReference)
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr || fContent == nullptr)
        return;
    const ActionList* list = fContent->List();
    const int selected = list->SelectedIndex();
    const CommandStates states = ComputeCommandStates();
    if (asReference ? !states.insertReference : !states.insertCopy)
        return; // the frame or the active action changed since the buttons were set
    // Insertion happens at the current frame, which is also restored afterwards.
    const int frame = fDocument->CurrentFrame();
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    // Only an action row can be inserted as a reference; for the mainline row ComputeCommandStates
    // never allows a reference, so a reference request returned above.
    if (selected != 0)
        layer->InsertPose(list->SelectedText(), frame, asReference);
    else
        layer->InsertPose("", frame, false); // the mainline into the active action
    fDocument->SetCurrentFrame(frame);
    PostMessage(kMsgRedrawCanvas);
    TellOwnerDocumentChanged();
}

void ActionWnd::DeleteAction()
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr || fContent == nullptr || fContent->List()->SelectedIndex() <= 0)
        return;
    // The selected name is copied before the layer changes.
    const KW_String name(fContent->List()->SelectedText());
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    layer->DeletePose(name.Text());
    PostMessage(kMsgDocumentChanged);
    PostMessage(kMsgRepaint);
    TellOwnerDocumentChanged();
}

void ActionWnd::MakeActive()
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr || fContent == nullptr)
        return;
    ActionList* list = fContent->List();
    const int selected = list->SelectedIndex();
    if (selected < 0)
        return;
    // A null name makes the mainline active again; making active marks nothing dirty and takes no
    // undo snapshot.
    if (selected != 0)
        layer->ActivatePose(list->SelectedText(), true);
    else
        layer->ActivatePose(nullptr, true); // back to the mainline
    // The list is redrawn because the bold row and badge move with the active pose.
    list->Redraw(true);
    fDocument->SetCurrentFrame(fDocument->CurrentFrame());
    PostMessage(kMsgRedrawCanvas);
    PostMessage(kMsgUpdateButtons);
    TellOwnerDocumentChanged();
}

void ActionWnd::RenameAction()
{
    TavuLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (layer == nullptr || fContent == nullptr || fContent->List()->SelectedIndex() <= 0)
        return;
    // The old name is kept apart because the dialog edits name in place, and RenamePose needs
    // both.
    const KW_String oldName(fContent->List()->SelectedText());
    KW_String name(oldName);
    if (!AskName(name))
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    layer->RenamePose(oldName.Text(), name.Text());
    PostMessage(kMsgDocumentChanged);
}

// --- NewActionDlog ------------------------------------------------------------------

NewActionDlog::NewActionDlog(KW_String* name, KW_Wnd* owner)
    : KW_Dialog(AppString(5220, "Action Name"), owner, FOLLOW_LEFT | FOLLOW_TOP),
      fName(name),
      fOriginal(name != nullptr ? name->Text() : "")
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    layout->AddChild(new KW_StaticText(AppString(5221, "Action name"), TEXT_LEFT, 3), ALIGN_LEFT, 0);
    KW_Font* font = KW_RegularFont();
    // The field is sized to the sample text, or 0 wide without a regular font.
    const int width = font != nullptr ? font->StringWidth(kNameSample) : 0;
    fField = new KW_TextControl(width, "", 0, FIELD_TEXT, 3);
    layout->AddChild(fField, ALIGN_FILL, 0);
    AddOkCancelRow(layout);
    AddView(layout);
}

void NewActionDlog::TransferValues(bool ok)
{
    // Without OK the field is reloaded from the name, fully selected and focused; with OK the text
    // is written back with every double quote removed.
    if (!ok) {
        fField->SetValue(fName != nullptr ? fName->Text() : "");
        fField->SelectAll();
        SetInitialFocus(fField);
        return;
    }
    if (fName == nullptr)
        return;
    *fName = fField->Value();
    fName->RemoveAll('"');
}

bool NewActionDlog::OnValidate()
{
    KW_String text(fField->Value());
    text.RemoveAll('"');
    // Text made only of double quotes counts as empty: the field is reset to the name it started
    // with and the dialog does not accept.
    if (text.Length() > 0)
        return true;
    fField->SetValue(fOriginal.Text());
    return false;
}
