// The editing canvas: state, painting, the document's drawing with its
// guides, the fit and the pixel-to-layer conversion.
#include "app/tavuview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/panels/timelinestate.h"
#include "app/tavu.h"
#include "graphics/kw_filter.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/mouseevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_dc.h"
#include "ui/kw_layer.h"

// The grey that Draw clears the whole bitmap to before it picks its drawing target; the document
// background is cleared over it afterwards.
const rgb_color TavuView::kPaneFill = {192, 192, 192, 255};
const rgb_color TavuView::kFrameColor = {152, 152, 203, 255};
const rgb_color TavuView::kFrameZeroColor = {220, 64, 64, 255};
const char* const TavuView::kBoneToolName = "KW_ManipulateBones";

namespace {

// The grid is drawn in the background colour scaled by this factor, e.g. a background channel of
// 200 gives 180.
const float kGridShade = 0.9f;  // grid colour: the background times this
// Used for the two-pixel focus outline when the target is not 4 bytes per pixel; on 4-byte targets
// a soft shadow of the radius and alpha below is drawn instead.
const float kFocusShade = 0.7f; // focus outline on low-depth targets
const int kFocusShadowRadius = 4;
const int kFocusShadowAlpha = 64;
const float kCurveStep = 10.0f;
const float kRotationEpsilon = 1e-6f;
const float kOuterSafeZone = 0.9f;
const float kInnerSafeZone = 0.8f;
const int kFramePenWidth = 3;
const float kTracingShapeWidth = -1.0f; // derived from the picture
const float kTracingShapeHeight = 2.0f; // the document frame's full height
// Seeds the fit box so that the first counted point sets both its low and its high corner.
const float kFitBoxStart = 1e6f;
// Used as w in Point2Vec when the back-projected w comes out negative.
const float kMinSurfaceW = 1e-6f;
// Offset along the layer's x and y axes; the three transformed points give the layer's plane in
// Point2Vec.
const float kSurfaceProbe = 0.01f;
// The outside view's camera glyph.
const float kGlyphFov = 1.0471976f;
const float kGlyphNear = 0.1f;
const float kGlyphFar = 10000.0f;
const float kHalfPi = 1.5707964f;
// Bit depths of the low-depth buffer: 8 with the fast-buffer quality bit or a 1-byte screen, 15 on
// a 2-byte screen.
const int kLowDepthFast = 8;
const int kLowDepthHigh = 15;

// Scales r, g and b with truncation and leaves alpha alone, e.g. 192 * 0.7 = 134.4 gives 134.
rgb_color Scaled(rgb_color c, float f)
{
    c.r = (uint8_t)(c.r * f);
    c.g = (uint8_t)(c.g * f);
    c.b = (uint8_t)(c.b * f);
    return c;
}

// Seven eighths, in shifts: (c >> 1) + (c >> 2) + (c >> 3).
uint8_t Shade(uint8_t c)
{
    // Each shift truncates on its own, so 200 gives 100 + 50 + 25 = 175, but 255 gives 127 + 63 +
    // 31 = 221 rather than 223.
    return (uint8_t)((c >> 1) + (c >> 2) + (c >> 3));
}

// Restores the global display-quality word when the redraw ends.
class QualityScope {
public:
    // The destructor puts the saved word back on every return path of DrawMe; copying is deleted
    // so the word cannot be restored twice.
    explicit QualityScope(int flags) : fSaved(gPrefs.QualityFlags) { gPrefs.QualityFlags = flags; }
    ~QualityScope() { gPrefs.QualityFlags = fSaved; }
    QualityScope(const QualityScope&) = delete;
    QualityScope& operator=(const QualityScope&) = delete;

private:
    int fSaved;
};

} // namespace

// The canvas's quality bits start as the global bits at construction time; later changes to gPrefs
// do not reach them.
TavuView::TavuView(const KW_Rect& frame, TavuDoc* doc, int followFlags, bool focusFrame)
    : KW_View(followFlags),
      fDoc(doc),
      fMouseRecord(std::make_unique<MouseEvent>()),
      fQualityFlags(gPrefs.QualityFlags),
      fTracingLayer(std::make_unique<ImageLayer>()),
      fFocusFrame(focusFrame)
{
    MoveTo(frame.left, frame.top);
    ResizeTo(frame.Width(), frame.Height());
    fGraphics.SetZoom(kFitZoom);
    // The record points back at the canvas, so tool callbacks that receive only the record can
    // still reach the view.
    fMouseRecord->view = this;
    fTracingLayer->SetImmuneToCamera(true);
    fTracingLayer->SetTinted(true);
}

TavuView::~TavuView() = default;

// True only when Draw has allocated a low-depth buffer; Refresh then blits that buffer itself
// rather than letting the base view show its bitmap.
bool TavuView::DrawsToWindow()
{
    return fLowDepthBuffer.IsValid() && fLowDepthBuffer.BytesPerPixel() != 4;
}

void TavuView::Refresh()
{
    if (!DrawsToWindow()) {
        KW_View::Refresh();
        return;
    }
    KW_Layer* pane = Layer();
    if (pane == nullptr)
        return;
    KW_DC* dc = pane->NewDC();
    if (dc == nullptr)
        return;
    // The view's frame is taken relative to its layer and shifted by the pane's origin, and the
    // clip keeps the blit inside the view.
    KW_Rect r = FrameInLayer();
    r.Offset(pane->Frame().left, pane->Frame().top);
    dc->ClipTo(r);
    dc->DrawImage(&fLowDepthBuffer, r.left, r.top);
    pane->DeleteDC(dc);
}

void TavuView::Exposed()
{
    Refresh();
}

void TavuView::Draw()
{
    KW_BitmapInfo* bitmap = Bitmap();
    if (bitmap != nullptr) {
        fGraphics.SetBuffer(bitmap);
        fGraphics.Clear(kPaneFill);
        // The buffer is freed on each Draw and allocated again only when the depth rule below asks
        // for one; a non-zero result from Allocate leaves drawing in the bitmap.
        fLowDepthBuffer.Free();
        int depth = 0;
        if ((gPrefs.QualityFlags & kQualityFastBuffer) != 0 || ScreenBytesPerPixel() == 1)
            depth = kLowDepthFast;
        else if (ScreenBytesPerPixel() == 2)
            depth = kLowDepthHigh;
        if (depth != 0 && fLowDepthBuffer.Allocate(bitmap->width, bitmap->height, depth) == 0)
            fGraphics.SetBuffer(fLowDepthBuffer.BitmapInfo());
        fGraphics.Clear(gPrefs.TavuColBack);
        // The first Draw after construction fits the view to the document frame; ResetView ends by
        // calling DrawMe, so that branch draws too.
        if (fNeedsFit) {
            fNeedsFit = false;
            ResetView(2);
        } else {
            DrawMe();
        }
    }
    KW_View::Draw();
}

float TavuView::GridSpacing() const
{
    // One view unit is half the document height, e.g. GridSize 20 on a 480-pixel-high document
    // gives 20 / 240 ≈ 0.083; a height below 2 gives 0.
    const int half = fDoc->Height() / 2;
    if (half <= 0)
        return 0.0f;
    return (float)gRunSettings.GridSize / (float)half;
}

bool TavuView::HasCurrentGroupLayer() const
{
    TavuLayer* current = fDoc->CurrentLayer();
    return current != nullptr && current->IsGroupType();
}

void TavuView::DrawMe()
{
    // The QualityScope below holds the canvas's own bits; the tracing and onion passes change the
    // global word again and restore it themselves.
    if (!fDrawingEnabled || fDoc == nullptr || fGraphics.BitmapInfo()->bits == nullptr)
        return;
    QualityScope quality(fQualityFlags);

    fGraphics.Clear(gPrefs.TavuColBack);
    fGraphics.SetViewMode(VIEW_CENTERED);
    fGraphics.BeginDraw();
    fDoc->SelectOutsideView(this);

    // Drawing order: tracing image behind the layers, then the layers, the grid, the editing and
    // tool overlays, onion skins, and the guides or camera glyph; the outlines go straight into
    // the pixels after EndDraw.
    DrawTracingImage();
    fGraphics.SetCurveStep(kCurveStep);
    DrawLayers();
    DrawGrid();
    DrawOverlay();
    fGraphics.SetSmoothing(false);
    DrawOnionSkins();
    if (fDoc->IsOutsideViewEnabled())
        DrawCameraGlyph();
    else
        DrawGuides();
    fGraphics.SetSmoothing(false);
    fGraphics.EndDraw();
    DrawOutlines();
    Refresh();
}

void TavuView::DrawTracingImage()
{
    // A loaded picture whose pixel size differs from the current target's (e.g. after a switch to
    // the low-depth buffer) is freed and reloaded from the path. It is loaded even with the
    // outside view on; only the drawing is skipped then.
    if (!fTracingShown || fTracingPath.IsEmpty())
        return;
    KW_BaseImage* image = fTracingLayer->Image();
    if (image->IsValid() && image->BytesPerPixel() != fGraphics.BytesPerPixel())
        image->Free();
    if (!image->IsValid()) {
        fTracingLayer->SetSourceImage(fTracingPath.Text());
        fTracingLayer->SetShape(kTracingShapeWidth, kTracingShapeHeight);
    }
    if (fDoc->IsOutsideViewEnabled())
        return;
    const int saved = gPrefs.QualityFlags;
    // The tracing picture is drawn with images forced on and image smoothing forced off, whatever
    // the canvas's bits are.
    gPrefs.QualityFlags = (saved | kQualityImages) & ~kQualitySmoothImages;
    int mode = kModePlain;
    fTracingLayer->Draw(fDoc, &fGraphics, &mode, nullptr, nullptr);
    gPrefs.QualityFlags = saved;
}

void TavuView::DrawLayers()
{
    // The mode moves from behind, to current at the current layer (unless it holds layers), to in
    // front after it. With the current layer at depth 1 of three, depths 0, 1 and 2 get behind,
    // current and in front. Hidden layers still advance the mode.
    TavuLayer* current = fDoc->CurrentLayer();
    const bool currentIsGroup = HasCurrentGroupLayer();
    const int frame = fDoc->CurrentFrame();
    int mode = kModeBehind;
    for (int i = 0; i < fDoc->CountLayers(); i++) {
        TavuLayer* layer = fDoc->LayerByDepth(i);
        if (layer == nullptr)
            continue;
        if (layer == current && !currentIsGroup)
            mode = kModeCurrent;
        // Render-only layers are drawn only while current; the visibility channel is read at the
        // current frame.
        if (layer->IsVisible() && (!layer->IsRenderOnly() || layer == current) &&
            layer->fVisibility.GetValue(frame))
            layer->Draw(fDoc, &fGraphics, &mode, current, nullptr);
        if (layer == current)
            mode = kModeInFront;
    }
}

void TavuView::DrawGrid()
{
    TavuLayer* current = fDoc->CurrentLayer();
    if (!gRunSettings.GridOn || current == nullptr)
        return;
    // The grid is drawn in the current layer's full transform at the current frame, so it follows
    // that layer. Smoothing is turned off for it and then restored.
    fGraphics.Push();
    KW_Matrix m;
    current->GetFullTransform(fDoc->CurrentFrame(), m, fDoc);
    fGraphics.ApplyMatrix(m);
    fGraphics.SetColor(Scaled(gPrefs.TavuColBack, kGridShade));
    const bool smoothing = fGraphics.Smoothing();
    fGraphics.SetSmoothing(false);
    fGraphics.DrawGrid(GridSpacing());
    fGraphics.SetSmoothing(smoothing);
    fGraphics.Pop();
}

void TavuView::DrawOverlay()
{
    TavuLayer* current = fDoc->CurrentLayer();
    if (current == nullptr)
        return;
    // Every layer that holds others hands the pass on to its children, so
    // the current layer's overlay shows at any depth of the tree, and a bone
    // or switch layer adds its bones after a current child.
    int mode = kModeOverlay;
    for (int i = 0; i < fDoc->CountLayers(); i++) {
        TavuLayer* layer = fDoc->Layer(i);
        if (layer != nullptr && (layer == current || layer->IsGroupType()))
            layer->Draw(fDoc, &fGraphics, &mode, current, nullptr);
    }
    // A fresh script interface is built for each draw, and the smoothing state is put back after
    // the tool's DrawMe.
    if (fTool != nullptr) {
        const bool smoothing = fGraphics.Smoothing();
        ScriptInterface si(fDoc, this);
        fTool->DrawMe(&si, this);
        fGraphics.SetSmoothing(smoothing);
    }
}

void TavuView::DrawOnionSkins()
{
    // With frame 10 and onion frames {-1, 8, 10, 12}, frames 8 and 12 are drawn and the document
    // returns to 10 afterwards.
    const int frame = fDoc->CurrentFrame();
    if (frame == 0 && std::strcmp(fDoc->CurrentToolName(), kBoneToolName) == 0)
        return;
    TavuLayer* current = fDoc->CurrentLayer();
    // Set directly rather than through a scope. The restore at the end writes the canvas's bits,
    // which is what the enclosing QualityScope installed.
    gPrefs.QualityFlags = kQualityConstructionCurves;
    bool moved = false;
    for (int onion : OnionSkinFrames) {
        if (onion < 0 || onion == frame)
            continue;
        fDoc->SetCurrentFrame(onion);
        moved = true;
        for (int i = 0; i < fDoc->CountLayers(); i++) {
            TavuLayer* layer = fDoc->Layer(i);
            int mode = OnionSkinSelectedOnly ? kModeOnionSelected : kModeOnion;
            if (layer != nullptr && layer->IsVisible() && (!layer->IsRenderOnly() || layer == current))
                layer->Draw(fDoc, &fGraphics, &mode, current, nullptr);
        }
    }
    if (moved && fDoc->CurrentFrame() != frame)
        fDoc->SetCurrentFrame(frame);
    gPrefs.QualityFlags = fQualityFlags;
}

void TavuView::DrawGuides()
{
    // a is the document's aspect in view units, e.g. 640 × 480 gives 1.333, and the frame runs
    // from (-1.333, -1) to (1.333, 1). Smoothing is used only when the view is rotated. The safe
    // zones are the frame scaled to 90% and 80%.
    const float a = (float)fDoc->Width() / (float)fDoc->Height();
    const bool rotated = std::fabs(fGraphics.ViewRotation()) > kRotationEpsilon;
    if (gRunSettings.SafeZones) {
        fGraphics.SetSmoothing(rotated);
        fGraphics.SetColor(gPrefs.TavuColInac);
        fGraphics.SetPenWidth(1);
        for (float s : {kOuterSafeZone, kInnerSafeZone}) {
            fGraphics.DrawLine(-s * a, s, s * a, s);
            fGraphics.DrawLine(-s * a, -s, s * a, -s);
            fGraphics.DrawLine(-s * a, s, -s * a, -s);
            fGraphics.DrawLine(s * a, s, s * a, -s);
        }
        fGraphics.SetSmoothing(false);
    }
    if (gRunSettings.OutputOnly)
        DrawOutputOnlyBands();
    fGraphics.SetSmoothing(rotated);
    fGraphics.SetColor(kFrameColor);
    fGraphics.SetPenWidth(kFramePenWidth);
    fGraphics.DrawLine(-a, 1.0f, a, 1.0f);
    fGraphics.DrawLine(-a, -1.0f, a, -1.0f);
    fGraphics.DrawLine(-a, 1.0f, -a, -1.0f);
    fGraphics.DrawLine(a, 1.0f, a, -1.0f);
    fGraphics.SetPenWidth(1);
    fGraphics.SetSmoothing(false);
}

void TavuView::DrawOutputOnlyBands()
{
    const float a = (float)fDoc->Width() / (float)fDoc->Height();
    KW_Point left, right, top, bottom;
    fGraphics.WorldToScreen(KW_Vector2(-a, 0.0f), left);
    fGraphics.WorldToScreen(KW_Vector2(a, 0.0f), right);
    fGraphics.WorldToScreen(KW_Vector2(0.0f, 1.0f), top);
    fGraphics.WorldToScreen(KW_Vector2(0.0f, -1.0f), bottom);
    const int L = left.x, R = right.x, T = top.y, B = bottom.y;
    const int W = fGraphics.Width(), H = fGraphics.Height();

    KW_Graphics pixels(fGraphics.BitmapInfo());
    pixels.SetSmoothing(false);
    rgb_color c = gPrefs.TavuColBack;
    c.r = Shade(c.r);
    c.g = Shade(c.g);
    c.b = Shade(c.b);
    pixels.SetColor(c);
    KW_Rect bands[] = {KW_Rect(0, 0, L, H - 1), KW_Rect(R, 0, W - 1, H - 1), KW_Rect(L, 0, R, T),
                       KW_Rect(L, B, R, H - 1)};
    for (KW_Rect& r : bands)
        pixels.FillRect(r);
}

void TavuView::DrawCameraGlyph()
{
    // The eye is the target plus (0, 0, distance), turned about x by rotX and then about y by
    // rotY. The glyph is then drawn in the camera's own frame at its tracked position and pan/tilt
    // for the current frame.
    float rotX = 0.0f, rotY = 0.0f, distance = 0.0f;
    KW_Vector3 target;
    fDoc->GetOutsideView(&rotX, &rotY, &distance, &target);
    KW_Matrix orbit;
    orbit.Rotate(0, rotX);
    orbit.Rotate(1, rotY);
    KW_Vector3 eye(0.0f, 0.0f, distance);
    orbit.Transform(eye);
    eye = eye + target;

    fGraphics.Push();
    KW_Matrix view;
    view.Perspective(kGlyphFov, kGlyphNear, kGlyphFar, 1.0f);
    view.LookAt(eye, target);
    fGraphics.ApplyMatrix(view);
    fGraphics.Push();
    const int frame = fDoc->CurrentFrame();
    const KW_Vector3 position = fDoc->fCameraTrack.GetValue(frame);
    const KW_Vector2 panTilt = fDoc->fCameraPanTilt.GetValue(frame);
    KW_Matrix camera;
    camera.Translate(position.x, position.y, position.z);
    camera.Rotate(1, panTilt.y + kHalfPi);
    camera.Rotate(2, panTilt.x);
    fGraphics.ApplyMatrix(camera);
    fGraphics.SetColor(kFrameColor);
    fGraphics.SetPenWidth(kFramePenWidth);
    fGraphics.SetSmoothing(true);
    fGraphics.DrawLine(-0.1f, 0.0f, 0.1f, 0.1f);
    fGraphics.DrawLine(-0.1f, 0.0f, 0.1f, -0.1f);
    fGraphics.DrawLine(0.08f, 0.08f, 0.08f, -0.08f);
    fGraphics.DrawLine(-0.1f, 0.0f, 0.3f, 0.0f);
    fGraphics.DrawLine(0.3f, 0.0f, 0.25f, 0.05f);
    fGraphics.DrawLine(0.3f, 0.0f, 0.25f, -0.05f);
    fGraphics.SetPenWidth(1);
    fGraphics.SetSmoothing(false);
    fGraphics.Pop();
    // The two Pops undo the view and camera matrices in reverse order of their Pushes.
    fGraphics.Pop();
}

void TavuView::DrawOutlines()
{
    // Drawn in plain pixels after EndDraw. The frame-0 outline and the focus outline can both
    // appear, with the focus outline drawn over the other.
    const KW_Rect bounds(0, 0, fGraphics.Width() - 1, fGraphics.Height() - 1);
    KW_Rect inset = bounds;
    inset.Inset(1, 1);
    if (gPrefs.MarkZero && fDoc->CurrentFrame() == 0) {
        KW_Graphics pixels(fGraphics.BitmapInfo());
        pixels.SetSmoothing(false);
        pixels.SetColor(kFrameZeroColor);
        pixels.FrameRect(bounds);
        pixels.FrameRect(inset);
    }
    if (!IsFocused() || !fFocusFrame)
        return;
    if (fGraphics.BytesPerPixel() == 4) {
        BitmapDrawSoftShadow(fGraphics.BitmapInfo(), bounds, kFocusShadowRadius, kFocusShadowAlpha);
        return;
    }
    KW_Graphics pixels(fGraphics.BitmapInfo());
    pixels.SetSmoothing(false);
    pixels.SetColor(Scaled(gPrefs.TavuColBack, kFocusShade));
    pixels.FrameRect(bounds);
    pixels.FrameRect(inset);
}

void TavuView::ResetView(int mode)
{
    // Every fit turns the outside view off and the view rotation back to zero.
    fDoc->SelectOutsideView(this);
    fDoc->EnableOutsideView(false);
    fGraphics.SetViewRotation(0.0f);
    const float a = (float)fDoc->Width() / (float)fDoc->Height();
    KW_Vector2 lo(-a, -1.0f), hi(a, 1.0f);

    TavuLayer* current = fDoc->CurrentLayer();
    // Modes 0 and 1 fit a vector current layer with at least two points. Mode 1 falls back to mode
    // 0 when fewer than two points are selected; other layers and mode 2 fit the document frame.
    if ((mode <= 1) && current != nullptr && current->LayerType() == LT_VECTOR) {
        T_Mesh* mesh = static_cast<MeshLayer*>(current)->Mesh();
        if (mesh->GetNumPoints() >= 2) {
            KW_Matrix m;
            current->GetFullTransform(fDoc->CurrentFrame(), m, fDoc);
            KW_Vector2 boxLo(kFitBoxStart, kFitBoxStart), boxHi(-kFitBoxStart, -kFitBoxStart);
            int counted = 0;
            for (int i = 0; i < mesh->GetNumPoints(); i++) {
                T_Point* p = mesh->GetPoint(i);
                if (mode != 0 && !p->fSelected)
                    continue;
                KW_Vector2 v = p->fPos;
                m.Transform(v);
                boxLo.x = std::min(boxLo.x, v.x);
                boxLo.y = std::min(boxLo.y, v.y);
                boxHi.x = std::max(boxHi.x, v.x);
                boxHi.y = std::max(boxHi.y, v.y);
                counted++;
            }
            if (mode == 1 && counted < 2) {
                ResetView(0);
                return;
            }
            lo = boxLo;
            hi = boxHi;
        }
    }

    // Pan centres the box. In an 800 × 600 view (aspect 1.333), a box with halves 0.5 and 0.25
    // gives min(2.667, 4) × 0.9 = 2.4. The document frame gives min(1, 1) × 0.9 = 0.9. A box flat
    // in either direction keeps kFitZoom.
    fGraphics.SetPan(-(lo.x + hi.x) / 2.0f, -(lo.y + hi.y) / 2.0f);
    const float halfW = (hi.x - lo.x) / 2.0f;
    const float halfH = (hi.y - lo.y) / 2.0f;
    float zoom = kFitZoom;
    if (halfW != 0.0f && halfH != 0.0f) {
        const KW_Rect b = Bounds();
        const float aspect = (float)b.Width() / (float)b.Height();
        zoom = std::max(kMinZoom, kFitZoom * std::min(aspect / halfW, 1.0f / halfH));
    }
    fGraphics.SetZoom(zoom);
    DrawMe();
}

void TavuView::ShowOutsideView(float rotX, float rotY)
{
    fDoc->SelectOutsideView(this);
    fDoc->EnableOutsideView(false);
    // The outside view is switched off and on again, pan and zoom are reset, and the stored
    // distance is kept while the direction is replaced.
    fDoc->EnableOutsideView(true);
    fGraphics.SetPan(0.0f, 0.0f);
    fGraphics.SetZoom(1.0f);
    float distance = 0.0f;
    fDoc->GetOutsideView(nullptr, nullptr, &distance, nullptr);
    fDoc->SetOutsideView(rotX, rotY, distance);
    DrawMe();
}

KW_Vector2 TavuView::Point2Vec(KW_Point pt, const KW_Matrix* layerMatrix)
{
    KW_Vector2 v;
    fGraphics.ScreenToWorld(pt, v);
    KW_Matrix m;
    if (layerMatrix != nullptr)
        m = *layerMatrix;
    else if (fDoc->CurrentLayer() != nullptr)
        fDoc->CurrentLayer()->GetFullTransform(fDoc->CurrentFrame(), m, fDoc);
    KW_Matrix inverse = m;
    inverse.Invert();

    // In 2D the world point only needs the inverse of the layer transform.
    if (!fDoc->Is3DAllowed()) {
        inverse.Transform(v);
        return v;
    }
    // In 3D, the layer's plane comes from its transformed origin and two probe points. The z that
    // puts the world point on that plane is found, and the point is taken back through the inverse
    // with a homogeneous divide.
    KW_Vector3 o(0.0f, 0.0f, 0.0f), ex(kSurfaceProbe, 0.0f, 0.0f), ey(0.0f, kSurfaceProbe, 0.0f);
    m.TransformHomo(o);
    m.TransformHomo(ex);
    m.TransformHomo(ey);
    KW_Vector3 n = (ex - o).Cross(ey - o);
    n.NormMe();
    const float d = n.Dot(o);
    const float z = (d - n.x * v.x - n.y * v.y) / n.z;
    float p[4] = {v.x, v.y, z, 1.0f};
    inverse.TransformHomo(p);
    const float w = p[3] < 0.0f ? kMinSurfaceW : p[3];
    return KW_Vector2(p[0] / w, p[1] / w);
}

void TavuView::SetTool(ToolScript* tool)
{
    fTool = tool;
    KW_Cursor* cursor = nullptr;
    if (tool != nullptr)
        cursor = tool->fCursor != nullptr ? tool->fCursor.get() : DefaultCanvasCursor();
    SetCursor(cursor);
}

void TavuView::SetTracingImage(const char* path)
{
    // Freeing the picture makes the next DrawTracingImage load it from the new path.
    fTracingLayer->Image()->Free();
    fTracingShown = true;
    fTracingPath.Set(path);
    DrawMe();
}

bool TavuView::HasTracingImage() const
{
    // True only once a draw has loaded the picture from the path.
    return fTracingLayer->Image()->IsValid();
}

void TavuView::ShowTracingImage(bool show)
{
    fTracingShown = show;
    DrawMe();
}
