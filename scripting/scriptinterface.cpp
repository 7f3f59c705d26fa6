/*
 * The script API's program side: ScriptInterface binds one call of a script to a document, an
 * optional view, the document's current frame and layer, and through them the layer's mesh,
 * skeleton or 3D mesh. Editing calls change that document in place and then ask the main window,
 * by posted messages, to redraw or update. When fLimits is set, each call that would add layers,
 * points, shape edges, keys or work asks it first and returns without changing anything if
 * refused. The grid and the twin-shape question reach the code through two replaceable function
 * seams. Free helpers build shapes from a mesh's selection and estimate the cost of building text.
 */
#include "scripting/scriptinterface.h"

#include <algorithm>

#include "foundation/kw_interp.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_services.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/t_style.h"
#include "ui/kw_alert.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/defaultstyleshape.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/textshapebuilder.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_fontlist.h"
#include "ui/kw_luahost.h"
#include "ui/kw_textlist.h"
#include "ui/kw_wnd.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The work of building text, in a layer script's instructions (measured
// against a Lua loop of the sandbox, about 4 ns an instruction): per point
// made (with its curvature channel); shape edges, group points or shape
// flags walked a step (a compare or a store each); per point or curve of a
// glyph that its fill walks; per point, curve, group or shape of the mesh
// that each of the walks over the whole mesh visits (scattered objects:
// cache misses).
const int64_t kTextStepsPerPoint = 160;
// Divides the visits counted below, so that four short visits cost one instruction step.
const int64_t kShortVisitsPerStep = 4;
const int64_t kFillStepsPerVisit = 12;
const int64_t kMeshStepsPerVisit = 24;
// The whole mesh is walked to select, to flag dangling points and to tidy.
const int64_t kWholeMeshWalks = 3;
// A fill needs more closed edges than this.
const int kMinClosedEdgesOfFill = 2;
// The bone index of a point that follows the weighted warp of all bones.
const int kWeightedByAllBones = -2;

// The fallback grid source, a default ScriptGrid. SetScriptGridSource also uses it as the mark
// that no other source is installed.
ScriptGrid DefaultGrid()
{
    return ScriptGrid();
}

// Function-local static: it is initialised on first use, and changed only through
// SetScriptGridSource.
ScriptGridSource& GridSource()
{
    static ScriptGridSource source = DefaultGrid; // main-thread seam, set at start-up
    return source;
}

// Bone and switch layers both carry a skeleton; Skeleton and ParentSkeleton cast either kind to
// BoneLayer.
bool IsSkeletonLayer(const TavuLayer* layer)
{
    return layer != nullptr && (layer->LayerType() == LT_BONE || layer->LayerType() == LT_SWITCH);
}

// Only LT_VECTOR layers have a mesh here. Any other type, or null, gives null, so Mesh() and the
// calls built on it do nothing.
MeshLayer* AsVectorLayer(TavuLayer* layer)
{
    if (layer == nullptr || layer->LayerType() != LT_VECTOR)
        return nullptr;
    return static_cast<MeshLayer*>(layer);
}

// Evaluates a particle group again after a child left or joined it.
void ReevaluateParticleParent(GroupLayer* parent, TavuDoc* doc)
{
    // Only particle groups are evaluated again. The layer is set to frame 0 first, then to the
    // document's frame when that is not 0. CreateNewLayer, DuplicateLayer and AddPointKeyframe use
    // the same order.
    if (parent == nullptr || parent->LayerType() != LT_PARTICLE)
        return;
    parent->SetCurFrame(0);
    if (doc != nullptr && doc->CurrentFrame() != 0)
        parent->SetCurFrame(doc->CurrentFrame());
}

// A layer with no parent is removed from the document's top level. With no parent and a null
// document, nothing happens. PlaceLayerInGroup passes reevaluate false, so the old particle parent
// is left as it was.
void TakeOutOfParent(TavuLayer* layer, TavuDoc* doc, bool reevaluate)
{
    if (GroupLayer* parent = layer->Parent()) {
        parent->RemoveLayer(layer);
        if (reevaluate)
            ReevaluateParticleParent(parent, doc);
    } else if (doc != nullptr) {
        doc->RemoveLayer(layer);
    }
}

bool AskAboutTwin()
{
    KW_Services& services = KW_GetServices();
    const int answer = Alert(
        KW_LuaHost::MainWindow(), ALERT_QUESTION,
        services.GetString(4900, "You are about to create a new shape that sits on top of an older one."),
        services.GetString(4901, "Would you rather just modify the older shape's color, style, etc?"),
        services.GetString(4902, "(Recommendation: Yes)"), services.GetString(102, "Yes"),
        services.GetString(103, "No"), nullptr);
    // Button 0 is "Yes", so true means the older shape is modified and no new one is added.
    return answer == 0;
}

ScriptShapeQuestion& ShapeQuestion()
{
    // The default question shows the alert. SetScriptShapeQuestion can put another function in its
    // place.
    static ScriptShapeQuestion question = AskAboutTwin; // main-thread seam
    return question;
}

// Edges are compared index by index, so the same edges in another order count as different.
bool SameEdges(const T_Shape* a, const T_Shape* b)
{
    if (a->GetNumEdges() != b->GetNumEdges())
        return false;
    for (int i = 0; i < a->GetNumEdges(); i++) {
        int ca = 0, sa = 0, cb = 0, sb = 0;
        a->GetEdge(i, ca, sa);
        b->GetEdge(i, cb, sb);
        if (ca != cb || sa != sb)
            return false;
    }
    return true;
}

// The shape is invisible before frame and shows from it on.
void KeyFromFrame(AnimColor& channel, int frame)
{
    // Turns key 0 into a step key, then reads both values before any key changes. Example with
    // frame 10 and an opaque colour c at key 0: key 10 becomes c and key 0 becomes c with alpha 0,
    // so the shape is hidden on frames 0 to 9.
    channel.SetKeyInterp(0, INTERP_STEP, -1.0f, -1.0f);
    const rgb_color atFrame = channel.GetValue(frame).AsColorStruct();
    rgb_color atZero = channel.GetValue(0).AsColorStruct();
    atZero.a = 0;
    channel.SetValue(frame, atFrame);
    channel.SetValue(0, atZero);
}

// What deleting a point walks besides its curve: every shape's edges and
// every group's points.
int64_t PointDeletionVisits(T_Mesh* mesh)
{
    // The sum of every shape's edge count and every group's point count.
    int64_t visits = 0;
    for (int i = 0; i < mesh->GetNumShapes(); i++)
        visits += mesh->GetShape(i)->GetNumEdges();
    for (int i = 0; i < mesh->GetNumGroups(); i++)
        visits += mesh->GetGroup(i)->GetNumPoints();
    return visits;
}

} // namespace

// Estimates, in instruction steps, what building text into mesh costs; it is 0 for a null mesh.
// Example on an empty mesh with 100 points, 2 glyphs, 3 contours and oneShape false: fills 2,
// shapes 2, deletion 100, whole 102. The result is 16000 + 304/4 + 1200 + 3*102*24, which is
// 24620.
int64_t TextBuildWork(T_Mesh* mesh, int64_t points, int64_t glyphs, int64_t contours, bool oneShape)
{
    if (mesh == nullptr)
        return 0;
    // Each point is made once, its curve and itself looked up from the end
    // of the mesh's lists. Closing a contour deletes its doubled last point,
    // which walks the edges of every shape then standing (those of the
    // letters filled before, at most one a point) and the groups. Each fill
    // walks the points and curves of its own glyph (or of the text) a few
    // times and clears every shape's selection.
    const int64_t fills = oneShape ? 1 : glyphs;
    // The shapes standing once every fill is made: those there now plus one per fill.
    const int64_t shapes = mesh->GetNumShapes() + fills;
    // With a shape per glyph, the letters filled earlier add up to one edge per point to each
    // deletion walk. With one shape, nothing is filled until the end.
    const int64_t deletion = PointDeletionVisits(mesh) + (oneShape ? 0 : points);
    const int64_t whole =
        mesh->GetNumPoints() + mesh->GetNumCurves() + mesh->GetNumGroups() + shapes + points;
    return points * kTextStepsPerPoint + (contours * deletion + fills * shapes) / kShortVisitsPerStep +
           points * kFillStepsPerVisit + kWholeMeshWalks * whole * kMeshStepsPerVisit;
}

// Installs question; null restores the alert. It returns the function replaced, or null when that
// was the alert, so passing the return value back restores the earlier state.
ScriptShapeQuestion SetScriptShapeQuestion(ScriptShapeQuestion question)
{
    ScriptShapeQuestion previous = ShapeQuestion();
    ShapeQuestion() = question != nullptr ? question : AskAboutTwin;
    return previous == AskAboutTwin ? nullptr : previous;
}

// Uses a default AppendedSelection as the start of the range to walk.
int CreateShapeFromSelection(bool fill, T_Mesh* mesh, int frame, float height)
{
    return CreateShapeFromSelection(fill, mesh, frame, height, AppendedSelection());
}

int CreateShapeFromSelection(bool fill, T_Mesh* mesh, int frame, float height, const AppendedSelection& from)
{
    if (mesh == nullptr)
        return -1;
    // A negative first curve is clamped to 0.
    const int firstCurve = std::max(0, from.firstCurve);
    // The closed count below reads the segments' dangling flags. This call runs before the count
    // and again on each way out.
    mesh->FlagDanglingPoints(false, from.firstPoint);
    int selected = 0;
    int closed = 0;
    for (int c = firstCurve; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            if (!curve->IsSegmentSelected(s))
                continue;
            selected++;
            closed += curve->IsSegmentDangling(s) ? 0 : 1;
        }
    }
    int result = -1;
    // Nothing selected gives -1. A fill needs more than two closed segments: a fill with 2 closed
    // segments gives -1, while an outline of the same selection is made.
    if (selected == 0 || (fill && closed <= kMinClosedEdgesOfFill)) {
        mesh->FlagDanglingPoints(false, from.firstPoint);
        return result;
    }

    auto shape = std::make_unique<T_Shape>(frame);
    shape->fMyStyle.fFillCol.SetValue(0, gPrefs.TavuColFill);
    // A line width of one over the document height; height 0 gives width 0. DefaultStyleShape,
    // when set, then overrides these style values.
    shape->fMyStyle.fLineWidth = height > 0.0f ? 1.0f / height : 0.0f;
    shape->fMyStyle.fLineCol.SetValue(0, gPrefs.TavuColLine);
    if (DefaultStyleShape != nullptr)
        shape->CopyStyleProperties(DefaultStyleShape);
    shape->SetCurFrame(frame);
    shape->fHasFill = fill;
    // Whether a fill may be added later is recorded for outlines as well.
    shape->fFillAllowed = closed > kMinClosedEdgesOfFill;
    shape->fHasOutline = true;
    if (frame > 0) {
        KeyFromFrame(shape->fMyStyle.fFillCol, frame);
        KeyFromFrame(shape->fMyStyle.fLineCol, frame);
    }
    for (int c = firstCurve; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++) {
            if (curve->IsSegmentSelected(s))
                shape->AddEdge(c, s);
        }
    }
    // Every older shape is deselected, so only a twin chosen below ends up selected.
    for (int i = 0; i < mesh->GetNumShapes(); i++)
        mesh->GetShape(i)->fSelected = false;

    // When gOpenOutline is set and fill is asked, no shape is added. Then the first shape in the
    // mesh decides: a non-twin ends the walk, and a twin is only offered for modification.
    // Otherwise non-twins are skipped, and the first twin asks the question. Yes selects that
    // older shape and returns its index; no adds the new shape.
    const bool mayAdd = !(gOpenOutline && fill);
    bool add = mayAdd;
    // A twin has the same edges, so none stands before from.firstShape;
    // when no shape may be added the first one decides.
    for (int i = mayAdd ? std::max(0, from.firstShape) : 0; i < mesh->GetNumShapes(); i++) {
        T_Shape* older = mesh->GetShape(i);
        const bool twin = older->fHasFill && SameEdges(older, shape.get());
        if (!twin) {
            if (!mayAdd) {
                add = false;
                break;
            }
            continue;
        }
        // The question is asked at most once, for the first twin found.
        if (ShapeQuestion()()) {
            older->fSelected = true;
            add = false;
            result = i;
        }
        break;
    }
    // The mesh takes ownership only here; in every other case the unique_ptr frees the new shape.
    if (add) {
        mesh->AddShape(shape.release());
        result = mesh->GetNumShapes() - 1;
    }
    mesh->FlagDanglingPoints(false, from.firstPoint);
    return result;
}

// The same swap rule as SetScriptShapeQuestion: null restores DefaultGrid, and the default is
// returned as null.
ScriptGridSource SetScriptGridSource(ScriptGridSource source)
{
    ScriptGridSource previous = GridSource();
    GridSource() = source != nullptr ? source : DefaultGrid;
    return previous == DefaultGrid ? nullptr : previous;
}

// With no main window the message is dropped.
void ScriptPostToMainWindow(int32_t what)
{
    if (KW_Wnd* window = KW_LuaHost::MainWindow())
        window->PostMessage(what);
}

void Redraw()
{
    ScriptPostToMainWindow(kScriptMsgRedraw);
}

void NewKeyframe(int id)
{
    // Ids outside kScriptMsgFirstNewKey..kScriptMsgLastNewKey are ignored.
    if (id >= kScriptMsgFirstNewKey && id <= kScriptMsgLastNewKey)
        ScriptPostToMainWindow(id);
}

// Takes the frame and layer from the document. The grid size is divided by half the document
// height; for example, size 20 at height 480 gives 20/240, about 0.083. A height of 0 or 1 makes
// half 0, so the grid size is 0 and SnapToGrid does nothing. Every count starts at -1, meaning not
// yet computed.
ScriptInterface::ScriptInterface(TavuDoc* doc, TavuView* view) : fDoc(doc), fView(view)
{
    if (fDoc != nullptr) {
        fFrame = fDoc->CurrentFrame();
        fLayer = fDoc->CurrentLayer();
    }
    const ScriptGrid grid = GridSource()();
    fGridOn = grid.on && grid.snapping;
    int width = 0;
    int height = 0;
    if (fDoc != nullptr)
        fDoc->GetShape(&width, &height);
    const int half = height / 2;
    fGridSize = half != 0 ? static_cast<float>(grid.size) / static_cast<float>(half) : 0.0f;
    for (int32_t& count : fCounts)
        count = -1;
}

ScriptInterface::~ScriptInterface() = default;

// Height as a float, 0 with no document. PixelToDoc and DocToPixel divide and multiply by it.
float ScriptInterface::DocHeight() const
{
    int width = 0;
    int height = 0;
    if (fDoc != nullptr)
        fDoc->GetShape(&width, &height);
    return static_cast<float>(height);
}

// A layer script runs while its document is evaluated at a frame: moving
// the document would evaluate every layer, and run every layer script,
// again from inside this one. It changes only its own frame.
void ScriptInterface::SetCurFrame(int frame)
{
    // fFrame is updated even when the move is refused, so later calls of this interface use the
    // new frame.
    fFrame = frame;
    if (fLimits != nullptr) {
        fLimits->RefuseFrameMove(frame);
        return;
    }
    if (fDoc != nullptr)
        fDoc->SetCurrentFrame(frame);
}

void ScriptInterface::UpdateUI()
{
    ScriptPostToMainWindow(kScriptMsgDocumentChanged);
}

void ScriptInterface::NewKeyframe(int id)
{
    ::NewKeyframe(id);
}

void ScriptInterface::UpdateSelectedChannels()
{
    ScriptPostToMainWindow(kScriptMsgSelectedChannels);
}

// No limit is asked here; the document's current layer changes as well.
void ScriptInterface::SetSelLayer(TavuLayer* layer)
{
    fLayer = layer;
    if (fDoc != nullptr)
        fDoc->SetCurrentLayer(layer);
}

// Whether a layer script may add count more layers to the document; counts
// them when it may.
bool ScriptInterface::MayAddLayers(int count)
{
    // Counting is a side effect, so each addition must ask exactly once.
    return fLimits == nullptr || fLimits->MayAddLayers(count);
}

// Inserts the new layer next to the current one, in the current layer's parent or at the top
// level. The name counts the siblings before insertion; with 3 layers in the parent it is "Layer
// 4". Size-dependent values are divided by the document height, or by 1 when that is 0. The new
// layer becomes current and an undo step is prepared.
TavuLayer* ScriptInterface::CreateNewLayer(int type)
{
    if (fDoc == nullptr || !MayAddLayers(1))
        return nullptr;
    TavuLayer* current = fDoc->CurrentLayer();
    const float h = DocHeight() > 0.0f ? DocHeight() : 1.0f;
    GroupLayer* parent = current != nullptr ? current->Parent() : nullptr;
    const int n = parent != nullptr ? parent->CountLayers() : fDoc->CountLayers();

    // An unknown type gives null before anything is inserted. Until release, a failure frees the
    // layer.
    std::unique_ptr<TavuLayer> created(TavuLayer::CreateLayer(type));
    if (!created)
        return nullptr;
    created->SetDocument(fDoc);
    if (MeshLayer* vector = AsVectorLayer(created.get())) {
        vector->SetScaleCompensation(gPrefs.ScaleCompensation);
        vector->SetNoiseAmplitude(8.0f / h);
        vector->SetNoiseScale(32.0f / h);
    }
    if (created->IsGroupType())
        static_cast<GroupLayer*>(created.get())->Expand(true);
    // 40 bytes hold "Layer " and any long.
    char name[40];
    std::snprintf(name, sizeof(name), "Layer %ld", static_cast<long>(n) + 1);
    created->SetName(name);

    TavuLayer* layer = created.release();
    if (parent != nullptr)
        parent->InsertLayer(layer, current, true);
    else
        fDoc->InsertLayer(layer, current, true);

    layer->fShadowOffset.SetValue(0, 8.0f / h);
    layer->fShadowBlur.SetValue(0, 4.0f / h);
    layer->fShadingOffset.SetValue(0, 8.0f / h);
    layer->fShadingBlur.SetValue(0, 16.0f / h);
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDoc->CurrentFrame());
    fDoc->PrepUndo(nullptr);
    fLayer = layer;
    fDoc->SetCurrentLayer(layer);
    return layer;
}

TavuLayer* ScriptInterface::DuplicateLayer(TavuLayer* layer)
{
    // The limit is charged with CountLayersIn of the layer, bounded by kMaxScriptAddedLayers,
    // because the copy brings the layer's children too.
    if (layer == nullptr || fDoc == nullptr ||
        !MayAddLayers(static_cast<int>(CountLayersIn(layer, kMaxScriptAddedLayers))))
        return nullptr;
    std::unique_ptr<TavuLayer> copy = CopyLayer(layer, fDoc);
    if (!copy)
        return nullptr; // nothing is inserted
    copy->SetName(DuplicateLayerName(copy->Name()).Text());

    TavuLayer* added = copy.release();
    // The copy goes next to the original in the same parent. In a switch group, the switch's value
    // at the current frame becomes the copy's name.
    if (GroupLayer* parent = layer->Parent()) {
        parent->InsertLayer(added, layer, true);
        ReevaluateParticleParent(parent, fDoc);
        if (parent->LayerType() == LT_SWITCH)
            static_cast<SwitchLayer*>(parent)->SetValue(fDoc->CurrentFrame(), added->Name());
    } else {
        fDoc->InsertLayer(added, layer, true);
    }
    fDoc->SetCurrentLayer(added);
    fDoc->ResolveStyles(nullptr);
    added->SetCurFrame(0);
    added->SetCurFrame(fDoc->CurrentFrame());
    fDoc->SetDirty();
    // fLayer follows the document's current layer, which is now the copy.
    fLayer = fDoc->CurrentLayer();
    return added;
}

void ScriptInterface::PlaceLayerInGroup(TavuLayer* layer, TavuLayer* group, bool atTop)
{
    // Refuses non-groups, the layer itself, and any group inside the layer, so no layer can end up
    // containing itself.
    if (layer == nullptr || group == nullptr || !group->IsGroupType() || group == layer ||
        layer->ContainsLayer(group))
        return;
    if (fLimits != nullptr && !fLimits->MayNest(layer, group))
        return;
    TakeOutOfParent(layer, fDoc, false);
    GroupLayer* target = static_cast<GroupLayer*>(group);
    // atTop, or an empty group, appends with AddLayer. Otherwise the layer is inserted at the
    // group's first layer with flag false, as PlaceLayerBehindAnother does.
    if (atTop || target->CountLayers() == 0)
        target->AddLayer(layer);
    else
        target->InsertLayer(layer, target->Layer(0), false);
    if (fDoc != nullptr)
        fDoc->PrepUndo(nullptr);
}

void ScriptInterface::PlaceLayerBehindAnother(TavuLayer* layer, TavuLayer* other)
{
    if (layer == nullptr || fDoc == nullptr)
        return;
    if (other != nullptr) {
        // Walks up from other; if layer is other or one of its ancestors, the move is refused.
        for (TavuLayer* walk = other; walk != nullptr; walk = walk->Parent()) {
            if (walk == layer)
                return; // other is layer itself or lies inside it
        }
        // Nesting is checked only when other is inside a group; the top level needs no check.
        if (fLimits != nullptr && other->Parent() != nullptr && !fLimits->MayNest(layer, other->Parent()))
            return;
        TakeOutOfParent(layer, fDoc, true);
        if (GroupLayer* parent = other->Parent()) {
            parent->InsertLayer(layer, other, false);
            ReevaluateParticleParent(parent, fDoc);
        } else {
            fDoc->InsertLayer(layer, other, false);
        }
        fDoc->SetDirty();
        return;
    }
    // With no other, the layer moves to the document's top level at Layer(0) with flag false. It
    // stays put when it already is the top level's first layer.
    if (layer->Parent() == nullptr && fDoc->CountLayers() > 0 && fDoc->Layer(0) == layer)
        return;
    GroupLayer* parent = layer->Parent();
    TakeOutOfParent(layer, fDoc, true);
    fDoc->InsertLayer(layer, fDoc->CountLayers() > 0 ? fDoc->Layer(0) : nullptr, false);
    ReevaluateParticleParent(parent, fDoc);
}

ImageLayer* ScriptInterface::LayerAsImage(TavuLayer* layer)
{
    return layer != nullptr && layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer) : nullptr;
}

GroupLayer* ScriptInterface::LayerAsGroup(TavuLayer* layer)
{
    return layer != nullptr && layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

SwitchLayer* ScriptInterface::LayerAsSwitch(TavuLayer* layer)
{
    return layer != nullptr && layer->LayerType() == LT_SWITCH ? static_cast<SwitchLayer*>(layer) : nullptr;
}

ParticleLayer* ScriptInterface::LayerAsParticle(TavuLayer* layer)
{
    return layer != nullptr && layer->LayerType() == LT_PARTICLE ? static_cast<ParticleLayer*>(layer)
                                                                 : nullptr;
}

Mesh3DLayer* ScriptInterface::LayerAs3D(TavuLayer* layer)
{
    return layer != nullptr && layer->LayerType() == LT_3D ? static_cast<Mesh3DLayer*>(layer) : nullptr;
}

// Null unless the current layer is a vector layer.
T_Mesh* ScriptInterface::Mesh()
{
    MeshLayer* vector = AsVectorLayer(fLayer);
    return vector != nullptr ? vector->Mesh() : nullptr;
}

// Rounds each coordinate to a multiple of the grid size, half away from zero. With size 0.25, x
// 0.3 gives 1.2, rounded to 1, so 0.25; x -0.375 gives -1.5, rounded to -2, so -0.5.
void ScriptInterface::SnapToGrid(KW_Vector2* v)
{
    if (v == nullptr || fGridSize == 0.0f)
        return;
    v->x = fGridSize * KW_RoundHalfAwayValue(v->x / fGridSize);
    v->y = fGridSize * KW_RoundHalfAwayValue(v->y / fGridSize);
}

// Keys the current fPos of each selected point at frame. When frame is above 0, the parent is a
// skeleton layer and the layer follows no bone, each bound point is taken out of the bone
// deformation first. It goes to document space with m, through the inverse of its bone's matrix,
// then back with the inverse of m. The skeleton's matrices are updated before and after.
void ScriptInterface::AddPointKeyframe(int frame)
{
    T_Mesh* mesh = Mesh();
    if (mesh == nullptr || fDoc == nullptr)
        return;
    T_Skeleton* skeleton = frame > 0 ? ParentSkeleton() : nullptr;
    if (skeleton != nullptr)
        skeleton->UpdateBoneMatrix(-1);
    KW_Matrix m;
    fLayer->GetLayerTransform(frame, m, fDoc);
    KW_Matrix mi = m;
    mi.Invert();
    const bool undeform = skeleton != nullptr && fLayer->LayerParentBone() == -1;
    bool keyed = false;
    for (int i = 0; i < mesh->GetNumPoints(); i++) {
        T_Point* point = mesh->GetPoint(i);
        if (!point->fSelected)
            continue;
        KW_Vector2 p = point->fPos;
        KW_Matrix undo;
        bool moved = false;
        if (undeform && point->fParent >= 0 && point->fParent < skeleton->GetNumBones()) {
            undo = skeleton->GetBone(point->fParent)->fPtMatrix;
            moved = true;
        } else if (undeform && point->fParent == kWeightedByAllBones) {
            KW_Vector2 r = point->fAnimPos.GetValue(0);
            m.Transform(r);
            skeleton->BuildWarpMatrix(r, &undo);
            moved = true;
        }
        if (moved) {
            undo.Invert();
            m.Transform(p);
            undo.Transform(p);
            mi.Transform(p);
        }
        // A refused point is skipped; the others are still keyed.
        if (fLimits != nullptr && !fLimits->MayKey(&point->fAnimPos, frame, sizeof(KW_Vector2), 0))
            continue;
        point->fAnimPos.SetValue(frame, p);
        keyed = true;
    }
    if (skeleton != nullptr)
        skeleton->UpdateBoneMatrix(-1);
    // The layer is evaluated again only when some point was keyed.
    if (keyed) {
        fLayer->SetCurFrame(0);
        if (frame != 0)
            fLayer->SetCurFrame(frame);
    }
}

// The segments a shape made of the mesh's selection would take at most.
static int64_t SelectedSegments(T_Mesh* mesh)
{
    int64_t selected = 0;
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        for (int s = 0; s < curve->GetNumSegments(); s++)
            selected += curve->IsSegmentSelected(s) ? 1 : 0;
    }
    return selected;
}

int ScriptInterface::CreateShape(bool fill, int frame, bool redraw)
{
    T_Mesh* mesh = Mesh();
    if (mesh == nullptr)
        return -1;
    // Clearing gOpenOutline lets CreateShapeFromSelection add the shape. A negative frame means
    // this interface's frame.
    gOpenOutline = false;
    if (redraw)
        ScriptPostToMainWindow(kScriptMsgRedraw);
    if (frame < 0)
        frame = fFrame;
    if (fLimits != nullptr && !fLimits->MayAddShapeEdges(SelectedSegments(mesh)))
        return -1;
    const int index = CreateShapeFromSelection(fill, mesh, frame, DocHeight());
    if (index >= 0 && fDoc != nullptr)
        fDoc->SetDirty();
    return index;
}

// With no default style shape, this is the same one-over-height width CreateShapeFromSelection
// sets. Example: the own style defines no width, the fill style defines 0.01 and the line style
// 0.02; the result is 0.02.
float ScriptInterface::NewShapeLineWidth()
{
    const T_Shape* defaults = DefaultStyleShape;
    if (defaults == nullptr) {
        const float h = DocHeight();
        return h > 0.0f ? 1.0f / h : 0.0f;
    }
    // The own width unless an applied style defines one the own style does
    // not; the second applied style wins over the first.
    float width = defaults->fMyStyle.fLineWidth;
    for (const T_Style* applied : {defaults->fFillStyle, defaults->fLineStyle}) {
        if (applied != nullptr && applied->fDefineLineWidth && !defaults->fMyStyle.fDefineLineWidth)
            width = applied->fLineWidth;
    }
    return width;
}

T_Skeleton* ScriptInterface::Skeleton()
{
    return IsSkeletonLayer(fLayer) ? static_cast<BoneLayer*>(fLayer)->Skeleton() : nullptr;
}

// The skeleton of the current layer's parent, when that parent is a bone or switch layer.
T_Skeleton* ScriptInterface::ParentSkeleton()
{
    if (fLayer == nullptr || !IsSkeletonLayer(fLayer->Parent()))
        return nullptr;
    return static_cast<BoneLayer*>(fLayer->Parent())->Skeleton();
}

// Selects exactly the points bound to the lowest-indexed selected bone; points weighted by all
// bones are never selected. With no bone selected, the whole mesh is deselected.
void ScriptInterface::UpdateBonePointSelection()
{
    T_Mesh* mesh = Mesh();
    T_Skeleton* skeleton = ParentSkeleton();
    if (mesh == nullptr || skeleton == nullptr)
        return;
    int selectedBone = -1;
    for (int i = 0; i < skeleton->GetNumBones() && selectedBone < 0; i++) {
        if (skeleton->GetBone(i)->fSelected)
            selectedBone = i;
    }
    if (selectedBone < 0) {
        mesh->SelectNone();
        return;
    }
    for (int i = 0; i < mesh->GetNumPoints(); i++) {
        T_Point* point = mesh->GetPoint(i);
        point->fSelected = point->fParent == selectedBone;
    }
}

T_Mesh3D* ScriptInterface::Mesh3D()
{
    Mesh3DLayer* layer = LayerAs3D(fLayer);
    return layer != nullptr ? layer->Mesh3D() : nullptr;
}

// Sends the main window a message carrying "path"; nothing is sent without a path or a window.
void ScriptInterface::SetSoundtrack(const char* path)
{
    KW_Wnd* window = KW_LuaHost::MainWindow();
    if (path == nullptr || window == nullptr)
        return;
    KW_Message message(kScriptMsgSoundtrack);
    message.AddString("path", path);
    window->DispatchMessage(&message);
}

// The previous sound is dropped first, so a failed load leaves none, and the level calls then
// return default KW_SoundLevels. It returns the duration, or 0 on failure.
float ScriptInterface::BeginAudioExtraction(const char* path)
{
    fSound.reset();
    if (path == nullptr)
        return 0.0f;
    auto sound = std::make_unique<KW_SoundData>();
    if (!sound->Load(path) || !sound->IsLoaded())
        return 0.0f;
    fSound = std::move(sound);
    return fSound->Duration();
}

KW_SoundLevels ScriptInterface::Levels(float time, float window) const
{
    return fSound ? fSound->Levels(time, window) : KW_SoundLevels();
}

float ScriptInterface::GetAudioAmplitude(float time, float window)
{
    return Levels(time, window).mean;
}

float ScriptInterface::GetAudioRMSAmplitude(float time, float window)
{
    return Levels(time, window).rms;
}

float ScriptInterface::GetAudioMaxAmplitude(float time, float window)
{
    return Levels(time, window).peak;
}

void ScriptInterface::EndAudioExtraction()
{
    fSound.reset();
}

float ScriptInterface::PixelToDoc(float x)
{
    return x / DocHeight();
}

float ScriptInterface::DocToPixel(float x)
{
    return x * DocHeight();
}

// Computed on first request and then returned as stored; in this file fCounts is set back to -1
// only by the constructor.
int ScriptInterface::Counted(Count which)
{
    if (fCounts[which] < 0)
        fCounts[which] = ComputeCount(which);
    return fCounts[which];
}

// Bone counts come from the current layer's own skeleton; every other count needs a vector layer
// and is 0 without one. kEdges counts every segment, and kSelectedEdges only the selected ones.
int ScriptInterface::ComputeCount(Count which)
{
    if (which == kBones || which == kSelectedBones) {
        T_Skeleton* skeleton = Skeleton();
        if (skeleton == nullptr)
            return 0;
        if (which == kBones)
            return skeleton->GetNumBones();
        int selected = 0;
        for (int i = 0; i < skeleton->GetNumBones(); i++)
            selected += skeleton->GetBone(i)->fSelected ? 1 : 0;
        return selected;
    }
    T_Mesh* mesh = Mesh();
    if (mesh == nullptr)
        return 0;
    int count = 0;
    switch (which) {
    case kPoints:
        return mesh->GetNumPoints();
    case kSelectedPoints:
        for (int i = 0; i < mesh->GetNumPoints(); i++)
            count += mesh->GetPoint(i)->fSelected ? 1 : 0;
        return count;
    case kCurves:
        return mesh->GetNumCurves();
    case kEdges:
    case kSelectedEdges:
        for (int i = 0; i < mesh->GetNumCurves(); i++) {
            T_Curve* curve = mesh->GetCurve(i);
            for (int s = 0; s < curve->GetNumSegments(); s++)
                count += which == kEdges || curve->IsSegmentSelected(s) ? 1 : 0;
        }
        return count;
    case kShapes:
        return mesh->GetNumShapes();
    case kSelectedShapes:
        for (int i = 0; i < mesh->GetNumShapes(); i++)
            count += mesh->GetShape(i)->fSelected ? 1 : 0;
        return count;
    default:
        return 0;
    }
}

KW_Vector3 ScriptInterface::NoiseVector(const KW_Vector3& v, float amplitude, float frequency)
{
    return NoiseVector3D(v, amplitude, frequency);
}

// Under limits, three checks run before anything is built: text length, the points CountText
// predicts, and the TextBuildWork estimate. Any refusal leaves the mesh unchanged. The points
// actually added are charged afterwards. The document height, cast to int, is passed as the size.
void ScriptInterface::InsertText(const char* text, const char* font, bool oneShape, bool centred, int line)
{
    T_Mesh* mesh = Mesh();
    if (mesh == nullptr || text == nullptr || font == nullptr)
        return;
    const int pointsBefore = mesh->GetNumPoints();
    if (fLimits != nullptr) {
        // Decided before anything is built: the whole text, or nothing and
        // one line naming the bound.
        if (!fLimits->MayInsertText(std::strlen(text)))
            return;
        const TextShapeBuilder::Count count = TextShapeBuilder::CountText(font, text);
        if (!fLimits->MayAddPoints(count.points, "InsertText"))
            return;
        const int64_t steps = TextBuildWork(mesh, count.points, count.glyphs, count.contours, oneShape);
        if (!fLimits->MayWork(steps, "InsertText"))
            return;
    }
    TextShapeBuilder builder(mesh, fFrame);
    builder.BuildText(font, text, static_cast<int>(DocHeight()), oneShape, centred, line, nullptr);
    if (fLimits != nullptr)
        fLimits->ChargePoints(mesh->GetNumPoints() - pointsBefore);
}

// Adds every font's display name, kept in alphabetical order by the list.
void ScriptInterface::FillInFontList(KW_TextList* list)
{
    if (list == nullptr)
        return;
    const int count = CountFonts();
    for (int i = 0; i < count; i++)
        list->AddItemAlphabetically(FontDisplayName(i));
}

// An import counts as one added layer; afterwards fLayer follows the document's current layer.
void ScriptInterface::ImportEPS(const char* path)
{
    if (path == nullptr || fDoc == nullptr || !MayAddLayers(1))
        return;
    fDoc->ImportEPS(path, nullptr);
    fLayer = fDoc->CurrentLayer();
}
