// MeshLayer: the vector layer (layer type 1), which owns one vector mesh of
// points, curves, shapes and point groups, the per-layer rendering switches
// (noisy shapes and lines, animated noise, extra lines, gap filling) and two
// optional texture images. The layer factory also makes it for every type
// id it has no other kind for.
//
// Per frame every point takes its animated position and width; under a bone
// or switch layer (when the layer itself is not bound to a bone) the points
// bound to a bone follow it and the weighted points are warped, except at
// frame 0, the rest pose. The deformation works in the parent's space: a
// point is carried out of the layer by the layer matrix, moved by the bones
// and carried back, so that the layer's own transform still applies when it
// is drawn. Bone indexes that the skeleton does not have leave their points
// in place.
//
// The vector layer puts ten channel groups of its own (point motion and
// curvature, fill and line colours, line widths; each also for the
// selection) in front of the base ones.
#ifndef TAVU_LIB_TAVU_MESHLAYER_H
#define TAVU_LIB_TAVU_MESHLAYER_H

#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_typedlist.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_partsgeneration.h"
#include "foundation/kw_path.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavulayer.h"

class SWF_Fill;
class SWF_MovieClip;
class SWF_Shape;
struct SWF_FillDeleter;
struct SWF_ShapeDeleter;
class T_Shape;
class T_Style;

// Which shape edges get the seam strokes of a frame: for every curve
// segment, the topmost filled shape that has it as an edge, so a shape asks
// in constant time per edge whether a higher filled shape shares it. Built
// from the mesh in one pass over the shapes' edges; it keeps no pointers,
// only indexes, and a stale index only answers as the mesh stood.
class MeshSeamIndex {
public:
    void Build(T_Mesh* mesh);
    // The edges of shape item (indexes, in edge order) that a higher filled
    // shape also has, when the segment is usable and not dangling: the
    // edges that get a seam stroke under them.
    void SeamEdges(T_Mesh* mesh, int item, std::vector<int>* out) const;
    // Marks the index for building again before its next use.
    void Invalidate();
    // Whether the index was built (and not invalidated since) from a mesh
    // with this one's shape and curve counts, no part freed since.
    bool Matches(T_Mesh* mesh) const;

private:
    // The index of the topmost filled shape with the segment as an edge, -1
    // for none or a segment the index does not know.
    int TopmostFilled(int curveID, int seg) const;

    std::vector<int> fCurveStart;     // curve c's first slot; one entry more than curves
    std::vector<int> fTopmost;        // per segment slot, -1 for none
    int fShapes = -1;                 // the shape count it was built for, -1 unbuilt
    KW_PartsGeneration::Stamp fParts; // the mesh's parts when it was built
};

class MeshLayer : public TavuLayer {
public:
    // The vector channel groups in front of the base ones.
    static constexpr int kMeshChannelGroups = 10;

    // Parent bone -1: the layer matrix is not moved by bones (the points are
    // deformed instead). Construction curves follow the ConstructionCurves
    // preference, gap filling the GapFilling preference.
    MeshLayer();
    ~MeshLayer() override;

    int LayerType() const override;
    // The layer block: the generic values, the rendering switches, the
    // texture paths and the mesh block. Read empties the mesh first; files of
    // format version 13 or older take gap filling from the preference.
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    // Moves every point, curvature and shape style to the frame and deforms
    // the points by the parent bone layer's bones (not at frame 0), then
    // runs the layer script.
    void SetCurFrame(int frame) override;
    // Renumbers the layer's own bone binding and every point's.
    void DeleteParentBone(int deletedBone) override;
    // One render item per shape, in mesh order.
    int CountRenderItems() override;
    // ---- rendering (meshlayer_render.cpp; added by the renderer) ----------
    // Renders shape number item: its fill and outline, straight through the
    // settings' anti-aliased graphics object when the shape is opaque,
    // untextured and without shape effects, else off-screen into the
    // graphics object's target, coloured, with its effects, translucency
    // and texture, and composited into dest. scratch is the effects' work
    // bitmap.
    void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* scratch, int item,
                    RenderSettings* settings) override;
    // ---- end of the rendering addition ------------------------------------------
    // Whether the drawing changes only by translation, rotation and uniform
    // scale over the animation (the answer is kept until the next Read,
    // except while the layer is the document's current layer).
    bool IsFlat() override;
    int CountChannelGroups() override;
    void DescribeChannelGroup(int group, ChannelGroupInfo* out) override;
    AnimChannel* Channel(int group, int sub, TavuDoc* doc) override;
    // The selected-point and curvature groups in one walk over the points.
    void GroupChannels(int group, int count, TavuDoc* doc, std::vector<AnimChannel*>* out) override;

    // Never null; the layer owns it.
    T_Mesh* Mesh() { return &fLayerMesh; }

    const char* FillTexture() const { return fFillTexture.Text(); }
    const char* LineTexture() const { return fLineTexture.Text(); }
    // Set the path and free the image loaded from the old one.
    void SetFillTexture(const char* path);
    void SetLineTexture(const char* path);

    bool HasNoisyShapes() const { return fNoisyShapes; }
    void SetNoisyShapes(bool on) { fNoisyShapes = on; }
    bool HasNoisyLines() const { return fNoisyLines; }
    void SetNoisyLines(bool on) { fNoisyLines = on; }
    bool HasAnimatedNoise() const { return fAnimatedNoise; }
    void SetAnimatedNoise(bool on) { fAnimatedNoise = on; }
    float NoiseAmplitude() const { return fNoiseAmp; }
    void SetNoiseAmplitude(float amp) { fNoiseAmp = amp; }
    float NoiseScale() const { return fNoiseScale; }
    void SetNoiseScale(float scale) { fNoiseScale = scale; }
    int ExtraLines() const { return fExtraLines; }
    void SetExtraLines(int n) { fExtraLines = n; }
    bool HasGapFilling() const { return fGapFilling; }
    void SetGapFilling(bool on) { fGapFilling = on; }
    int ShapeFillMode() const { return fShapeFillMode; }
    void SetShapeFillMode(int mode) { fShapeFillMode = mode; }

    // The style that the style palette shows while no shape is selected
    // (null when none); the selected colour groups of the timeline use it.
    // Main thread only.
    static T_Style* PaletteStyle();
    static void SetPaletteStyle(T_Style* style);

protected:
    T_Mesh fLayerMesh;
    int fShapeFillMode; // fill-mode bits of every shape in the editing view
    int fFlatState;     // IsFlat's answer: -1 not yet, 0 no, 1 yes
    bool fNoisyShapes;
    bool fNoisyLines;
    bool fAnimatedNoise;
    float fNoiseAmp;   // document units
    float fNoiseScale; // document units
    int fExtraLines;
    bool fGapFilling;
    KW_Path fFillTexture;
    KW_BaseImage fFillTextureImage; // loaded on first use
    KW_Path fLineTexture;
    KW_BaseImage fLineTextureImage; // loaded on first use
    // The seam strokes' index: built for the first item of a frame and
    // used by the items after it in order (meshlayer_render.cpp).
    MeshSeamIndex fSeamIndex;
    int fNextRenderItem = -1; // the item that continues the frame being rendered

    // ---- editing view (meshlayer_draw.cpp) ---------------------------------
public:
    // The layer in the editing view by draw mode (0 below the current
    // layer, 1 current, 2 overlay pass, 3 above, 4 output without overlays,
    // 5 SWF output through DrawSwf, 8 onion skin, 9 onion skin of the
    // current layer only) under the layer matrix, with the display-quality
    // flags ANDed with the layer's own. settings may be null.
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;
    // Every shape in mesh order with the fill mode of the layer's masking
    // (kept in fShapeFillMode); the fill mode is 1 again afterwards.
    void DrawShapes(TavuDoc* doc, XGraphics* graphics, int mode, RenderSettings* settings);
    // One shape: fill and outline by the display quality, the selection
    // stippled in mode 1 (translucent with highlight).
    void DrawShape(int shape, TavuDoc* doc, XGraphics* graphics, int mode, bool highlight,
                   RenderSettings* settings);
    // Every segment of every curve as a thin line: the object colour in
    // mode 2, else the inactive colour.
    void DrawConstructionCurves(TavuDoc* doc, XGraphics* graphics, int mode);
    // The point markers: in mode 2 selected points fat in the selection
    // colour and the others in the object colour; nothing in mode 8; the
    // inactive colour otherwise.
    void DrawPoints(TavuDoc* doc, XGraphics* graphics, int mode);

private:
    // Curves, points and the origin marker after the shapes (every mode
    // but 1, 4 and 5).
    void DrawOverlays(TavuDoc* doc, XGraphics* graphics, int mode, TavuLayer* currentLayer);

    // ---- SWF output (meshlayer_swf.cpp; added by the SWF export) ----------
public:
    // Puts the shapes into the movie of the graphics object (its current
    // matrix maps the layer to output pixels) and lists every display item
    // placed in the graphics object's SWF items. A flat layer is built once
    // into a movie clip that is placed with a transform in every frame; any
    // other layer makes new shapes every frame. settings may be null.
    void DrawSwf(TavuDoc* doc, XGraphics* graphics, RenderSettings* settings);

protected:
    // One cubic segment in layer coordinates into the shape being built, as
    // two quadratic curves (straight pieces up to the near plane when the
    // segment reaches behind the eye); offset is subtracted from the output
    // pixels.
    void AddSwfSegment(XGraphics* graphics, SWF_Shape* shape, const KW_Vector2 points[4],
                       const KW_Vector2* offset);
    // One cubic piece in output pixels as one quadratic curve, or a straight
    // line when the curve's control point would lie within a pixel of an end.
    void AddSwfCurve(SWF_Shape* shape, const KW_Vector2 points[4]);
    // Destroys the clip and every shape and fill made for SWF output.
    void FreeSwfObjects();

    bool fSwfPenPlaced = false;                           // the pen is at the end of the last piece
    SWF_MovieClip* fSwfClip = nullptr;                    // a flat layer's shapes, owned
    KW_Matrix fSwfClipMatrix;                             // the drawing matrix the clip was built with
    KW_OwnedList<SWF_Shape, SWF_ShapeDeleter> fSwfShapes; // every shape made for SWF output
    KW_OwnedList<SWF_Fill, SWF_FillDeleter> fSwfFills;    // every fill made for SWF output

private:
    // The values of one DrawSwf call that every shape uses.
    struct SwfPass;
    // One shape's resolved values and its edges.
    struct SwfShape;
    // Converts one shape; the number of display items it added to the movie.
    int DrawSwfShape(T_Shape* shape, const SwfPass& pass);
    // Its steps: the style values, the edges, then the SWF shapes.
    void ResolveSwfShape(T_Shape* shape, const SwfPass& pass, SwfShape* out) const;
    void CollectSwfEdges(T_Shape* shape, const SwfPass& pass, SwfShape* out);
    SWF_Shape* NewSwfShape();
    // Ends the shape and adds it to the clip or the movie; the number of
    // display items added to the movie.
    int PlaceSwfShape(SWF_Shape* s, const SwfPass& pass);
    void SetSwfFill(SWF_Shape* s, T_Shape* shape, const SwfShape& values, const SwfPass& pass);
    void SetSwfLine(SWF_Shape* s, int width, const SwfShape& values);
    void DrawSwfEdges(SWF_Shape* s, const SwfShape& values, int skipFlags, const SwfPass& pass);
    // The outline of edge i of a shape whose widths vary.
    void DrawSwfVariableEdge(SWF_Shape* s, const SwfShape& values, size_t i, const SwfPass& pass);
    void PlaceSwfClip(XGraphics* graphics, int itemCount);
    // ---- end of the SWF output additions -------------------------------------

private:
    // At frame 0 under a bone layer, while the document's tool is one of the
    // two bone tools, moves the points to the bones' deformation of the rest
    // pose (keeping the stored positions in fTempPos) and answers true;
    // EndRestPosePreview puts them back.
    bool BeginRestPosePreview(TavuDoc* doc);
    void EndRestPosePreview();
    // Whether any channel of the ten vector groups has two keys or more.
    bool HasAnimatedChannels();
    // The n-th selected point in mesh order; null beyond them.
    T_Point* SelectedPoint(int n);
    // Sub-channel n of the curvature groups, over all or the selected points.
    AnimChannel* CurvatureChannel(int n, bool selectedOnly);
    // The colour channel of the selected colour groups.
    AnimChannel* SelectedColorChannel(bool fill);
};

#endif
