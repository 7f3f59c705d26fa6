// ScriptInterface: the object handed to every tool, menu and layer script
// callback. It is built afresh for one callback from the document (and the
// editing canvas the callback came from, when there is one), carries what a
// script needs to know (frame, document, layer, canvas, grid) and offers the
// editing operations scripts cannot build from the document classes alone.
//
// The document, layer and view are not owned. The nine counts are computed
// on first use and then kept for the object's life (a callback sees one
// answer however it edits meanwhile); the sound opened by
// BeginAudioExtraction belongs to the object and goes with it.
//
// Messages to the main window (redraw, document changed, new keys) go to
// KW_LuaHost::MainWindow(); without one they are dropped.
//
// Main thread only (layer scripts: the thread that evaluates the document).
#ifndef TAVU_SCRIPTING_SCRIPTINTERFACE_H
#define TAVU_SCRIPTING_SCRIPTINTERFACE_H

#include "foundation/kw_geometry.h"
#include "graphics/kw_sound.h"
#include "scripting/scriptlimits.h"

#include <cstdint>
#include <memory>

class GroupLayer;
class ImageLayer;
class KW_TextList;
class Mesh3DLayer;
class ParticleLayer;
class SwitchLayer;
class T_Mesh;
class T_Mesh3D;
class T_Skeleton;
class TavuDoc;
class TavuLayer;
class TavuView;

// Messages scripts send to the main window.
const int32_t kScriptMsgRedraw = 1001;
const int32_t kScriptMsgDocumentChanged = 1006;
// The selection of the current layer changed: the timeline shows the rows of
// the selected channels again.
const int32_t kScriptMsgSelectedChannels = 1008;
const int32_t kScriptMsgSoundtrack = 3207;
const int32_t kScriptMsgFirstNewKey = 10000;
const int32_t kScriptMsgLastNewKey = 10063;

// The editor's grid as the script interface reads it at construction: the
// run-time settings GridOn, GridSnapping and GridSize (pixels). The
// application installs its source with SetScriptGridSource; the default is
// the start-up values (grid off, snapping on, 20 pixels).
struct ScriptGrid {
    bool on = false;
    bool snapping = true;
    int size = 20;
};
using ScriptGridSource = ScriptGrid (*)();
// Answers the previous source; null restores the default.
ScriptGridSource SetScriptGridSource(ScriptGridSource source);

// The question CreateShape asks when the new shape would sit on an older one
// with the same edges: true keeps the older shape ("Yes"), false makes the
// new one ("No"). The default asks with a modal question alert owned by the
// main window (texts 4900 to 4902, buttons 102 and 103 of the string table);
// tests install their own answer.
using ScriptShapeQuestion = bool (*)();
// Answers the previous question; null restores the default.
ScriptShapeQuestion SetScriptShapeQuestion(ScriptShapeQuestion question);

// Turns the mesh's selected segments into a new shape at frame for a
// document height in pixels: its index, the index of an older twin the user
// chose to keep, or -1 (see ScriptInterface::CreateShape).
int CreateShapeFromSelection(bool fill, T_Mesh* mesh, int frame, float height);
// A selection of points just appended with their own curves: the points
// from firstPoint on lie only on the curves from firstCurve on, which hold
// no others; no point before firstPoint is selected; and no shape before
// firstShape has an edge on those curves. The shape is then made looking
// at those alone, and the points before firstPoint keep their dangling
// flags (the caller flags the whole mesh again once it is done).
struct AppendedSelection {
    int firstPoint = 0;
    int firstCurve = 0;
    int firstShape = 0;
};
int CreateShapeFromSelection(bool fill, T_Mesh* mesh, int frame, float height, const AppendedSelection& from);

// The work of building a text of the given points, glyphs and contours (see
// TextShapeBuilder::CountText) into the mesh as it stands, in a layer
// script's instructions: an upper bound that InsertText charges first.
int64_t TextBuildWork(T_Mesh* mesh, int64_t points, int64_t glyphs, int64_t contours, bool oneShape);

class ScriptInterface {
public:
    // Counts cached per object, in this order.
    enum Count {
        kPoints,
        kSelectedPoints,
        kCurves,
        kEdges,
        kSelectedEdges,
        kShapes,
        kSelectedShapes,
        kBones,
        kSelectedBones,
        kCountKinds
    };

    // Most layers the scripts of one document may add.
    static constexpr int kMaxScriptAddedLayers = ScriptLimits::kMaxAddedLayers;

    ScriptInterface(TavuDoc* doc, TavuView* view);
    ~ScriptInterface();

    ScriptInterface(const ScriptInterface&) = delete;
    ScriptInterface& operator=(const ScriptInterface&) = delete;

    int32_t fFrame = 0;
    TavuDoc* fDoc = nullptr;     // not owned
    TavuLayer* fLayer = nullptr; // not owned, may be null
    TavuView* fView = nullptr;   // not owned, may be null
    bool fGridOn = false;
    float fGridSize = 0.0f;
    // For a layer script: what the scripts of the document may still make
    // (CreateNewLayer, DuplicateLayer and ImportEPS count every layer they
    // make, InsertText its text and points, AddPointKeyframe its keys,
    // PlaceLayerInGroup and PlaceLayerBehindAnother keep the nesting the
    // reader takes) and the refusal of SetCurFrame. Null (tool and menu
    // scripts): no limits.
    ScriptLimits* fLimits = nullptr; // not owned

    void Click() {}
    void SetCurFrame(int frame);
    void UpdateUI();
    void NewKeyframe(int id);
    // Posts kScriptMsgSelectedChannels to the main window, which has its
    // timeline (when open) show the rows of the selected channels again.
    void UpdateSelectedChannels();
    void SetSelLayer(TavuLayer* layer);
    TavuLayer* CreateNewLayer(int type);
    TavuLayer* DuplicateLayer(TavuLayer* layer);
    void PlaceLayerInGroup(TavuLayer* layer, TavuLayer* group, bool atTop = true);
    void PlaceLayerBehindAnother(TavuLayer* layer, TavuLayer* other);
    ImageLayer* LayerAsImage(TavuLayer* layer);
    GroupLayer* LayerAsGroup(TavuLayer* layer);
    SwitchLayer* LayerAsSwitch(TavuLayer* layer);
    ParticleLayer* LayerAsParticle(TavuLayer* layer);
    Mesh3DLayer* LayerAs3D(TavuLayer* layer);
    T_Mesh* Mesh();
    void SnapToGrid(KW_Vector2* v);
    // Keys the motion of the selected points at frame, taking the parent
    // skeleton's deformation out.
    void AddPointKeyframe(int frame);
    // A shape from the selected segments (a negative frame: fFrame); the
    // shape's index or -1. With redraw the main window redraws first, so
    // that the fill pass can flag an outline that does not close.
    int CreateShape(bool fill, int frame = -1, bool redraw = true);
    // The line width a new shape gets: the style palette's shape for new
    // shapes decides (its own width, else that of an applied style which
    // defines one), else one pixel.
    float NewShapeLineWidth();
    // Builds the text's glyph outlines into the current vector layer's mesh
    // at fFrame with the font of that display name; nothing for another
    // layer kind or a missing text or font name.
    void InsertText(const char* text, const char* font, bool oneShape, bool centred, int line);
    T_Skeleton* Skeleton();
    T_Skeleton* ParentSkeleton();
    void UpdateBonePointSelection();
    T_Mesh3D* Mesh3D();
    void SetSoundtrack(const char* path);
    float BeginAudioExtraction(const char* path);
    float GetAudioAmplitude(float time, float window);
    float GetAudioRMSAmplitude(float time, float window);
    float GetAudioMaxAmplitude(float time, float window);
    void EndAudioExtraction();
    float PixelToDoc(float x);
    float DocToPixel(float x);
    int CountPoints() { return Counted(kPoints); }
    int CountSelectedPoints() { return Counted(kSelectedPoints); }
    int CountCurves() { return Counted(kCurves); }
    int CountEdges() { return Counted(kEdges); }
    int CountSelectedEdges() { return Counted(kSelectedEdges); }
    int CountShapes() { return Counted(kShapes); }
    int CountSelectedShapes() { return Counted(kSelectedShapes); }
    int CountBones() { return Counted(kBones); }
    int CountSelectedBones() { return Counted(kSelectedBones); }
    // Adds every display name of the font list in its alphabetical place.
    void FillInFontList(KW_TextList* list);
    KW_Vector3 NoiseVector(const KW_Vector3& v, float amplitude, float frequency);
    void ImportEPS(const char* path);

private:
    bool MayAddLayers(int count);
    int Counted(Count which);
    int ComputeCount(Count which);
    float DocHeight() const;
    // The held sound's levels over [time, time + window]; all 0 without one.
    KW_SoundLevels Levels(float time, float window) const;

    int32_t fCounts[kCountKinds];
    std::unique_ptr<KW_SoundData> fSound; // the sound of BeginAudioExtraction
};

// Posts a message code to the main window the Lua host knows; nothing
// without one. The script functions Redraw and NewKeyframe use it.
void ScriptPostToMainWindow(int32_t what);
// The free script functions of the TAVU table.
void Redraw();
void NewKeyframe(int id);

#endif
