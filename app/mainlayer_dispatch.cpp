// The main pane's command dispatcher and keys: every command of the main
// window passes through MainLayer::HandleMessage first. The pane runs the
// menu and tool scripts, hands the tool script's widget messages to the
// tool, carries out the editing, selection, view, bone and animation
// commands, and passes every other code up to the main window.
//
// "Post" below is KW_Handler::PostMessage, which dispatches at once.
#include <cctype>
#include <cmath>

#include "app/app_strings.h"
#include "app/dialogs/copyframedlog.h"
#include "app/dialogs/genericprogress.h"
#include "app/dialogs/inserttextdlog.h"
#include "app/dialogs/randomthickness.h"
#include "app/dialogs/scalekeysdlog.h"
#include "app/mainlayer.h"
#include "app/panels/layerwnd.h"
#include "app/panels/statusbar.h"
#include "app/panels/stylewnd.h"
#include "app/panels/timelinewnd.h"
#include "app/panels/toolwnd.h"
#include "app/scriptstartup.h"
#include "app/tavu.h"
#include "app/commandcodes.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_sound_player.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/keyevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/tavupackage.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_alert.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_dialog.h"
#include "ui/kw_layout.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_menu.h"
#include "ui/kw_menubar.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_textfield.h"
#include "ui/kw_wnd.h"

namespace {

// Playback and layouts.
const int kMsgStepBack = kMsgRewind + 1;
// The six playback codes run from 1100 in button order: Rewind, Step Back, Stop, Play, Step
// Forward, Jump To End. UpdateControls enables the buttons by that same order.
const int kMsgPlay = kMsgRewind + 3;
const int kMsgStepForward = kMsgRewind + 4;
const int kMsgJumpToEnd = kMsgRewind + 5;

// Menu scripts take 3300 to 3499 and tools take 3500 to 3699. Each range holds 200 codes, the same
// count as kMaxMenuScripts.
const int kLastMenuScript = 3499;
const int kFirstTool = 3500;
const int kLastTool = 3699;
// Codes from MSG_BASE to MSG_BASE + 1000, both ends included, are the current tool script's widget
// messages. HandleMessage hands them to fTool.
const int kLastScriptMessage = MSG_BASE + 1000;

// The stream version of the point clipboard and of the copy of a mesh.
const int32_t kClipboardVersion = 14;
// Bone bindings: none, and weighted by all bones.
const int kNoBone = -1;
// Written into a point's fParent by Release/Flexi-Bind Points, and passed to SetLayerParentBone by
// Release/Flexi-Bind Layer.
const int kAllBones = -2;
// The grid size a value below 1 becomes.
const int kDefaultGridSize = 20;
// The view fits: every point of the layer, its selected points, the frame.
const int kFitAllPoints = 0;
// Arguments of ResetView. Home and the Reset/Camera View commands fit the frame; Escape fits all
// points, or only the selected ones with Shift.
const int kFitSelectedPoints = 1;
const int kFitFrame = 2;
// The Scripts menu's place in the bar.
const int kScriptsMenu = 5;
// The tool options strip's layout and picture.
const int kOptionsPadding = 8;
const int kOptionsFollow = FOLLOW_LEFT | FOLLOW_TOP;

// The tools with which Space at frame 0 does not play: they work on the
// points of frame 0.
const char* const kFrameZeroTools[] = {"KW_AddPoint", "KW_TranslatePoints", "KW_CreateShape",
                                       "KW_BindPoints"};
// The tool SelectToolByName picks after a paste, so that the pasted points can be moved at once.
const char* const kTranslateTool = "KW_TranslatePoints";

// The fixed directions of the outside view: rotation about x, about y.
struct Direction {
    // Passed unchanged to ShowOutsideView as the x and y rotations, in radians.
    float rotX;
    float rotY;
};
const float kPi = 3.14159265358979f;
// Indexed by code - kCmdFrontView, so the six view commands must be consecutive in this order,
// with kCmdLeftView last. For example, kCmdFrontView + 1 (Top) gives rotX -π/2 and rotY π.
const Direction kDirections[] = {{0.0f, 0.0f},         // Front
                                 {-kPi / 2.0f, kPi},   // Top
                                 {0.0f, kPi / 2.0f},   // Right
                                 {0.0f, kPi},          // Back
                                 {kPi / 2.0f, kPi},    // Bottom
                                 {0.0f, -kPi / 2.0f}}; // Left

// An application string id and the text used when AppString has nothing for that id.
struct Text {
    int id;
    const char* defaultText;
};
const Text kYes = {102, "Yes"};
const Text kNo = {103, "No"};
const Text kInsertTextTitle = {3212, "Insert Text"};
const Text kSoundTitle = {3213, "Select Sound File"};
const Text kMaySubLayers = {3217, "The selected layer may contain sub-layers."};
const Text kClearSubLayers = {3218, "Do you want to clear the sub-layers too?"};
const Text kClearDocument = {3219, "Are you sure you want to clear all animation from the document?"};
const Text kCannotUndo = {3220, "This action cannot be undone."};
const Text kMaySubLayersReset = {3221, "The selected layer may contain sub-layers."};
const Text kResetSubLayers = {3222, "Do you want to reset the sub-layers too?"};
// Alert's answer is compared with 0, the first of the button labels passed (Yes).
const int kFirstButton = 0;

const char* String(const Text& text)
{
    return AppString(text.id, text.defaultText);
}

// What the commands work on: the current layer, its mesh, its own skeleton
// and its parent's skeleton.
struct Target {
    // Each field stays null when the document, layer, mesh or skeleton is absent. Callers test the
    // field they need before using it.
    TavuLayer* layer = nullptr;
    T_Mesh* mesh = nullptr;
    T_Skeleton* skeleton = nullptr;
    T_Skeleton* parentSkeleton = nullptr;
};

// Only bone-type layers give a skeleton; every other layer, and null, gives null.
T_Skeleton* SkeletonOf(TavuLayer* layer)
{
    if (layer == nullptr || !layer->IsBoneType())
        return nullptr;
    return static_cast<BoneLayer*>(layer)->Skeleton();
}

// A mesh is filled in only for LT_VECTOR layers. The parent's skeleton lets a vector layer placed
// under a bone layer bind its points to those bones; in that case mesh and parentSkeleton are set
// and skeleton is null.
Target TargetOf(TavuDoc* document)
{
    Target t;
    t.layer = document != nullptr ? document->CurrentLayer() : nullptr;
    if (t.layer == nullptr)
        return t;
    if (t.layer->LayerType() == LT_VECTOR)
        t.mesh = static_cast<MeshLayer*>(t.layer)->Mesh();
    t.skeleton = SkeletonOf(t.layer);
    t.parentSkeleton = SkeletonOf(t.layer->Parent());
    return t;
}

// True while any text control has focus. In that case Select All goes to the field as Ctrl+A, and
// Cut, Copy and Paste do nothing.
bool TextFieldHasFocus()
{
    return KW_TextControl::sFocused != nullptr;
}

// Null when the pane's window is not the main window type.
TavuWnd* MainWindowOf(KW_Layer* pane)
{
    return dynamic_cast<TavuWnd*>(pane->Window());
}

// Null when there is no main window or no timeline window.
TimelineWnd* TimelineOf(KW_Layer* pane)
{
    TavuWnd* window = MainWindowOf(pane);
    return window != nullptr ? dynamic_cast<TimelineWnd*>(window->ToolWindowOf(ToolWindow::Timeline))
                             : nullptr;
}

KW_Wnd* ToolWindowOf(KW_Layer* pane, ToolWindow kind)
{
    TavuWnd* window = MainWindowOf(pane);
    return window != nullptr ? window->ToolWindowOf(kind) : nullptr;
}

// Matches the tool's table name against each of the four frame-zero names.
bool IsFrameZeroTool(const ToolScript* tool)
{
    for (const char* name : kFrameZeroTools) {
        if (tool->fTableName == name)
            return true;
    }
    return false;
}

// The highest index of a selected shape, -1 when none is selected.
int LastSelectedShape(T_Mesh* mesh)
{
    // Scanning downward from the last shape returns the highest selected index. The reorder
    // commands move only that one shape, even when several are selected.
    for (int i = mesh->GetNumShapes() - 1; i >= 0; i--) {
        if (mesh->GetShape(i)->fSelected)
            return i;
    }
    return -1;
}

// The part of the mesh that is selected: a full copy without the unselected
// segments, points and every point group, with no bone bindings.
void KeepSelection(T_Mesh* copy, int frame)
{
    // For each curve, finds its first unselected segment and deletes that edge. A deletion can
    // shorten, split or remove the curve at i, so i is not advanced and the same index is checked
    // again. It moves on only once every segment there is selected, or when a deletion left
    // everything unchanged.
    int i = 0;
    while (i < copy->GetNumCurves()) {
        T_Curve* curve = copy->GetCurve(i);
        const int segments = curve->GetNumSegments();
        int unselected = -1;
        for (int j = 0; j < segments; j++) {
            if (!curve->IsSegmentSelected(j)) {
                unselected = j;
                break;
            }
        }
        if (unselected < 0) {
            i++;
            continue;
        }
        // The curve count before the deletion, used to tell whether the deletion changed anything.
        const int curves = copy->GetNumCurves();
        copy->DeleteEdge(i, unselected, frame);
        // A deletion that changed nothing would be met again: go on.
        if (copy->GetNumCurves() == curves && i < curves && copy->GetCurve(i) == curve &&
            curve->GetNumSegments() == segments)
            i++;
    }
    // Second pass. A point bound to a bone (fParent 0 or more) becomes kNoBone; other fParent
    // values stay. Unselected points are deleted. j advances only past kept points, so the point
    // that moves into slot j after a deletion is checked too.
    int j = 0;
    while (j < copy->GetNumPoints()) {
        T_Point* point = copy->GetPoint(j);
        if (point->fParent >= 0)
            point->fParent = kNoBone;
        if (!point->fSelected)
            copy->DeletePoint(j);
        else
            j++;
    }
    // Removes group 0 repeatedly until none are left.
    while (copy->GetNumGroups() > 0)
        copy->DeleteGroup(0);
}

} // namespace

// --- Dispatch -----------------------------------------------------------------------------------

void MainLayer::HandleMessage(KW_Message* message)
{
    // Codes are tried in a fixed order: menu scripts, tool buttons, tool widget messages, layouts
    // and playback, then the switch. The first range that matches takes the code.
    const int code = message->fWhat;
    // The target and the canvas are read once, before any command runs. The cases below work on
    // these values.
    const Target t = TargetOf(fDocument);
    TavuView* canvas = fCurrentCanvas;

    // Runs the menu script only with a document, a script host and an index in range. The
    // interface is scoped to the run, and the frame is recomputed after it. The base handler
    // always gets the message as well, even when nothing ran.
    if (code >= kMsgFirstMenuScript && code <= kLastMenuScript) {
        ScriptHost* host = GetScriptHost();
        const int i = code - kMsgFirstMenuScript;
        // Example: code 3302 gives i = 2, which runs only when the host has at least 3 menu
        // scripts.
        if (fDocument != nullptr && host != nullptr && i < host->CountMenuScripts()) {
            {
                ScriptInterface si(fDocument, canvas);
                host->MenuScriptAt(i)->Run(&si);
            }
            fDocument->UpdateCurFrame();
            PostMessage(kMsgRedraw);
            PostMessage(kMsgDocumentChanged);
        }
        KW_Layer::HandleMessage(message);
        return;
    }
    // Only button tools (fButton) are run here; code 3507, for instance, runs tool 7. Other tools
    // are selected through ChooseTool and the tool palette. The code is never passed on.
    if (code >= kFirstTool && code <= kLastTool) {
        ScriptHost* host = GetScriptHost();
        ToolScript* tool =
            host != nullptr && fDocument != nullptr ? host->ToolScriptAt(code - kFirstTool) : nullptr;
        if (tool != nullptr && tool->fButton) {
            {
                ScriptInterface si(fDocument, canvas);
                tool->Run(&si);
            }
            PostMessage(kMsgRedraw);
            PostMessage(kMsgDocumentChanged);
        }
        return;
    }
    // Needs a document, a current tool and a canvas. Only a redraw follows; no document-changed
    // message is posted.
    if (code >= MSG_BASE && code <= kLastScriptMessage) {
        if (fDocument != nullptr && fTool != nullptr && canvas != nullptr) {
            {
                ScriptInterface si(fDocument, canvas);
                fTool->HandleMessage(&si, canvas, code);
            }
            PostMessage(kMsgRedraw);
        }
        return;
    }
    // Takes 1004, 1100 to 1106 and 3001 to 3004. Anything else falls through to the switch.
    if (HandleLayoutOrPlayback(code))
        return;

    // The frame before any command runs. Snap to Grid keys at it, and the key dialogs return to it
    // after passing through frame 0.
    const int frame = fDocument != nullptr ? fDocument->CurrentFrame() : 0;
    switch (code) {
    // Refreshes the tool states, the playback buttons and the layer flatness, gives focus back to
    // the current canvas and tells the style window.
    case kMsgUpdate:
        UpdateControls();
        if (fCurrentCanvas != nullptr)
            fCurrentCanvas->SetFocused(true);
        PostToToolWindow(static_cast<int>(ToolWindow::Style), kMsgDocumentChanged);
        return;
    case kMsgRedrawOthers:
        for (TavuView* other : fCanvases) {
            if (other != nullptr && other != fCurrentCanvas)
                other->DrawMe();
        }
        return;
    // Copies the check box and the field into the run settings. A size below 1, such as 0 or -5,
    // becomes 20 and is written back into the field. Without a field the size reads 0, so it also
    // becomes 20.
    case kMsgGrid:
        gRunSettings.GridOn = fGridCheck != nullptr && fGridCheck->Value();
        gRunSettings.GridSize = fGridField != nullptr ? static_cast<int>(fGridField->IntValue()) : 0;
        if (gRunSettings.GridSize < 1) {
            gRunSettings.GridSize = kDefaultGridSize;
            if (fGridField != nullptr)
                fGridField->SetValue(kDefaultGridSize);
        }
        PostMessage(kMsgRedraw);
        PostMessage(kMsgUpdate);
        return;
    // Does nothing when the step is not available. Focus is cleared before the document changes.
    // The layer-change message goes out before the canvases redraw, so the layer controls follow
    // the restored layers.
    case kCmdUndo:
    case kCmdRedo:
        if (fDocument == nullptr || !(code == kCmdUndo ? fDocument->CanUndo() : fDocument->CanRedo()))
            return;
        SetFocus(nullptr);
        if (code == kCmdUndo)
            fDocument->Undo();
        else
            fDocument->Redo();
        PostMessage(kMsgLayersChanged);
        RedrawCanvases();
        PostMessage(kMsgDocumentChanged);
        return;
    case kCmdCut:
    case kCmdCopy:
        CutOrCopy(code == kCmdCut);
        return;
    case kCmdPaste:
        Paste();
        return;
    // Clear goes through the same path as a typed Delete key. That path ends at the current tool's
    // key handler and the menu bar.
    case kCmdClear:
        KeyDown(KEY_DELETE, 0);
        return;
    // While a text field has focus, Select All is passed to the base key handling as Ctrl+A
    // instead of selecting points or bones.
    case kCmdSelectAll:
        if (TextFieldHasFocus()) {
            KW_Layer::KeyDown('a', MOD_CONTROL);
            return;
        }
        ApplySelection(code);
        return;
    case kCmdSelectNone:
    case kCmdSelectInverse:
    case kCmdSelectConnected:
        ApplySelection(code);
        return;
    case kCmdInsertText:
        if (t.mesh != nullptr)
            InsertText();
        return;
    // Needs a mesh and the grid shown. Undo is prepared before the points move. Each selected
    // point is snapped, then a point keyframe is added at the frame read before the switch.
    case kCmdSnapToGrid:
        if (t.mesh == nullptr || !gRunSettings.GridOn)
            return;
        fDocument->PrepUndo(t.layer);
        fDocument->SetDirty();
        {
            ScriptInterface si(fDocument, canvas);
            for (int i = 0; i < t.mesh->GetNumPoints(); i++) {
                T_Point* point = t.mesh->GetPoint(i);
                if (point->fSelected)
                    si.SnapToGrid(&point->fPos);
            }
            si.AddPointKeyframe(frame);
        }
        RedrawCanvases();
        PostMessage(kMsgDocumentChanged);
        return;
    case kCmdResetLineWidth:
    case kCmdResetPoints:
    case kCmdResetAllPoints:
        if (t.mesh != nullptr)
            EditPoints(code);
        return;
    // The dialog runs modally. The document-changed message is posted whatever the dialog's
    // outcome.
    case kCmdRandomLineWidth:
        if (t.mesh == nullptr)
            return;
        (new RandomThickness(fDocument, Window()))->DoModal();
        PostMessage(kMsgDocumentChanged);
        return;
    case kCmdRaiseShape:
    case kCmdLowerShape:
    case kCmdRaiseToFront:
    case kCmdLowerToBack:
        if (t.mesh != nullptr)
            ReshapeSelection(code);
        return;
    // Needs a vector layer whose parent is a bone-type layer. Each selected point gets -1
    // (release) or -2 (flexi-bind), and then every bone of the parent skeleton is deselected.
    case kCmdReleasePoints:
    case kCmdFlexiBindPoints:
        if (t.mesh == nullptr || t.parentSkeleton == nullptr)
            return;
        fDocument->PrepUndo(t.layer);
        fDocument->SetDirty();
        for (int i = 0; i < t.mesh->GetNumPoints(); i++) {
            T_Point* point = t.mesh->GetPoint(i);
            if (point->fSelected)
                point->fParent = code == kCmdReleasePoints ? kNoBone : kAllBones;
        }
        for (int i = 0; i < t.parentSkeleton->GetNumBones(); i++)
            t.parentSkeleton->GetBone(i)->fSelected = false;
        RedrawCanvases();
        return;
    // Binds or releases the whole layer rather than its points. Any current layer will do.
    case kCmdReleaseLayer:
    case kCmdFlexiBindLayer:
        if (t.layer == nullptr)
            return;
        fDocument->PrepUndo(t.layer);
        fDocument->SetDirty();
        t.layer->SetLayerParentBone(code == kCmdReleaseLayer ? kNoBone : kAllBones);
        RedrawCanvases();
        return;
    case kCmdHideControlledBones:
        gRunSettings.HideControlledBones = !gRunSettings.HideControlledBones;
        RedrawCanvases();
        return;
    // Undo is prepared here because ResetBones does not prepare it. ResetBones keys only the
    // selected bones for Reset Bone and every bone for Reset All Bones.
    case kCmdResetBone:
    case kCmdResetAllBones:
        if (t.layer == nullptr)
            return;
        fDocument->PrepUndo(t.layer);
        fDocument->SetDirty();
        ResetBones(code == kCmdResetBone);
        RedrawCanvases();
        PostMessage(kMsgDocumentChanged);
        return;
    // Both commands fit the current canvas to the frame. Nothing happens without a canvas.
    case kCmdResetView:
    case kCmdCameraView:
        if (canvas != nullptr)
            canvas->ResetView(kFitFrame);
        return;
    case kCmdGridSnapping:
        gRunSettings.GridSnapping = !gRunSettings.GridSnapping;
        return;
    case kCmdSafeZones:
        gRunSettings.SafeZones = !gRunSettings.SafeZones;
        RedrawCanvases();
        return;
    case kCmdOutputOnly:
        gRunSettings.OutputOnly = !gRunSettings.OutputOnly;
        RedrawCanvases();
        return;
    // Selecting a tracing image is re-posted as the import command, which goes through this
    // handler again.
    case kCmdSelectTracingImage:
        PostMessage(kCmdImportTracing);
        return;
    case kCmdShowTracingImage:
        if (canvas != nullptr)
            canvas->ShowTracingImage(!canvas->IsTracingImageShown());
        return;
    // Besides toggling the setting, this sets the menu item's check mark directly.
    case kCmdFrameSkipping:
        gRunSettings.FrameSkipping = !gRunSettings.FrameSkipping;
        if (fMenuBar != nullptr)
            fMenuBar->SetChecked(kCmdFrameSkipping, gRunSettings.FrameSkipping);
        return;
    case kCmdClearLayerAnimation:
    case kCmdResetLayerChannels:
        if (fDocument != nullptr && t.layer != nullptr)
            ClearLayerAnimation(code == kCmdResetLayerChannels);
        return;
    case kCmdClearDocumentAnimation:
        if (fDocument != nullptr)
            ClearDocumentAnimation();
        return;
    case kCmdSelectAllKeys:
        if (fDocument != nullptr) {
            if (TimelineWnd* timeline = TimelineOf(this))
                timeline->PostMessage(kCmdSelectAllKeys);
        }
        return;
    // Nothing changes unless the dialog returns MSG_OK. The document then moves to frame 0 and
    // back to the saved frame, so the current frame is evaluated again after the keys changed.
    case kCmdRescaleKeys:
    case kCmdCopyCurrentFrame: {
        if (fDocument == nullptr)
            return;
        KW_Dialog* dialog = code == kCmdRescaleKeys
                                ? static_cast<KW_Dialog*>(new ScaleKeysDlog(fDocument, Window()))
                                : new CopyFrameDlog(fDocument, Window());
        if (dialog->DoModal() != MSG_OK)
            return;
        fDocument->SetCurrentFrame(0);
        fDocument->SetCurrentFrame(frame);
        RedrawCanvases();
        PostMessage(kMsgDocumentChanged);
        return;
    }
    case kMsgSetSoundtrack:
        if (fDocument != nullptr)
            SetSoundtrackFile(message);
        return;
    case kCmdRemoveSoundtrack:
        if (fDocument != nullptr)
            RemoveSoundtrack();
        return;
    case kCmdMuteSoundtrack:
        ToggleMute();
        return;
    // Swallowed; the code reaches neither the base handler nor the main window.
    case kCmdUnused:
        return;
    default:
        // The six outside views, mapped through kDirections. Nothing happens without a canvas.
        if (code >= kCmdFrontView && code <= kCmdLeftView) {
            if (canvas != nullptr) {
                const Direction& d = kDirections[code - kCmdFrontView];
                canvas->ShowOutsideView(d.rotX, d.rotY);
            }
            return;
        }
        // Every code not taken above goes to the base handler, and from there to the main window.
        KW_Layer::HandleMessage(message);
    }
}

// --- Helpers of the commands --------------------------------------------------------------------

void MainLayer::TellTimeline()
{
    // Has the timeline refresh its selected channels, when a timeline window exists.
    if (TimelineWnd* timeline = TimelineOf(this))
        timeline->UpdateSelectedChannels();
}

// kind is a ToolWindow value carried as an int. Nothing is posted when that tool window does not
// exist.
void MainLayer::PostToToolWindow(int kind, int code)
{
    if (KW_Wnd* window = ToolWindowOf(this, static_cast<ToolWindow>(kind)))
        window->PostMessage(code);
}

// The mesh branch and the skeleton branch run independently. Each one that has a target redraws,
// tells the timeline and posts an update. Any code other than All, None or Inverse selects
// connected items.
void MainLayer::ApplySelection(int code)
{
    const Target t = TargetOf(fDocument);
    if (t.mesh != nullptr) {
        switch (code) {
        case kCmdSelectAll:
            t.mesh->SelectAll();
            break;
        case kCmdSelectNone:
            t.mesh->SelectNone();
            break;
        case kCmdSelectInverse:
            t.mesh->SelectInverse();
            break;
        default:
            t.mesh->SelectConnected();
            break;
        }
        RedrawCanvases();
        TellTimeline();
        PostMessage(kMsgUpdate);
    }
    if (t.skeleton != nullptr) {
        switch (code) {
        case kCmdSelectAll:
            t.skeleton->SelectAll();
            break;
        case kCmdSelectNone:
            t.skeleton->SelectNone();
            break;
        case kCmdSelectInverse:
            t.skeleton->SelectInverse();
            break;
        default:
            t.skeleton->SelectConnected();
            break;
        }
        RedrawCanvases();
        TellTimeline();
        PostMessage(kMsgUpdate);
    }
}

// Makes a deep copy of the mesh by writing it to a memory stream and reading it back at version
// 14. The copy is trimmed to the selection, and only the copy goes to the clipboard. With no mesh,
// Cut just posts a document change.
void MainLayer::CutOrCopy(bool cut)
{
    if (TextFieldHasFocus())
        return;
    const Target t = TargetOf(fDocument);
    if (t.mesh == nullptr) {
        if (cut)
            PostMessage(kMsgDocumentChanged);
        return;
    }
    const int frame = fDocument->CurrentFrame();

    T_Mesh copy;
    {
        KW_MemStream stream;
        stream.OpenWrite(KW_MemStream::kDefaultCapacity);
        stream.SetVersion(kClipboardVersion);
        t.mesh->Write(&stream);
        stream.Rewind();
        copy.Read(&stream);
    }
    KeepSelection(&copy, frame);

    // An empty selection leaves the clipboard as it was, and Cut then deletes nothing.
    if (copy.GetNumPoints() > 0) {
        if (fPointClipboard == nullptr)
            fPointClipboard = std::make_unique<KW_MemStream>();
        // The clipboard is opened for writing once. Later copies rewind it and write over it from
        // the start.
        if (!fPointClipboard->IsOpen()) {
            fPointClipboard->OpenWrite(KW_MemStream::kDefaultCapacity);
            fPointClipboard->SetVersion(kClipboardVersion);
        }
        fPointClipboard->Rewind();
        copy.Write(fPointClipboard.get());
        if (cut)
            PostMessage(kCmdClear);
    }
    RedrawCanvases();
    PostMessage(kMsgUpdate);
    if (cut)
        PostMessage(kMsgDocumentChanged);
}

// Works only with a mesh and a clipboard that has been written. Undo is prepared first. The
// selection is cleared at once, before the clipboard block is read into the mesh. Styles are then
// resolved and the translate tool selected. A document change is posted in every case, even when
// nothing was pasted.
void MainLayer::Paste()
{
    if (TextFieldHasFocus())
        return;
    const Target t = TargetOf(fDocument);
    if (t.mesh != nullptr && fPointClipboard != nullptr && fPointClipboard->IsOpen()) {
        fDocument->PrepUndo(t.layer);
        fDocument->SetDirty();
        PostMessage(kCmdSelectNone);
        fPointClipboard->Rewind();
        t.mesh->Read(fPointClipboard.get());
        fDocument->ResolveStyles(nullptr);
        SelectToolByName(kTranslateTool);
        RedrawCanvases();
    }
    PostMessage(kMsgDocumentChanged);
}

// Needs the text dialog to return MSG_OK. The progress view goes into the window as a layer;
// without a window it is deleted unused. Undo is prepared before the text is built into the
// current mesh at the current frame.
void MainLayer::InsertText()
{
    const Target t = TargetOf(fDocument);
    KW_Wnd* window = Window();
    if ((new TextDlog(fDocument, window))->DoModal() != MSG_OK)
        return;
    auto* progress = new GenericProgress(String(kInsertTextTitle), window);
    fDocument->PrepUndo(t.layer);
    fDocument->SetDirty();
    // The lock is let go while the outlines are built and taken again
    // afterwards; a pane outside a window, or not under its lock, has none.
    const bool locked = window != nullptr && window->HoldsLock();
    if (window != nullptr)
        window->AddLayer(progress);
    else
        delete progress;
    if (locked)
        window->Unlock();
    BuildInsertedText(t.mesh, fDocument->CurrentFrame(), fDocument->Height(), GenericProgressCallback);
    // The lock is taken again only if it was held before.
    if (locked)
        window->Lock(-1);
    fDocument->UpdateCurFrame();
    RedrawCanvases();
    PostMessage(kMsgDocumentChanged);
}

// Reset All Points acts on every point; the other two codes act on selected points only. A line
// width becomes its frame-0 value, or -1 at frame 0, and is then stored. Positions are set at the
// current frame to the frame-0 animated position. Example: at frame 12 with a frame-0 width of
// 2.5, the stored width is 2.5.
void MainLayer::EditPoints(int code)
{
    const Target t = TargetOf(fDocument);
    const int frame = fDocument->CurrentFrame();
    fDocument->PrepUndo(t.layer);
    fDocument->SetDirty();
    for (int i = 0; i < t.mesh->GetNumPoints(); i++) {
        T_Point* point = t.mesh->GetPoint(i);
        if (!point->fSelected && code != kCmdResetAllPoints)
            continue;
        if (code == kCmdResetLineWidth) {
            point->fWidth.value = frame != 0 ? point->fWidth.GetValue(0) : -1.0f;
            point->fWidth.StoreValue();
        } else {
            point->SetPos(point->fAnimPos.GetValue(0), frame);
        }
    }
    RedrawCanvases();
    PostMessage(kMsgDocumentChanged);
}

// Nothing happens without a selected shape. The second argument is false for a move of one step
// and true for a move to the front or to the back.
void MainLayer::ReshapeSelection(int code)
{
    const Target t = TargetOf(fDocument);
    const int shape = LastSelectedShape(t.mesh);
    if (shape < 0)
        return;
    fDocument->PrepUndo(t.layer);
    fDocument->SetDirty();
    switch (code) {
    case kCmdRaiseShape:
        t.mesh->RaiseShape(shape, false);
        break;
    case kCmdLowerShape:
        t.mesh->LowerShape(shape, false);
        break;
    case kCmdRaiseToFront:
        t.mesh->RaiseShape(shape, true);
        break;
    default:
        t.mesh->LowerShape(shape, true);
        break;
    }
    RedrawCanvases();
}

// Undo is prepared before the question, so it is prepared even when the answer is No. Only group
// layers are asked; Yes (answer 0) makes the clear or reset include sub-layers. Moving the layer
// to frame 0 and back evaluates it again at the saved frame.
void MainLayer::ClearLayerAnimation(bool reset)
{
    TavuLayer* layer = fDocument->CurrentLayer();
    const int frame = fDocument->CurrentFrame();
    fDocument->PrepUndo(layer);
    fDocument->SetDirty();
    bool recursive = false;
    if (layer->IsGroupType()) {
        const int answer = Alert(Window(), ALERT_WARNING, String(reset ? kMaySubLayersReset : kMaySubLayers),
                                 String(reset ? kResetSubLayers : kClearSubLayers), nullptr, String(kYes),
                                 String(kNo), nullptr);
        recursive = answer == kFirstButton;
    }
    if (reset)
        layer->ResetChannels(recursive);
    else
        layer->ClearAnimation(recursive);
    layer->SetCurFrame(0);
    layer->SetCurFrame(frame);
    RedrawCanvases();
    PostMessage(kMsgDocumentChanged);
}

// Nothing happens unless the user confirms with Yes. The undo preparation passes no layer, unlike
// the layer-level commands.
void MainLayer::ClearDocumentAnimation()
{
    const int answer = Alert(Window(), ALERT_WARNING, String(kClearDocument), String(kCannotUndo), nullptr,
                             String(kYes), String(kNo), nullptr);
    if (answer != kFirstButton)
        return;
    const int frame = fDocument->CurrentFrame();
    fDocument->PrepUndo(nullptr);
    fDocument->SetDirty();
    fDocument->ClearAnimation();
    fDocument->SetCurrentFrame(0);
    fDocument->SetCurrentFrame(frame);
    RedrawCanvases();
    PostMessage(kMsgDocumentChanged);
}

// Acts only on LT_BONE layers, and never at frame 0. It copies each bone's frame-0 position, angle
// and scale into keys at the current frame. Example: at frame 24, a frame-0 angle of 0.5 becomes a
// key of 0.5 at frame 24.
void MainLayer::ResetBones(bool selectedOnly)
{
    if (fDocument == nullptr)
        return;
    TavuLayer* layer = fDocument->CurrentLayer();
    const int frame = fDocument->CurrentFrame();
    if (layer == nullptr || layer->LayerType() != LT_BONE || frame == 0)
        return;
    T_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
    for (int i = 0; i < skeleton->GetNumBones(); i++) {
        T_Bone* bone = skeleton->GetBone(i);
        if (selectedOnly && !bone->fSelected)
            continue;
        bone->fAnimPos.SetValue(frame, bone->fAnimPos.GetValue(0));
        bone->fAnimAngle.SetValue(frame, bone->fAnimAngle.GetValue(0));
        bone->fAnimScale.SetValue(frame, bone->fAnimScale.GetValue(0));
    }
    layer->SetCurFrame(0);
    layer->SetCurFrame(frame);
    PostMessage(kMsgDocumentChanged);
}

// --- The soundtrack -----------------------------------------------------------------------------

void MainLayer::SetSoundtrackFile(KW_Message* message)
{
    const char* path = nullptr;
    // A message without a path opens the file dialog. The dialog answers this pane with the same
    // code.
    if (!message->FindString("path", &path) || path == nullptr) {
        KW_App::OpenFileDialog(Window(), String(kSoundTitle), this, kMsgSetSoundtrack);
        return;
    }
    // The old player is stopped and released before the document takes the new path. A file that
    // does not load leaves no player.
    if (fSoundtrack != nullptr)
        fSoundtrack->Stop();
    fSoundtrack.reset();
    fDocument->SetDirty();
    fDocument->SetSoundtrack(path);
    fSoundtrack = std::make_unique<KW_SoundPlayer>(path);
    if (!fSoundtrack->IsLoaded()) {
        fSoundtrack.reset();
    } else if (gRunSettings.MuteSoundtrack) {
        PostMessage(kCmdMuteSoundtrack);
    } else if (fPlaying) {
        fSoundtrack->Play(false);
    }
    // Giving the timeline the document again lets it show the new soundtrack.
    if (TimelineWnd* timeline = TimelineOf(this))
        timeline->SetDocument(fDocument);
}

// Stops and drops the player, and records an empty soundtrack path in the document.
void MainLayer::RemoveSoundtrack()
{
    if (fSoundtrack != nullptr)
        fSoundtrack->Stop();
    fSoundtrack.reset();
    fDocument->SetDirty();
    fDocument->SetSoundtrack("");
    if (TimelineWnd* timeline = TimelineOf(this))
        timeline->SetDocument(fDocument);
}

// The setting flips even without a player. With a player, muting stops it, and unmuting resumes it
// only during playback.
void MainLayer::ToggleMute()
{
    gRunSettings.MuteSoundtrack = !gRunSettings.MuteSoundtrack;
    if (fSoundtrack == nullptr)
        return;
    if (gRunSettings.MuteSoundtrack)
        fSoundtrack->Stop();
    else if (fPlaying)
        fSoundtrack->Play(false);
}

// --- Tools --------------------------------------------------------------------------------------

void MainLayer::SetTool(ToolScript* tool)
{
    // The status bar shows the tool's description, and the document records its table name (empty
    // text for none). Each canvas gets the tool. The options strip is then rebuilt and redrawn,
    // and the canvases are redrawn.
    if (fCurrentCanvas != nullptr)
        fCurrentCanvas->SetFocused(true);
    fTool = tool;
    const char* description = tool != nullptr ? tool->fDescription.Text() : "";
    if (fStatusBar != nullptr)
        fStatusBar->SetMessage(description);
    if (fDocument != nullptr)
        fDocument->SetCurrentToolName(tool != nullptr ? tool->fTableName.Text() : "");
    for (TavuView* canvas : fCanvases) {
        if (canvas != nullptr)
            canvas->SetTool(tool);
    }
    if (fCurrentCanvas != nullptr)
        fCurrentCanvas->SetFocused(true);
    else
        SetFocus(nullptr);
    BuildToolOptions(tool);
    if (fToolStrip != nullptr) {
        fToolStrip->Draw();
        fToolStrip->Refresh();
    }
    RedrawCanvases();
}

// Removes the strip's children from the last to the first and deletes each one, then lays out the
// tool's icon and its script-built widgets. No tool leaves the strip empty.
void MainLayer::BuildToolOptions(ToolScript* tool)
{
    if (fToolStrip == nullptr)
        return;
    while (fToolStrip->CountChildren() > 0) {
        KW_View* child = fToolStrip->ChildAt(fToolStrip->CountChildren() - 1);
        fToolStrip->RemoveChild(child);
        delete child;
    }
    if (tool == nullptr)
        return;
    const int stripHeight = fToolStrip->Size().y;
    auto* layout = new KW_LayoutView(0, kOptionsPadding, KW_Point(0, 0), kOptionsFollow);
    int x = kOptionsPadding;
    if (tool->fIcon.IsValid()) {
        auto* icon = new KW_StaticPicture(tool->fIcon.BitmapInfo(), tool->fUILabel.Text(), kOptionsFollow);
        fToolStrip->AddChild(icon);
        // Centres the icon vertically and uses the same offset from the left. Example: a 40-pixel
        // strip and a 24-pixel icon give d = 8; the icon sits at (8, 8), and the layout starts 8
        // pixels past its right edge.
        const int d = stripHeight / 2 - tool->fIcon.Height() / 2;
        icon->MoveTo(d, d);
        x = icon->Frame().right + kOptionsPadding;
    }
    TavuView* canvas = fCurrentCanvas;
    ScriptInterface si(fDocument, canvas);
    tool->DoLayout(&si, layout);
    layout->SizeToPreferred();
    fToolStrip->AddChild(layout);
    // Centres the layout one pixel above the middle. Example: strip 40, layout 21 gives 20 - 10.5
    // - 1 = 8.5, which rounds to 9.
    const int y = static_cast<int>(std::round(stripHeight * 0.5 - layout->Size().y * 0.5 - 1.0));
    layout->MoveTo(x, y);
    tool->UpdateWidgets(&si);
}

// Button tools run at once through their code. Other tools go to the tool palette by the same code
// when the palette exists; otherwise SetTool selects them directly.
void MainLayer::ChooseTool(int index)
{
    ScriptHost* host = GetScriptHost();
    ToolScript* tool = host != nullptr ? host->ToolScriptAt(index) : nullptr;
    if (tool == nullptr)
        return;
    if (tool->fButton) {
        PostMessage(kFirstTool + index);
        return;
    }
    if (KW_Wnd* palette = ToolWindowOf(this, ToolWindow::Tools))
        palette->PostMessage(kFirstTool + index);
    else
        SetTool(tool);
}

// Stops at the first tool with that table name, whether or not it is enabled.
void MainLayer::SelectToolByName(const char* name)
{
    ScriptHost* host = GetScriptHost();
    if (host == nullptr || name == nullptr)
        return;
    for (int j = 0; j < host->CountToolScripts(); j++) {
        ToolScript* tool = host->ToolScriptAt(j);
        if (tool->fTableName == name) {
            ScriptInterface si(fDocument, fCurrentCanvas);
            if (tool->IsEnabled(&si))
                ChooseTool(j);
            return;
        }
    }
}

// Without a document, every playback button is disabled. Otherwise each is enabled by the frame
// and playback state.
void MainLayer::UpdateControls()
{
    if (auto* palette = dynamic_cast<ToolWnd*>(ToolWindowOf(this, ToolWindow::Tools)))
        palette->UpdateToolStates();
    if (fTool != nullptr) {
        ScriptInterface si(fDocument, fCurrentCanvas);
        fTool->UpdateWidgets(&si);
    }
    if (fDocument == nullptr) {
        for (KW_Button* button : fPlayButtons) {
            if (button != nullptr)
                button->Enable(false);
        }
        return;
    }
    const int frame = fDocument->CurrentFrame();
    // Example: frame 0, not playing, end frame 1 enables Play, Step Forward and Jump To End only.
    const bool enabled[kPlaybackButtons] = {frame > 0, frame > 0 && !fPlaying, fPlaying, !fPlaying,
                                            !fPlaying, frame < fEndFrame};
    for (int i = 0; i < kPlaybackButtons; i++) {
        if (fPlayButtons[i] != nullptr)
            fPlayButtons[i]->Enable(enabled[i]);
    }
    TavuLayer* layer = fDocument->CurrentLayer();
    if (layer == nullptr)
        return;
    if (layer->LayerType() == LT_VECTOR)
        static_cast<MeshLayer*>(layer)->Mesh()->FlagDanglingPoints(false);
    const bool flat = layer->IsFlat();
    // The layers panel is told only when the current layer's flatness differs from the last value
    // seen.
    if (flat != fLayerFlat) {
        fLayerFlat = flat;
        PostToToolWindow(static_cast<int>(ToolWindow::Layers), kMsgDocumentChanged);
    }
}

// --- Keys ---------------------------------------------------------------------------------------

void MainLayer::KeyDown(int key, int modifiers)
{
    // Any key stops playback. Space only stops, and does not start playing again.
    if (fPlaying) {
        PostMessage(kMsgStopPlayback);
        if (key == ' ')
            return;
    }

    // A widget of the pane (a text field of the tool options) keeps the key.
    KW_View* focus = FocusView();
    // A widget other than the current canvas keeps the key. Return and Escape instead give focus
    // to canvas entry 0, not necessarily the current canvas.
    if (focus != nullptr && focus != fCurrentCanvas) {
        if ((key == KEY_RETURN || key == KEY_ESCAPE) && fCanvases[0] != nullptr)
            fCanvases[0]->SetFocused(true);
        else
            KW_Layer::KeyDown(key, modifiers);
        return;
    }

    const bool alt = (modifiers & MOD_ALT) != 0;
    const bool ctrl = (modifiers & MOD_CONTROL) != 0;
    // Alt+C, Alt+V and Alt+Delete or Alt+Backspace become the timeline's Copy, Paste and Clear.
    // Other Alt keys go on.
    if (alt && fDocument != nullptr) {
        if (TimelineWnd* timeline = TimelineOf(this)) {
            int code = 0;
            if (key == 'c' || key == 'C')
                code = kCmdCopy;
            else if (key == 'v' || key == 'V')
                code = kCmdPaste;
            else if (key == KEY_DELETE || key == KEY_BACKSPACE)
                code = kCmdClear;
            if (code != 0) {
                timeline->PostMessage(code);
                return;
            }
        }
    }

    // A plain key of the document selects the first enabled tool with that lower-cased shortcut
    // ('T' finds 't'). The key still goes on afterwards.
    if (!alt && !ctrl && fDocument != nullptr && key > 0 && key < 256) {
        ScriptHost* host = GetScriptHost();
        const int c = std::tolower(key);
        if (host != nullptr) {
            ScriptInterface si(fDocument, fCurrentCanvas);
            for (int j = 0; j < host->CountToolScripts(); j++) {
                ToolScript* tool = host->ToolScriptAt(j);
                if (tool->fShortcut == c && tool->IsEnabled(&si)) {
                    ChooseTool(j);
                    break;
                }
            }
        }
    }

    // Without a document, Left and Right go straight to the base key handling.
    if ((key == KEY_LEFT || key == KEY_RIGHT) && fDocument == nullptr) {
        KW_Layer::KeyDown(key, modifiers);
        return;
    }
    bool goesOn = true;
    // Keys this method fully handles stop here. Keys that go on reach the current tool and then
    // the base handling.
    if (HandleKeyOfItsOwn(key, modifiers, &goesOn) && !goesOn)
        return;
    KeyToTool(key, modifiers);
    KW_Layer::KeyDown(key, modifiers);
}

// Answers true when the key has a meaning of its own. goesOn tells whether the tool and the base
// handling still get it; for example, Space does and Escape does not.
bool MainLayer::HandleKeyOfItsOwn(int key, int modifiers, bool* goesOn)
{
    const bool shift = (modifiers & MOD_SHIFT) != 0;
    const bool ctrl = (modifiers & MOD_CONTROL) != 0;
    TavuView* canvas = fCurrentCanvas;
    *goesOn = false;
    switch (key) {
    case ' ':
        if (!fPlaying) {
            // With a tool, Space plays only when the tool is not a frame-zero tool and the frame
            // is not 0. Without a tool it always plays.
            const bool plays = fTool == nullptr || (!IsFrameZeroTool(fTool) && fDocument != nullptr &&
                                                    fDocument->CurrentFrame() != 0);
            if (plays)
                PostMessage(kMsgPlay);
        }
        *goesOn = true;
        return true;
    case KEY_F5:
        if (ctrl)
            ReloadScripts();
        return true;
    case KEY_PAGEDOWN:
    case KEY_PAGEUP:
    case KEY_END:
        if (TimelineWnd* timeline = TimelineOf(this))
            timeline->KeyDown(key, modifiers);
        return true;
    case KEY_HOME:
        if (canvas != nullptr)
            canvas->ResetView(kFitFrame);
        return true;
    case KEY_TAB:
        // Only an unmodified Tab selects connected items.
        if (modifiers == 0)
            PostMessage(kCmdSelectConnected);
        return true;
    case KEY_ESCAPE:
        if (canvas != nullptr)
            canvas->ResetView(shift ? kFitSelectedPoints : kFitAllPoints);
        return true;
    case KEY_RETURN:
        PostMessage(kCmdSelectNone);
        return true;
    case KEY_LEFT:
    case KEY_RIGHT:
        // Ctrl+Left and Ctrl+Right are passed on instead of stepping.
        if (ctrl) {
            *goesOn = true;
            return true;
        }
        if (key == KEY_LEFT)
            PostMessage(shift ? static_cast<int>(kMsgRewind) : kMsgStepBack);
        else
            PostMessage(shift ? kMsgJumpToEnd : kMsgStepForward);
        return true;
    default:
        *goesOn = true;
        return false;
    }
}

// Needs a document, a canvas and a tool. The key's low byte becomes a one-character string; for
// example, 'x' gives "x". The document-changed message follows the tool's handling.
void MainLayer::KeyToTool(int key, int modifiers)
{
    TavuView* canvas = fCurrentCanvas;
    if (fDocument == nullptr || canvas == nullptr || fTool == nullptr)
        return;
    KeyEvent event;
    event.view = canvas;
    const char text[2] = {static_cast<char>(key & 0xff), '\0'};
    event.key = text;
    event.keyCode = key;
    event.shiftKey = (modifiers & MOD_SHIFT) != 0;
    event.ctrlKey = (modifiers & MOD_CONTROL) != 0;
    event.altKey = (modifiers & MOD_ALT) != 0;
    {
        ScriptInterface si(fDocument, canvas);
        fTool->OnKeyDown(&si, &event);
    }
    PostMessage(kMsgDocumentChanged);
}

// Clears the brush quality bit in the preferences and in every canvas, and drops the current tool,
// before the scripts load again. The Scripts menu is then emptied and rebuilt, and the brushes are
// freed and loaded again.
void MainLayer::ReloadScripts()
{
    gPrefs.QualityFlags &= ~kQualityBrushes;
    for (TavuView* canvas : fCanvases) {
        if (canvas != nullptr)
            canvas->SetQualityFlags(canvas->QualityFlags() & ~kQualityBrushes);
    }
    SetTool(nullptr);
    // The main window's remembered tool goes with the scripts.
    if (TavuWnd* window = MainWindowOf(this))
        window->ForgetCurrentTool();
    CloseLuaConsole();
    if (ScriptHost* host = GetScriptHost())
        host->LoadAllScripts();
    if (fMenuBar != nullptr) {
        if (KW_Menu* scripts = fMenuBar->Menu(kScriptsMenu)) {
            scripts->RemoveAllItems();
            BuildScriptsMenu(this, scripts);
        }
    }
    FreeBrushes();
    LoadBrushes();
    PostMessage(kCmdWindowTools);
    PostMessage(kCmdWindowTools);
}
