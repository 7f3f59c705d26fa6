/*
 * Implements the document: project settings, camera channels, styles, top-level layers with a
 * stacking list and a depth-sorted drawing list, and one 3D orbit view per editing-view slot.
 * Edits to the layer list go through RebuildDepthList, and frame changes go through
 * SetCurrentFrame. Both end in DepthSort, whose viewer comes from DepthViewer: the current slot's
 * orbit when its outside view is on, else the camera. Style edits walk every shape with
 * ForEachShape, and ResolveStyles re-links each shape's style pointers from its style names.
 * SelectOutsideView picks the slot whose orbit EnableOutsideView, DepthViewer and
 * GetOutsideViewMatrix read.
 */
#include "lib_tavu/tavudoc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/kw_memstream.h"
#include "foundation/kw_namedfile.h"
#include "foundation/kw_services.h"
#include "lib_tavu/depthorder.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavulayer.h"

namespace {

const float kPi = 3.14159265358979f;
const float kCameraDistance = 1.7321f;
const float kFov60 = 1.0471976f;

// Orbit of an outside view when it is switched on (and before).
const float kOrbitAngleX = -kPi / 4.0f;
const float kOrbitAngleY = kPi / 4.0f;
const float kOrbitDistance = 5.0f;

// Places the eye at (0, 0, distance), then turns it about x by angleX and then about y by angleY;
// the two turns do not commute, so swapping them moves the eye.
KW_Vector3 OrbitEye(float angleX, float angleY, float distance)
{
    KW_Vector3 eye(0.0f, 0.0f, distance);
    eye.Rotate(X_AXIS, angleX);
    eye.Rotate(Y_AXIS, angleY);
    return eye;
}

// Whether a file of that name opens; asked without blocking, so that a pipe
// of that name does not hold the program up (it is refused when read).
bool FileExists(const char* path)
{
    return KW_CheckNamedFile(path, INT64_MAX) != KW_NamedFileStatus::kMissing;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TavuDoc::TavuDoc()
    : fReadError(false),
      fVersion(kFormatVersion),
      fDirty(false),
      fCurrentFrame(0),
      fCurrentLayer(nullptr),
      fUndoIndex(0),
      fCurrentView(nullptr),
      fViewSlot(0)
{
    InitDefaults();
}

TavuDoc::~TavuDoc()
{
    // Styles before layers; the drawing order goes with the layers.
    fStyles.DeleteAllItems();
    fLayers.DeleteAllItems();
    // Only emptied: its entries are the layers fLayers has just deleted.
    fDepthList.RemoveAllItems();
    if (KW_ScriptHostService* host = KW_GetServices().ScriptHost())
        host->ForgetDocument(this);
}

// Styles and layers are not touched here, so calling it again resets only settings, camera keys,
// undo history and outside views.
void TavuDoc::InitDefaults()
{
    fReadError = false;
    fVersion = kFormatVersion;
    fDirty = false;
    fCurrentFrame = 0;
    fName.Set("Untitled.tavu");
    fCurrentLayer = nullptr;

    fUndoIndex = 0;
    for (int i = 0; i < kUndoSlots; i++) {
        fUndoLayers[i] = nullptr;
        // With fUndoIndex 0, every slot layer null and every stream released, the history is
        // empty.
        fUndoStreams[i].reset();
    }
    // A fresh scratch stream, opened for writing at the current format version, replaces any
    // earlier one.
    fScratchStream = std::make_unique<KW_MemStream>();
    fScratchStream->OpenWrite(0);
    fScratchStream->SetVersion(kFormatVersion);

    fCurrentView = nullptr;
    fViewSlot = 0;
    for (int i = 0; i < kOutsideViewSlots; i++) {
        fSlotViews[i] = nullptr;
        fOutsideOn[i] = false;
        fOrbitAngleX[i] = kOrbitAngleX;
        fOrbitAngleY[i] = kOrbitAngleY;
        fOrbitDistance[i] = kOrbitDistance;
        fOrbitTarget[i].Set(0.0f, 0.0f, 0.0f);
    }

    fWidth = 320;
    fHeight = 240;
    fStartFrame = 1;
    fEndFrame = 72;
    fFps = 24.0f;
    fBackColor = MakeColor(255, 255, 255, 255);
    fNoiseGrain = 0;
    fAllow3D = true;
    fDepthSort = false;
    fDistanceSort = false;
    fDofOn = false;
    fDofDistance = 2.0f;
    fDofRange = 1.0f;
    fDofBlur = 0.05f;
    fStereoSeparation = -1.0f;
    fExtraSwfFrame = false;

    fCameraTrack.SetValue(0, KW_Vector3(0.0f, 0.0f, kCameraDistance));
    fCameraZoom.SetValue(0, 1.0f);
    fCameraRoll.SetValue(0, 0.0f);
    fCameraPanTilt.SetValue(0, KW_Vector2(0.0f, 0.0f));
}

// ---------------------------------------------------------------------------
// Accessors

void TavuDoc::SetPath(const char* path)
{
    fPath = path;
    fName = fPath.AfterLast('/');
}

void TavuDoc::GetShape(int* width, int* height) const
{
    if (width)
        *width = fWidth;
    if (height)
        *height = fHeight;
}

void TavuDoc::SetShape(int width, int height)
{
    if (fRangeAndShapeHeld)
        return;
    fWidth = width;
    fHeight = height;
}

float TavuDoc::AspectRatio() const
{
    return static_cast<float>(fWidth) / static_cast<float>(fHeight);
}

int TavuDoc::EndFrame()
{
    // Example: a stored 0 with the last key at frame 48 answers 48; a stored 72 answers 72.
    return fEndFrame > 0 ? fEndFrame : AnimDuration();
}

void TavuDoc::SetDepthSort(bool on)
{
    fDepthSort = on;
    RebuildDepthList();
}

bool TavuDoc::GetDepthOfField(float* focusDistance, float* focusRange, float* blurLimit) const
{
    if (focusDistance)
        *focusDistance = fDofDistance;
    if (focusRange)
        *focusRange = fDofRange;
    if (blurLimit)
        *blurLimit = fDofBlur;
    return fDofOn;
}

void TavuDoc::SetDepthOfField(bool on, float focusDistance, float focusRange, float blurLimit)
{
    fDofOn = on;
    fDofDistance = focusDistance;
    fDofRange = focusRange;
    fDofBlur = blurLimit;
}

const char* TavuDoc::Soundtrack(bool preferMp3)
{
    // A companion is looked for only next to a soundtrack whose name has an
    // extension: a bare ".mp3" would name an unrelated file of the current
    // folder.
    if (!preferMp3 || fSoundtrack.FindLastChar('.') <= fSoundtrack.FindLastChar('/'))
        return fSoundtrack.Text();
    // Example: "clips/take.wav" gives the stem "clips/take" and tries "clips/take.mp3", then
    // "clips/take.MP3"; a soundtrack already ending in ".mp3" finds itself.
    KW_String stem = fSoundtrack.BeforeLast('.');
    const char* const extensions[2] = {".mp3", ".MP3"};
    for (const char* ext : extensions) {
        KW_String candidate = stem + ext;
        if (FileExists(candidate.Text())) {
            // Kept in a member because candidate dies on return; the returned text stays valid
            // until a later call stores another answer.
            fSoundtrackAnswer = candidate;
            return fSoundtrackAnswer.Text();
        }
    }
    return fSoundtrack.Text();
}

// ---------------------------------------------------------------------------
// Layers

TavuLayer* TavuDoc::Layer(int i) const
{
    if (i < 0 || i >= fLayers.CountItems()) {
        KW_GetServices().ConsolePrintError("TavuDoc:Layer - out of range");
        return nullptr;
    }
    return fLayers.GetItem(i);
}

TavuLayer* TavuDoc::LayerByDepth(int i) const
{
    if (i < 0 || i >= fDepthList.CountItems()) {
        KW_GetServices().ConsolePrintError("TavuDoc:LayerByDepth - out of range");
        return nullptr;
    }
    return fDepthList.GetItem(i);
}

TavuLayer* TavuDoc::LayerByName(const char* name) const
{
    KW_String wanted(name);
    for (int i = 0; i < fLayers.CountItems(); i++) {
        TavuLayer* layer = fLayers.GetItem(i);
        // The first layer in stacking order whose name compares equal wins; layers inside groups
        // are not searched.
        if (wanted == layer->Name())
            return layer;
    }
    return nullptr;
}

int TavuDoc::LayerID(TavuLayer* layer) const
{
    return layer ? fLayers.IndexOf(layer) : -1;
}

bool TavuDoc::AddLayer(TavuLayer* layer)
{
    if (!layer)
        return false;
    // The layer learns its document before it is listed, and RebuildDepthList then re-sorts with
    // it included.
    layer->SetDocument(this);
    fLayers.AddItem(layer);
    RebuildDepthList();
    layer->SetCurFrame(fCurrentFrame);
    return true;
}

void TavuDoc::InsertLayer(TavuLayer* layer, TavuLayer* other, bool after)
{
    if (!layer)
        return;
    layer->SetDocument(this);
    // With other absent, LayerID gives -1: after makes index 0 (bottom of the stack), otherwise
    // -1. Example: other at index 2 gives 2 before it, 3 after it.
    int index = LayerID(other) + (after ? 1 : 0);
    fLayers.InsertItem(layer, index);
    RebuildDepthList();
}

void TavuDoc::RemoveLayer(TavuLayer* layer)
{
    // A null layer, or one not in the top-level list (such as a layer inside a group), is left
    // alone.
    if (LayerID(layer) < 0)
        return;
    fLayers.RemoveValue(layer);
    RebuildDepthList();
}

void TavuDoc::SetCurrentLayer(TavuLayer* layer)
{
    if (!layer)
        return;
    // On the first selection, only the new layer's pose is reset.
    if (!fCurrentLayer) {
        layer->ActivatePose(nullptr, true);
    } else {
        // Poses survive only when one layer contains the other and both show the same pose name.
        // Example: moving from a group to its child with an equal pose keeps it; moving to an
        // unrelated layer resets both to no pose.
        bool related = layer->ContainsLayer(fCurrentLayer) || fCurrentLayer->ContainsLayer(layer);
        KW_String oldPose(fCurrentLayer->CurrentPose());
        if (!related || oldPose != layer->CurrentPose()) {
            fCurrentLayer->ActivatePose(nullptr, true);
            layer->ActivatePose(nullptr, true);
        }
    }
    fCurrentLayer = layer;
    // Selecting a layer also makes it visible.
    layer->SetVisible(true);
}

// ---------------------------------------------------------------------------
// Time

void TavuDoc::SetCurrentFrame(int frame)
{
    // Camera, styles and layers move first because DepthSort reads layer transforms and the camera
    // at the new frame.
    fCurrentFrame = frame;
    fCameraTrack.SetCurFrame(frame);
    fCameraZoom.SetCurFrame(frame);
    fCameraRoll.SetCurFrame(frame);
    fCameraPanTilt.SetCurFrame(frame);
    for (int i = 0; i < fStyles.CountItems(); i++)
        fStyles.GetItem(i)->SetCurFrame(frame);
    for (int i = 0; i < fLayers.CountItems(); i++)
        fLayers.GetItem(i)->SetCurFrame(frame);
    DepthSort();
}

// Pushes the unchanged frame through every channel and layer again and re-sorts, picking up edits
// to their keys.
void TavuDoc::UpdateCurFrame()
{
    SetCurrentFrame(fCurrentFrame);
}

// The largest duration over the top-level layers and the four camera channels; a document without
// keys answers 0.
int TavuDoc::AnimDuration()
{
    int duration = 0;
    for (int i = 0; i < fLayers.CountItems(); i++) {
        int d = fLayers.GetItem(i)->AnimDuration();
        if (d > duration)
            duration = d;
    }
    const AnimChannel* camera[4] = {&fCameraTrack, &fCameraZoom, &fCameraRoll, &fCameraPanTilt};
    for (const AnimChannel* c : camera) {
        int d = c->Duration();
        if (d > duration)
            duration = d;
    }
    return duration;
}

void TavuDoc::ClearAnimation()
{
    for (int i = 0; i < fLayers.CountItems(); i++)
        fLayers.GetItem(i)->ClearAnimation(true);
    fCameraTrack.Clear();
    fCameraZoom.Clear();
    fCameraRoll.Clear();
    fCameraPanTilt.Clear();
}

// ---------------------------------------------------------------------------
// Depth order

void TavuDoc::RebuildDepthList()
{
    // Copies the stacking order, so with depth sorting off the drawing order equals the stacking
    // order.
    fDepthList.RemoveAllItems();
    for (int i = 0; i < fLayers.CountItems(); i++)
        fDepthList.AddItem(fLayers.GetItem(i));
    DepthSort();
}

void TavuDoc::DepthViewer(KW_Vector3* eye, KW_Vector3* direction) const
{
    KW_Vector3 e;
    KW_Vector3 d;
    int s = fViewSlot;
    // Outside view: the viewer is the orbit eye, looking towards the slot's target.
    if (fOutsideOn[s]) {
        e = OrbitEye(fOrbitAngleX[s], fOrbitAngleY[s], fOrbitDistance[s]);
        d = fOrbitTarget[s] - e;
    } else {
        // Camera view: -z turned about x by the pan-tilt x, then about y by the pan-tilt y.
        e = fCameraTrack.value;
        d.Set(0.0f, 0.0f, -1.0f);
        d.Rotate(X_AXIS, fCameraPanTilt.value.x);
        d.Rotate(Y_AXIS, fCameraPanTilt.value.y);
    }
    // Normalised so that a dot product with it measures distance along the view direction.
    d.NormMe();
    if (eye)
        *eye = e;
    if (direction)
        *direction = d;
}

void TavuDoc::DepthSort()
{
    KW_Vector3 eye;
    KW_Vector3 dir;
    DepthViewer(&eye, &dir);

    int n = fDepthList.CountItems();
    std::vector<float> depth(n);
    std::vector<bool> immune(n);
    for (int i = 0; i < n; i++) {
        TavuLayer* layer = fDepthList.GetItem(i);
        KW_Matrix m;
        layer->GetFullTransform(fCurrentFrame, m, nullptr);
        KW_Vector2 o = layer->Origin();
        KW_Vector3 p(o.x, o.y, 0.0f);
        m.Transform(p);
        p -= eye;
        // Distance sort uses the straight-line distance to the layer's transformed origin,
        // otherwise the signed distance along the view direction.
        depth[i] = fDistanceSort ? p.Mag() : p.Dot(dir);
        immune[i] = layer->IsImmuneToCamera();
        int type = layer->LayerType();
        // Group and bone layers sort their children on every call, even with depth sorting off.
        if (type == LT_GROUP || type == LT_BONE)
            static_cast<GroupLayer*>(layer)->DepthSort(this);
    }

    // Without depth sorting the depths are computed, but the list keeps its order.
    if (!fDepthSort)
        return;
    // Farthest first; camera-immune layers keep their places and the others
    // move past them.
    std::vector<int> slots;
    std::vector<float> movable;
    // Layers are copied first because SetItem overwrites list entries that later iterations still
    // read.
    std::vector<TavuLayer*> layers(n);
    for (int i = 0; i < n; i++) {
        layers[i] = fDepthList.GetItem(i);
        if (!immune[i]) {
            slots.push_back(i);
            movable.push_back(depth[i]);
        }
    }
    // order[j] indexes movable and slots, naming the layer for the j-th movable slot. Example:
    // three layers with layer 1 immune give slots {0, 2}; an order {1, 0} puts layer 2 in slot 0
    // and layer 0 in slot 2, while layer 1 stays in slot 1.
    const std::vector<int> order = InsertionDepthOrder(movable);
    for (size_t j = 0; j < slots.size(); j++)
        fDepthList.SetItem(slots[j], layers[slots[order[j]]]);
}

// ---------------------------------------------------------------------------
// Styles

T_Style* TavuDoc::Style(int i) const
{
    // Unlike Layer, an index out of range prints nothing.
    if (i < 0 || i >= fStyles.CountItems())
        return nullptr;
    return fStyles.GetItem(i);
}

T_Style* TavuDoc::StyleByName(const char* name) const
{
    KW_String wanted(name);
    for (int i = 0; i < fStyles.CountItems(); i++) {
        T_Style* style = fStyles.GetItem(i);
        if (style->fName == wanted)
            return style;
    }
    return nullptr;
}

void TavuDoc::AddStyle(T_Style* style)
{
    // Null is ignored, and names are not checked for duplicates, so StyleByName finds the earlier
    // of two equal names.
    if (style)
        fStyles.AddItem(style);
}

// Calls f on every shape of every vector layer of the tree (every top-level
// layer's tree for a null layer); f answers false to stop the walk.
template <class F> void TavuDoc::ForEachShape(TavuLayer* layer, F f)
{
    // Holds f by reference along with a stopped flag; every loop checks the flag, so one false
    // answer ends the walk across all levels of recursion, not only the current mesh.
    struct Walker {
        F& visit;
        bool stopped = false;

        void Layer(TavuLayer* l)
        {
            if (stopped || !l)
                return;
            // Group-type layers recurse into their children, vector layers visit their mesh's
            // shapes, and other layer types are skipped.
            if (l->IsGroupType()) {
                GroupLayer* g = static_cast<GroupLayer*>(l);
                for (int i = 0; i < g->CountLayers() && !stopped; i++)
                    Layer(g->Layer(i));
            } else if (l->LayerType() == LT_VECTOR) {
                T_Mesh* mesh = static_cast<MeshLayer*>(l)->Mesh();
                for (int i = 0; i < mesh->GetNumShapes() && !stopped; i++) {
                    if (!visit(mesh->GetShape(i)))
                        stopped = true;
                }
            }
        }
    };
    Walker w{f};
    if (layer) {
        w.Layer(layer);
    } else {
        // A null layer walks each top-level tree in stacking order; stopped carries over from one
        // tree to the next.
        for (int i = 0; i < fLayers.CountItems(); i++)
            w.Layer(fLayers.GetItem(i));
    }
}

bool TavuDoc::IsStyleUsed(T_Style* style, TavuLayer* layer)
{
    if (!style)
        return false;
    bool used = false;
    ForEachShape(layer, [&](T_Shape* s) {
        if (s->fFillStyle == style || s->fLineStyle == style)
            used = true;
        // Answering !used stops the walk at the first shape that uses the style as its fill or its
        // line.
        return !used;
    });
    return used;
}

void TavuDoc::ResolveStyles(TavuLayer* layer)
{
    ForEachShape(layer, [this](T_Shape* s) {
        // An empty name clears the link; a name that matches no style also ends as null through
        // StyleByName.
        s->fFillStyle = s->fFillStyleName.IsEmpty() ? nullptr : StyleByName(s->fFillStyleName.Text());
        s->fLineStyle = s->fLineStyleName.IsEmpty() ? nullptr : StyleByName(s->fLineStyleName.Text());
        return true;
    });
}

void TavuDoc::RenameStyle(const char* oldName, const char* newName, TavuLayer* layer)
{
    // Copies: the names may be the texts of a style or shape changed here.
    KW_String from(oldName);
    KW_String to(newName);
    // Fill and line names are matched exactly; the style pointers are not changed here.
    ForEachShape(layer, [&](T_Shape* s) {
        if (s->fFillStyleName == from)
            s->fFillStyleName.Set(to);
        if (s->fLineStyleName == from)
            s->fLineStyleName.Set(to);
        return true;
    });
    // Only a whole-document rename re-links pointers from the new names; with a layer given, only
    // the names change.
    if (!layer)
        ResolveStyles(nullptr);
}

void TavuDoc::DeleteStyle(T_Style* style, TavuLayer* layer)
{
    if (!style)
        return;
    // Name and pointer are both cleared, so a later ResolveStyles cannot link the shape to a style
    // of that name again.
    ForEachShape(layer, [style](T_Shape* s) {
        if (s->fFillStyle == style) {
            s->fFillStyle = nullptr;
            s->fFillStyleName.Set("");
        }
        if (s->fLineStyle == style) {
            s->fLineStyle = nullptr;
            s->fLineStyleName.Set("");
        }
        return true;
    });
    if (!layer) {
        // Only a whole-document delete takes the style out of the list; ResolveStyles then
        // re-links every shape by name.
        fStyles.RemoveValue(style);
        ResolveStyles(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Outside views

void TavuDoc::SelectOutsideView(KW_View* view)
{
    fCurrentView = view;
    // Scans in order: the view's own slot wins; otherwise it claims the first empty slot with the
    // outside view off, and the orbit values already in that slot stay as they are.
    for (int i = 0; i < kOutsideViewSlots; i++) {
        if (fSlotViews[i] == view) {
            fViewSlot = i;
            return;
        }
        if (!fSlotViews[i]) {
            fViewSlot = i;
            fSlotViews[i] = view;
            fOutsideOn[i] = false;
            return;
        }
    }
    // With all four slots held by other views, every slot is freed and turned off, and the view
    // takes slot 0. Example: selecting a fifth view drops the slots of the first four.
    for (int i = 0; i < kOutsideViewSlots; i++) {
        fSlotViews[i] = nullptr;
        fOutsideOn[i] = false;
    }
    fViewSlot = 0;
    fSlotViews[0] = view;
}

bool TavuDoc::IsOutsideViewEnabled() const
{
    return fOutsideOn[fViewSlot];
}

void TavuDoc::EnableOutsideView(bool on)
{
    int s = fViewSlot;
    // With 3D disallowed, the outside view is forced off whatever on says.
    if (!fAllow3D) {
        fOutsideOn[s] = false;
    } else {
        fOutsideOn[s] = on;
        if (on) {
            // Turning on resets the orbit to its defaults, then fits it to the scene.
            fOrbitTarget[s].Set(0.0f, 0.0f, 0.0f);
            fOrbitAngleX[s] = kOrbitAngleX;
            fOrbitAngleY[s] = kOrbitAngleY;
            fOrbitDistance[s] = kOrbitDistance;

            KW_BBox box;
            // The box always holds the world origin, so an empty document still yields a box.
            box.Include(KW_Vector3(0.0f, 0.0f, 0.0f));
            for (int i = 0; i < fLayers.CountItems(); i++) {
                TavuLayer* layer = fLayers.GetItem(i);
                // Hidden layers and camera-immune layers do not widen the box.
                if (!layer->IsVisible() || layer->IsImmuneToCamera())
                    continue;
                // World position, without the camera's projection.
                KW_Matrix m;
                layer->GetFullTransform(fCurrentFrame, m, nullptr);
                KW_Vector2 o = layer->Origin();
                KW_Vector3 p(o.x, o.y, 0.0f);
                m.Transform(p);
                box.Include(p);
            }
            KW_Vector3 cam = fCameraTrack.GetValue(fCurrentFrame);
            box.Include(cam);
            // The camera and its mirror image through the origin both widen the box. Example: only
            // the default camera at (0, 0, 1.7321) spans z from -1.7321 to 1.7321, giving target
            // (0, 0, 0) and distance 3.4642 + 2 = 5.4642.
            box.Include(cam * -1.0f);
            fOrbitTarget[s] = (box.fMin + box.fMax) / 2.0f;
            fOrbitDistance[s] = (box.fMax - box.fMin).Mag() + 2.0f;
        }
    }
    // Re-sorted because DepthViewer now answers from the changed slot.
    DepthSort();
}

// Stores the orbit in the current slot only; it neither turns the outside view on nor re-sorts.
void TavuDoc::SetOutsideView(float angleX, float angleY, float distance)
{
    fOrbitAngleX[fViewSlot] = angleX;
    fOrbitAngleY[fViewSlot] = angleY;
    fOrbitDistance[fViewSlot] = distance;
}

bool TavuDoc::GetOutsideView(float* angleX, float* angleY, float* distance, KW_Vector3* target) const
{
    int s = fViewSlot;
    if (angleX)
        *angleX = fOrbitAngleX[s];
    if (angleY)
        *angleY = fOrbitAngleY[s];
    if (distance)
        *distance = fOrbitDistance[s];
    if (target)
        *target = fOrbitTarget[s];
    return fOutsideOn[s];
}

void TavuDoc::GetOutsideViewMatrix(KW_Matrix* m) const
{
    if (!m)
        return;
    // Stays the identity when the current slot's outside view is off.
    m->Identity();
    int s = fViewSlot;
    if (!fOutsideOn[s])
        return;
    // The eye is offset by the target, so the orbit circles the target.
    KW_Vector3 eye = OrbitEye(fOrbitAngleX[s], fOrbitAngleY[s], fOrbitDistance[s]) + fOrbitTarget[s];
    // Near plane 0.1, far plane 10000, aspect 1.
    m->Perspective(kFov60, 0.1f, 10000.0f, 1.0f);
    m->LookAt(eye, fOrbitTarget[s]);
}
