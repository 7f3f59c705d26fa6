/*
 * Builds the layers panel and carries out its commands on the document's layer tree. LayerLayer
 * puts the four buttons in a row and the scrolling LayerView beneath them; LayerWnd builds that
 * pane once the window exists and sends button, menu and dialog messages to one method each from
 * HandleMessage. Each command that adds or removes a layer inserts or removes it beside the
 * current layer among its siblings, makes a layer current, marks the document dirty and posts 1005
 * and 1006; the 1006 comes back to HandleMessage, which refreshes the delete button and redraws
 * the list. SetDocument can run before the pane exists, so WindowCreated later hands the stored
 * document to the list.
 */
#include "app/panels/layerwnd.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_strings.h"
#include "app/dialogs/layerdlog.h"
#include "app/panels/layerpictures.h"
#include "app/panels/layerview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_path.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_alert.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_menu.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_scrollview.h"

namespace {

// Only the frame the window is created with; the constructor's SetDefaultPlacement resizes and
// moves it straight away.
const KW_Rect kInitialFrame(32, 32, 287, 159);
const int kDefaultWidth = 220;
const int kDefaultHeight = 256;
const int kDefaultRightInset = 230;  // from the usable screen's right edge
const int kDefaultBottomInset = 288; // from the usable screen's bottom edge
// Used by SizeLimits while the pane does not exist yet.
const int kMinWidthWithoutContent = 128;
const int kMinHeight = 200;
const int kMaxSize = 8192;
const int kButtonGap = 2;
// Same values as LayerView's messages of the same names; this window posts them and does not
// handle them, so they reach KW_Wnd::HandleMessage.
const int kMsgRepaint = 1000;
const int kMsgRedrawCanvas = 1001;
const int kMsgLayerChanged = 1005;
const int kMsgFocusCanvas = 1007;
const int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

// Links a New Layer menu command id to the layer type NewLayer creates; label goes with the id to
// AppString.
struct NewLayerItem {
    int id;
    const char* label;
    int layerType;
};

// The ids run from 5010 to 5017 without gaps, which HandleMessage's range check relies on; the
// table order is the menu order. 5011 never reaches that range check, because HandleMessage
// catches it first and treats it as an image import.
const NewLayerItem kNewLayerItems[] = {
    {5010, "Vector", LT_VECTOR}, {5011, "Image", LT_IMAGE},   {5012, "Group", LT_GROUP},
    {5013, "Bone", LT_BONE},     {5014, "Switch", LT_SWITCH}, {5015, "Particle", LT_PARTICLE},
    {5016, "3D", LT_3D},         {5017, "Note", LT_NOTE},
};

// A linear search of the table, for example 5012 gives LT_GROUP; any other id gives LT_UNKNOWN,
// and NewLayer then does nothing.
int LayerTypeOfCommand(int kind)
{
    for (const NewLayerItem& item : kNewLayerItems) {
        if (item.id == kind)
            return item.layerType;
    }
    return LT_UNKNOWN;
}

GroupLayer* AsGroup(TavuLayer* layer)
{
    // Null in gives null out, and so does a layer that is not a group type.
    return layer != nullptr && layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

// After a child was added or taken away: a particle parent simulates
// again, a switch parent shows the named child.
void ParentChanged(GroupLayer* parent, const char* showName)
{
    if (parent == nullptr)
        return;
    // Safe to call for any parent, since ReevaluateParticles leaves non-particle layers alone.
    ReevaluateParticles(parent);
    // showName is used only when the parent is a switch layer that belongs to a document.
    if (parent->LayerType() == LT_SWITCH && showName != nullptr && parent->Document() != nullptr)
        static_cast<SwitchLayer*>(parent)->SetValue(parent->Document()->CurrentFrame(), showName);
}

} // namespace

// --- LayerLayer ----------------------------------------------------------------------

LayerLayer::LayerLayer() : KW_Layer(kFollowAll)
{
    // ids, tips and layer_pictures::Button(i) share the index, and the index fixes which stored
    // button is which.
    const int ids[4] = {LayerWnd::kMsgNewLayerMenu, LayerWnd::kMsgDuplicate, LayerWnd::kMsgDelete,
                        LayerWnd::kMsgSettings};
    const char* tips[4] = {"New Layer", "Duplicate Layer", "Delete Layer", "Layer Settings"};
    KW_Button* buttons[4] = {};
    int x = 0;
    for (int i = 0; i < 4; i++) {
        buttons[i] = new KW_Button(layer_pictures::Button(i), AppString(ids[i], tips[i]), ids[i], false,
                                   FOLLOW_LEFT | FOLLOW_TOP);
        buttons[i]->MoveTo(x, 0);
        AddView(buttons[i]);
        // Frame().right is the last pixel, hence the +1: a button ending at x 23 puts the next one
        // at 26.
        x = buttons[i]->Frame().right + 1 + kButtonGap;
    }
    fNewButton = buttons[0];
    fDuplicateButton = buttons[1];
    fDeleteButton = buttons[2];
    fSettingsButton = buttons[3];

    const KW_Rect newFrame = fNewButton->Frame();
    const KW_Point size = Size();
    // Fills the width and the height left under the buttons; max keeps at least 1 pixel when the
    // pane is no taller than a button (pane 20, button 24 gives 1).
    fScroller = new KW_ScrollingView(size.x, std::max(1, size.y - newFrame.Height()), kFollowAll);
    fScroller->MoveTo(0, newFrame.bottom + 1);
    fList = new LayerView(fScroller);
    fScroller->SetContentView(fList);
    AddView(fScroller);
}

void LayerLayer::Draw()
{
    KW_Graphics* g = GetGraphics();
    // Clears only when graphics exist; the base Draw runs afterwards, so buttons and list paint
    // over the background.
    if (g != nullptr)
        g->Clear(gColors.TabBackground);
    KW_Layer::Draw();
}

// --- LayerWnd ------------------------------------------------------------------------

LayerWnd::LayerWnd(KW_Wnd* owner, TavuDoc* doc)
    : KW_Wnd(AppString(5000, "Layers"), kInitialFrame, true, WINDOW_TOOL, owner),
      fNewLayerMenu(std::make_unique<KW_Menu>(AppString(5001, "New Layer")))
{
    SetDefaultPlacement();
    SetLocationKey("LayerWnd");
    SetSizeKey("LayerWnd");
    for (const NewLayerItem& item : kNewLayerItems)
        fNewLayerMenu->AddItem(AppString(item.id, item.label), 0, item.id);
    fNewLayerMenu->SetOwner(this);
    Show();
    // Runs after Show; if the pane has not been built yet, WindowCreated gives the list this
    // document later.
    SetDocument(doc);
}

LayerWnd::~LayerWnd() = default;

void LayerWnd::SetDefaultPlacement()
{
    // With a usable screen that ends at x 1920 and y 1080, the panel's corner is at (1690, 792),
    // about 10 pixels short of the right edge and 32 short of the bottom edge.
    const KW_Rect usable = UsableScreenRect();
    ResizeTo(kDefaultWidth, kDefaultHeight);
    MoveTo(usable.right - kDefaultRightInset, usable.bottom - kDefaultBottomInset);
}

void LayerWnd::WindowCreated()
{
    // Builds the pane only once.
    if (fContent != nullptr)
        return;
    auto* content = new LayerLayer();
    content->FitToContents();
    const KW_Rect bounds = Bounds();
    content->ResizeTo(bounds.Width(), bounds.Height());
    const int buttonHeight = content->NewButton()->Frame().Height();
    // The scroller gets the window height minus the button row, for example 300 - 24 = 276.
    content->Scroller()->ResizeTo(bounds.Width(), bounds.Height() - buttonHeight);
    fContent = content;
    AddLayer(content);
    content->List()->SetDocument(fDocument);
}

void LayerWnd::WindowClosed()
{
    // Closing only hides the panel; the window object stays and is handed, with the owner, to
    // ForgetToolWindow.
    Hide();
    ForgetToolWindow(Owner(), this);
}

void LayerWnd::SizeLimits(KW_Point* smallest, KW_Point* largest)
{
    if (smallest != nullptr) {
        // The settings button's right edge + 1 keeps all four buttons inside the window.
        const int width =
            fContent != nullptr ? fContent->SettingsButton()->Frame().right + 1 : kMinWidthWithoutContent;
        smallest->Set(width, kMinHeight);
    }
    if (largest != nullptr)
        largest->Set(kMaxSize, kMaxSize);
}

void LayerWnd::EnableButtons(bool enabled)
{
    if (fContent == nullptr)
        return;
    fContent->NewButton()->Enable(enabled);
    fContent->DuplicateButton()->Enable(enabled);
    fContent->DeleteButton()->Enable(enabled);
    fContent->SettingsButton()->Enable(enabled);
}

void LayerWnd::SetDocument(TavuDoc* doc)
{
    fDocument = doc;
    // Without a document all four buttons are disabled.
    EnableButtons(doc != nullptr);
    if (fContent != nullptr)
        fContent->List()->SetDocument(doc);
    // The redraw is not done here; it happens when HandleMessage receives this 1006.
    PostMessage(kMsgDocumentChanged);
}

void LayerWnd::UpdateDeleteButton()
{
    if (fContent == nullptr)
        return;
    bool enabled = false;
    if (fDocument != nullptr) {
        TavuLayer* current = fDocument->CurrentLayer();
        // Only a current layer that is the single top-level layer keeps Delete disabled; a child
        // of that layer, or no current layer, leaves it enabled.
        const bool onlyTopLayer =
            fDocument->CountLayers() == 1 && current != nullptr && current->Parent() == nullptr;
        enabled = !onlyTopLayer;
    }
    fContent->DeleteButton()->Enable(enabled);
}

void LayerWnd::AddImageLayer(const char* path)
{
    KW_Message message(kMsgNewImage);
    // The "path" field is always present, even as an empty string, so HandleMessage creates the
    // layer at once instead of opening the file dialog.
    message.AddString("path", path != nullptr ? path : "");
    DispatchMessage(&message);
}

void LayerWnd::HandleMessage(KW_Message* message)
{
    const int what = message->fWhat;
    const char* path = nullptr;
    switch (what) {
    // Redraws the rows, copies them to the window and then updates the scroll bars to the new row
    // count.
    case kMsgDocumentChanged:
        UpdateDeleteButton();
        if (fContent != nullptr) {
            fContent->List()->RedrawRows();
            fContent->List()->Refresh();
            fContent->Scroller()->UpdateScrollBars();
        }
        return;
    case kMsgNewLayerMenu:
        if (fContent != nullptr) {
            // The button's bottom-left corner, one pixel down.
            KW_Point corner(0, fContent->NewButton()->Frame().Height());
            fContent->NewButton()->ConvertToWindow(corner);
            fNewLayerMenu->PopUp(this, corner);
        }
        return;
    case kMsgDuplicate:
        DuplicateLayer();
        return;
    case kMsgDelete:
        DeleteLayer();
        return;
    case kMsgSettings:
        OpenLayerSettings();
        return;
    case kMsgNewImage:
        // With no path, the file dialog opens and is given this window and kMsgNewImage.
        if (message->FindString("path", &path)) {
            NewLayer(kMsgNewImage, path);
        } else {
            KW_String title(AppString(5023, "Select Image"));
            KW_App::OpenFileDialog(this, title.Text(), this, kMsgNewImage);
        }
        return;
    case kMsgParticlesOnOff:
        ToggleParticles();
        return;
    default:
        break;
    }
    // Reaches 5010 and 5012 to 5017; 5011 was handled above.
    if (what >= kMsgNewVector && what <= kMsgNewNote) {
        NewLayer(what, nullptr);
        return;
    }
    // 5100 to 5299 give child indexes 0 to 199, for example 5103 shows child 3.
    if (what >= kMsgSwitchChildFirst && what <= kMsgSwitchChildLast) {
        ShowSwitchChild(what - kMsgSwitchChildFirst);
        return;
    }
    KW_Wnd::HandleMessage(message);
}

void LayerWnd::NewLayer(int kind, const char* path)
{
    const int type = LayerTypeOfCommand(kind);
    // Nothing happens without a document or for an id not in the table.
    if (fDocument == nullptr || type == LT_UNKNOWN)
        return;
    PostMessage(kMsgFocusCanvas);
    TavuLayer* current = fDocument->CurrentLayer();
    const float height = static_cast<float>(fDocument->Height());
    GroupLayer* parent = current != nullptr ? current->Parent() : nullptr;
    // n is the number of siblings before the insertion; 3 siblings name the new layer "Layer 4".
    const int n = parent != nullptr ? parent->CountLayers() : fDocument->CountLayers();

    TavuLayer* layer = TavuLayer::CreateLayer(type);
    if (type == LT_VECTOR) {
        auto* mesh = static_cast<MeshLayer*>(layer);
        // Stored relative to the document height: at a height of 800 the amplitude is 0.01 and the
        // scale is 0.04.
        mesh->SetNoiseAmplitude(8.0f / height);
        mesh->SetNoiseScale(32.0f / height);
    } else if (type == LT_IMAGE) {
        auto* image = static_cast<ImageLayer*>(layer);
        image->SetSourceImage(path != nullptr ? path : "");
        image->SetShape(-1.0f, -1.0f);
    } else if (GroupLayer* group = AsGroup(layer)) {
        // New groups start expanded, so their children get rows at once.
        group->Expand(true);
    }
    layer->SetScaleCompensation(gPrefs.ScaleCompensation);
    char name[48];
    std::snprintf(name, sizeof(name), "Layer %ld", static_cast<long>(n) + 1);
    layer->SetName(name);
    // An image layer drops the "Layer n" name and takes the file's leaf name.
    if (type == LT_IMAGE) {
        const KW_Path file(path != nullptr ? path : "");
        layer->SetName(file.Leaf().Text());
    }

    // Goes beside the current layer, in its parent or at the top level; with no current layer,
    // current is null here.
    if (parent != nullptr) {
        parent->InsertLayer(layer, current, true);
        ParentChanged(parent, layer->Name());
    } else {
        fDocument->InsertLayer(layer, current, true);
    }

    const int frame = fDocument->CurrentFrame();
    // At frame 0 nothing is keyed; otherwise visibility gets a false key at 0 and a true key at
    // the current frame.
    if (frame > 0) {
        layer->fVisibility.SetValue(0, false);
        layer->fVisibility.SetValue(frame, true);
    }
    // Shadow and shading also scale with height: at 800, offset 0.01 and blur 0.005.
    layer->fShadowOffset.SetValue(0, 8.0f / height);
    layer->fShadowBlur.SetValue(0, 4.0f / height);
    layer->fShadingOffset.SetValue(0, 8.0f / height);
    layer->fShadingBlur.SetValue(0, 16.0f / height);

    fDocument->SetCurrentLayer(layer);
    // Evaluates at frame 0 first and then at the current frame, as DuplicateLayer and
    // ToggleParticles also do.
    layer->SetCurFrame(0);
    layer->SetCurFrame(frame);
    fDocument->SetDirty();
    PostMessage(kMsgLayerChanged);
    PostMessage(kMsgDocumentChanged);
    // A note opens Layer Settings; the posted 5004 arrives after the note has become the current
    // layer.
    if (kind == kMsgNewNote)
        PostMessage(kMsgSettings);
}

void LayerWnd::DuplicateLayer()
{
    TavuLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (current == nullptr)
        return;
    PostMessage(kMsgFocusCanvas);
    GroupLayer* parent = current->Parent();

    std::unique_ptr<TavuLayer> copy = CopyLayer(current, fDocument);
    if (!copy)
        return; // what was just written always reads back; nothing is inserted otherwise
    copy->SetName(DuplicateLayerName(copy->Name()).Text());

    // The tree takes over the copy from here on.
    TavuLayer* layer = copy.release();
    if (parent != nullptr) {
        parent->InsertLayer(layer, current, true);
        ParentChanged(parent, layer->Name());
    } else {
        fDocument->InsertLayer(layer, current, true);
    }
    fDocument->SetCurrentLayer(layer);
    fDocument->ResolveStyles(nullptr);
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDocument->CurrentFrame());
    fDocument->SetDirty();
    PostMessage(kMsgLayerChanged);
    PostMessage(kMsgDocumentChanged);
}

bool LayerWnd::ConfirmDelete()
{
    const int answer =
        Alert(this, ALERT_WARNING, AppString(5005, "Are you sure you want to delete the selected layer?"),
              AppString(5006, "This action cannot be undone."), nullptr, AppString(102, "Yes"),
              AppString(103, "No"), nullptr);
    // Index 0 is the first button, "Yes".
    return answer == 0;
}

void LayerWnd::DeleteLayer()
{
    TavuLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (current == nullptr)
        return;
    PostMessage(kMsgFocusCanvas);
    if (!ConfirmDelete())
        return;
    if (fDocument == nullptr || fDocument->CurrentLayer() != current)
        return; // the document changed while the question was open

    TavuLayer* next = nullptr;
    // Example: deleting child 2 of 4 makes child 1 current; deleting child 0 makes the former
    // child 1 current; deleting the only child makes the parent current.
    if (GroupLayer* parent = current->Parent()) {
        const int i = parent->LayerID(current);
        parent->RemoveLayer(current);
        ReevaluateParticles(parent);
        next = parent->CountLayers() > 0 ? parent->Layer(std::max(i - 1, 0)) : parent;
    } else {
        // The last top-level layer is never deleted, so Layer(max(i - 1, 0)) always exists below.
        if (fDocument->CountLayers() == 1)
            return; // the only top-level layer stays
        const int i = fDocument->LayerID(current);
        fDocument->RemoveLayer(current);
        next = fDocument->Layer(std::max(i - 1, 0));
    }
    fDocument->SetCurrentLayer(next);
    // The undo history may name the layer or its children: it goes first.
    fDocument->PrepUndo(nullptr);
    // After removal the tree no longer holds the layer, so it is freed here.
    delete current;
    fDocument->SetDirty();
    PostMessage(kMsgLayerChanged);
    PostMessage(kMsgDocumentChanged);
}

void LayerWnd::OpenLayerSettings()
{
    TavuLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (current == nullptr)
        return;
    auto* dialog = new LayerDlog(this, fDocument, current);
    dialog->DoModal();
}

void LayerWnd::ToggleParticles()
{
    TavuLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    // Only a current particle layer is toggled.
    if (current == nullptr || current->LayerType() != LT_PARTICLE)
        return;
    auto* particles = static_cast<ParticleLayer*>(current);
    // Undo takes the layer's state before the running key changes.
    fDocument->PrepUndo(particles);
    fDocument->SetDirty();
    const int frame = particles->CurrentFrame();
    AnimBool* track = particles->RunningTrack();
    // Flips the running value at the layer's own current frame.
    track->SetValue(frame, !track->GetValue(frame));
    particles->SetCurFrame(0);
    // At frame 0 the first rebuild already is the current frame.
    if (frame != 0)
        particles->SetCurFrame(frame);
    PostMessage(kMsgRedrawCanvas);
    PostMessage(kRunningChannelId);
    PostMessage(kMsgRepaint);
}

void LayerWnd::ShowSwitchChild(int index)
{
    TavuLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
    if (current == nullptr || current->LayerType() != LT_SWITCH)
        return;
    auto* sw = static_cast<SwitchLayer*>(current);
    // A message for a child index beyond the switch's children is ignored.
    if (index < 0 || index >= sw->CountLayers())
        return;
    const KW_String name(sw->Layer(index)->Name());
    fDocument->SetDirty();
    fDocument->PrepUndo(sw);
    sw->SetValue(fDocument->CurrentFrame(), name.Text());
    PostMessage(kMsgRedrawCanvas);
    PostMessage(kSwitchChannelId);
    PostMessage(kMsgRepaint);
}
