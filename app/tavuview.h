// TavuView: the editing canvas. It shows the document during editing: the
// tracing image, the layers by depth with the current layer's editing
// overlay, the grid, the current tool's overlay, onion skins, the safe
// zones, the output-only shading, the document frame (or, with the outside
// view on, the camera glyph), the frame-0 outline and the focus outline. It
// fits the view to the document (ResetView) and turns a view pixel into a
// position in a layer's coordinates (Point2Vec).
//
// Mouse (tavuview_mouse.cpp): a right drag navigates (Shift zooms, else
// Control rotates, else it pans); left and middle presses, the motion while
// such a button is held and its release go to the current tool's
// "OnMouseDown", "OnMouseMoved" and "OnMouseUp" with the canvas's mouse
// record, and after "OnMouseUp" the canvas posts kMsgRedrawOthers, then
// kMsgUpdate. The wheel zooms. The pickers and the flood selection draw
// into the canvas's own picture and leave it spoiled: the caller redraws
// with DrawMe.
//
// Drawing goes through the canvas's own XGraphics in view mode 2 (origin at
// the centre, y up, one unit = half the view height) with its pan, zoom and
// view rotation. While DrawMe runs, the global gPrefs.QualityFlags holds the
// canvas's own bits, and during the onion pass the document is moved to each
// onion frame; both are put back before DrawMe returns.
//
// Ownership: the canvas owns its mouse record, its tracing layer, its
// low-depth buffer and its graphics; the document and the tool script are
// not owned. Main thread only, under the window lock.
#ifndef TAVU_APP_TAVUVIEW_H
#define TAVU_APP_TAVUVIEW_H

#include <memory>

#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_path.h"
#include "lib_tavu/xgraphics.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_view.h"

class ImageLayer;
class KW_Message;
class MeshLayer;
class TavuDoc;
class TavuLayer;
class ToolScript;
struct MouseEvent;

class TavuView : public KW_View {
public:
    // Draw modes passed to TavuLayer::Draw.
    enum {
        kModeBehind = 0,
        kModeCurrent = 1,
        kModeOverlay = 2,
        kModeInFront = 3,
        kModePlain = 4,
        kModeOnion = 8,
        kModeOnionSelected = 9
    };
    // The zoom of a new canvas and of a fit to a box without extent.
    static constexpr float kFitZoom = 0.9f;
    static constexpr float kMinZoom = 0.01f;
    // The background of the view's part of the pane before the first clear.
    static const rgb_color kPaneFill;
    // The document frame and the camera glyph.
    static const rgb_color kFrameColor;
    // The outline of frame 0 (MarkZero).
    static const rgb_color kFrameZeroColor;
    // The tool whose drawing at frame 0 shows no onion skins.
    static const char* const kBoneToolName;

    // frame: the view's place and size in its parent; focusFrame: outline
    // the canvas while it has the keyboard focus (multi-canvas layouts).
    TavuView(const KW_Rect& frame, TavuDoc* doc, int followFlags, bool focusFrame);
    ~TavuView() override;

    void Refresh() override;
    void Exposed() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void Draw() override;
    bool TakesFocus() override { return true; }
    bool DrawsToWindow() override;

    XGraphics* Graphics() { return &fGraphics; }
    TavuDoc* Document() const { return fDoc; }

    // Redraws the document into the canvas and shows it.
    void DrawMe();
    // Fits the view: 0 every point of the current vector layer, 1 its
    // selected points, 2 and above the document frame.
    void ResetView(int mode);
    // Shows the document from a fixed direction of the outside view.
    void ShowOutsideView(float rotX, float rotY);
    // The position under a view pixel in the coordinates of the layer whose
    // full transform is layerMatrix (null: the current layer's).
    KW_Vector2 Point2Vec(KW_Point pt, const KW_Matrix* layerMatrix);

    // The current tool (not owned; null: none) and its cursor.
    void SetTool(ToolScript* tool);
    ToolScript* Tool() const { return fTool; }

    int QualityFlags() const { return fQualityFlags; }
    void SetQualityFlags(int flags) { fQualityFlags = flags; }

    void SetTracingImage(const char* path);
    bool HasTracingImage() const;
    void ShowTracingImage(bool show);
    bool IsTracingImageShown() const { return fTracingShown; }
    void EnableDrawing(bool on) { fDrawingEnabled = on; }

    // The record handed to the tool's mouse callbacks.
    MouseEvent* MouseRecord() const { return fMouseRecord.get(); }
    // Grid spacing in view units for the document's height.
    float GridSpacing() const;

    // View navigation: the canvas's own right drags, and tools that pan,
    // zoom, rotate or orbit use them. Points are view pixels; the forms of
    // the ending operations that take a point ignore it (scripts pass one).
    void PanDown(KW_Point pt);
    void PanMoved(KW_Point pt);
    void PanUp();
    void PanUp(KW_Point) { PanUp(); }
    // With the ZoomBox preference a dotted box from the press is dragged
    // out and ZoomUp fits it; otherwise the drag zooms at once.
    void ZoomDown(KW_Point pt);
    void ZoomMoved(KW_Point pt);
    void ZoomUp();
    void ZoomUp(KW_Point) { ZoomUp(); }
    // Turns the view about its centre; in 45-degree steps while the latest
    // mouse event held Shift.
    void RotateDown(KW_Point pt);
    void RotateMoved(KW_Point pt);
    void RotateUp();
    void RotateUp(KW_Point) { RotateUp(); }
    // Orbits the 3D outside view (switched on when off); with Alt held the
    // drag moves the eye nearer or farther instead.
    void OrbitDown(KW_Point pt);
    void OrbitMoved(KW_Point pt);
    void OrbitUp();
    void OrbitUp(KW_Point) { OrbitUp(); }

    // Picking on the current vector layer: the point, the curve segment
    // (leaving out the segment given on entry, or the whole curve given
    // with segment -1; both -1 on return for none, and both untouched
    // without a document or vector current layer) and the topmost shape not
    // above start (start -1 or past the last shape: every shape). -1 for
    // none.
    int PickPoint(KW_Point pt);
    void PickEdge(KW_Point pt, int& curve, int& segment);
    int PickShape(KW_Point pt, int start = -1);
    // The bone of a bone or switch layer under the pixel; when none is hit,
    // -1 with exactOnly, else the bone nearest position (layer coordinates).
    int PickBone(KW_Point pt, KW_Vector2 position, TavuLayer* layer, bool exactOnly);
    // Selects (alone) the points of the current vector layer's segments
    // whose midpoints lie within radius pixels of the area flooded from pt.
    void FloodSelect(KW_Point pt, int radius);
    // Draws the shape the selected segments would make, with the graphics'
    // current transform (a tool's DrawMe applies the layer's first).
    void DrawPreviewShape();

private:
    void DrawTracingImage();
    void DrawLayers();
    void DrawGrid();
    void DrawOverlay();
    void DrawOnionSkins();
    void DrawGuides();
    void DrawOutputOnlyBands();
    void DrawCameraGlyph();
    void DrawOutlines();
    // Whether the current layer holds layers of its own (a group, bone,
    // switch or particle layer): its children are then drawn as the layers
    // around it are, not as the current layer.
    bool HasCurrentGroupLayer() const;
    // The mouse record's point, position, keys and pressure for an event.
    void FillMouseRecord(KW_Point point, int modifiers, KW_Message* message);
    // The current layer when it is a vector layer and the canvas can draw;
    // null otherwise.
    MeshLayer* PickableMeshLayer() const;
    // The pick drawing's start: target cleared, window armed at pt, the
    // view and the layer's full transform applied, opaque white, no
    // smoothing.
    void BeginPick(KW_Point pt, TavuLayer* layer);

    TavuDoc* fDoc; // not owned
    ToolScript* fTool = nullptr;
    bool fToolDrag = false;
    bool fPanning = false;
    bool fZooming = false;
    bool fRotating = false;
    KW_Point fStartPoint;
    KW_Point fLastPoint;
    KW_Vector2 fStartVector;
    float fStartValue = 0.0f;
    int fModifiers = 0;
    bool fNeedsFit = true;
    bool fDrawingEnabled = true;
    std::unique_ptr<MouseEvent> fMouseRecord;
    int fQualityFlags;
    bool fTracingShown = false;
    KW_Path fTracingPath;
    std::unique_ptr<ImageLayer> fTracingLayer;
    bool fFocusFrame;
    KW_PlatformImage fLowDepthBuffer;
    XGraphics fGraphics;
};

#endif
