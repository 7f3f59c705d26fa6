// TavuView: the editing canvas. It shows the document during editing: the
// tracing image, the layers by depth with the current layer's editing
// overlay, the grid, the current tool's overlay, onion skins, the safe
// zones, the output-only shading, the document frame (or, with the outside
// view on, the camera glyph), the frame-0 outline and the focus outline. It
// fits the view to the document (ResetView) and turns a view pixel into a
// position in a layer's coordinates (Point2Vec).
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
class TavuDoc;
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
    bool HasCurrentGroupLayer() const;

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
