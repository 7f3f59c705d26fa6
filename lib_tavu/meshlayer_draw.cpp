// The vector layer in the editing view: its shapes straight into the view's
// graphics object by the display-quality flags (fills, outlines,
// transparency, anti-aliasing, brushes, layer masking), the selection, the
// construction curves, the point markers and the origin marker; and the
// hand-over to SWF output (mode 5). The render job's draft frames come
// through here too (mode 4: shapes only).
#include <algorithm>
#include <cstdlib>

#include "graphics/kw_blend.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "lib_tavu/layerraster.h"
#include "ui/core/kw_settings_prefs.h"
#include "foundation/kw_numeric.h"

namespace {

const float kMinLineWidth = 0.000001f;
const uint8_t kHighlightAlpha = 64;
const float kSelectedPointHalfSize = 3.0f;

// The layer's opacity as a byte, rounded and clamped.
uint8_t OpacityByte(float alpha)
{
    const int a = KW_RoundHalfAway(alpha * 255.0f);
    return (uint8_t)(a < 0 ? 0 : (a > 255 ? 255 : a));
}

// A colour as BitmapTint takes it.
uint32_t PackColor(rgb_color c, uint8_t alpha)
{
    return (uint32_t)alpha << 24 | (uint32_t)c.b << 16 | (uint32_t)c.g << 8 | c.r;
}

// The curve of an edge when the curve exists and the segment index lies
// below its point count; null otherwise.
T_Curve* UsableCurve(T_Mesh* mesh, int curveID, int seg)
{
    if (curveID < 0 || curveID >= mesh->GetNumCurves())
        return nullptr;
    T_Curve* curve = mesh->GetCurve(curveID);
    return curve && seg >= 0 && seg < curve->GetNumPoints() ? curve : nullptr;
}

} // namespace

// Shapes draw in every mode but overlay, onion and SWF; when this layer is current, the first
// selected shape is then drawn once more with highlight set. Overlays follow in every remaining
// mode except DM_CURRENT. The caller's smoothing is restored at the end because the drawing steps
// change it.
void MeshLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                     RenderSettings* settings)
{
    if (!graphics || !drawMode)
        return;
    const int mode = *drawMode;
    const bool smoothing = graphics->Smoothing();
    // In the current-only onion mode, every layer but the current one draws nothing.
    if (mode == DM_ONION_CURRENT_ONLY && currentLayer != this)
        return;

    // At frame 0 a bone tool shows the bones' deformation of the rest pose.
    const bool preview = BeginRestPosePreview(doc);

    RunLayerScript();
    // The Push/Pop pair keeps the layer transform from reaching later layers; the rest-pose
    // preview ends only after Pop.
    graphics->Push();
    KW_Matrix own;
    GetLayerTransform(fCurFrame, own, doc);
    graphics->ApplyMatrix(own);

    if (mode == DM_OUTPUT) {
        DrawShapes(doc, graphics, mode, settings);
    } else if (mode == DM_SWF) {
        DrawSwf(doc, graphics, settings);
    } else {
        if (mode != DM_OVERLAY && mode != DM_ONION) {
            DrawShapes(doc, graphics, mode, settings);
            if (currentLayer == this) {
                // Only the first selected shape in mesh order gets the second pass, because of the
                // break.
                for (int i = 0; i < fLayerMesh.GetNumShapes(); i++) {
                    T_Shape* shape = fLayerMesh.GetShape(i);
                    if (shape && shape->fSelected) {
                        // The highlight only changes the look in DM_CURRENT, where selectedCurrent
                        // can be true; in other modes the shape is simply drawn again.
                        DrawShape(i, doc, graphics, mode, true, settings);
                        break;
                    }
                }
            }
        }
        if (mode != DM_CURRENT)
            DrawOverlays(doc, graphics, mode, currentLayer);
    }

    graphics->Pop();
    if (preview)
        EndRestPosePreview();
    graphics->SetSmoothing(smoothing);
}

void MeshLayer::DrawOverlays(TavuDoc* doc, XGraphics* graphics, int mode, TavuLayer* currentLayer)
{
    const bool construction = DrawsConstructionCurves();
    // A quality feature shows only when both the global preferences and the layer's own flags
    // enable it.
    const int quality = gPrefs.QualityFlags & fQualityFlags;
    // Onion mode draws the curves even when the layer does not draw construction curves itself.
    if (construction || mode == DM_ONION) {
        graphics->SetSmoothing((quality & kQualityAntialiasing) != 0);
        DrawConstructionCurves(doc, graphics, mode);
    }
    // The points also show while the parent bone layer is edited at frame
    // 0, for binding them to bones.
    const bool parentEdited = fParent && currentLayer == (TavuLayer*)fParent && fCurFrame == 0;
    // DrawPoints returns early in onion mode, so parentEdited only takes effect in the other
    // modes.
    if (construction && (mode == DM_OVERLAY || parentEdited)) {
        graphics->SetSmoothing(false);
        DrawPoints(doc, graphics, mode);
    }
    if (mode == DM_OVERLAY && construction) {
        graphics->SetSmoothing(true);
        graphics->SetColor(gPrefs.TavuColInac);
        graphics->DrawOriginMarker(fOrigin.x, fOrigin.y);
    }
}

// The fill mode comes from view masking and is stored in fShapeFillMode, so that DrawShape can
// return to it after the selection stipple. It goes back to FILL_COLOR afterwards so that later
// drawing is not masked.
void MeshLayer::DrawShapes(TavuDoc* doc, XGraphics* graphics, int mode, RenderSettings* settings)
{
    bool clearFirst = false;
    const int fillMode = ViewMaskingFillMode(this, &clearFirst);
    if (clearFirst)
        graphics->ClearMask();
    fShapeFillMode = fillMode;
    graphics->SetFillMode(fillMode);
    for (int i = 0; i < fLayerMesh.GetNumShapes(); i++)
        DrawShape(i, doc, graphics, mode, false, settings);
    graphics->SetFillMode(FILL_COLOR);
}

void MeshLayer::DrawShape(int index, TavuDoc* doc, XGraphics* graphics, int mode, bool highlight,
                          RenderSettings* settings)
{
    T_Shape* shape = fLayerMesh.GetShape(index);
    if (!shape || !graphics)
        return;
    const bool smoothing = graphics->Smoothing();
    T_ResolvedStyle style;
    shape->ResolveStyle(&style);

    const int quality = gPrefs.QualityFlags & fQualityFlags;
    // The selection look only applies in DM_CURRENT.
    const bool selectedCurrent = mode == DM_CURRENT && shape->fSelected;
    KW_BaseImage* brush = nullptr;
    // The brush image is tinted in place with the opaque line colour on each draw. An invalid
    // brush falls back to plain strokes.
    if ((quality & kQualityBrushes) && !selectedCurrent && style.brushStyle) {
        brush = style.brushStyle->fBrushViewImage;
        if (brush && brush->IsValid())
            BitmapTint(brush->BitmapInfo(), PackColor(style.lineColor, 255));
        else
            brush = nullptr;
    }
    graphics->SetSmoothing((quality & kQualityAntialiasing) != 0);

    // The graphics height stands in when there is no document or its height is not positive.
    const float docHeight = (float)(doc && doc->Height() > 0 ? doc->Height() : graphics->Height());
    const float targetRatio = (float)graphics->Height() / docHeight;
    // For example, a target 540 high with a document 1080 high gives a ratio of 0.5; at zoom 2
    // this makes ws 1.
    const float ws = targetRatio * (fScaleCompensation ? graphics->CurrentScale(false) : graphics->Zoom());
    // With docHeight 1080, fNoiseAmp 0.01 and ws 1, the amplitude is 10.8, rounded to 11 pixels.
    const int noiseAmp = KW_RoundHalfAway(docHeight * fNoiseAmp * ws);
    const int noiseScale = KW_RoundHalfAway(docHeight * fNoiseScale * ws);

    // Every colour takes the layer's opacity; without transparency shown
    // it is drawn opaque.
    const uint8_t opacity = OpacityByte(fAlpha.value);
    // With transparency shown, the colour's alpha is combined with the layer opacity through
    // AlphaMul; otherwise it is forced to 255.
    auto shown = [&](rgb_color c) {
        c.a = (quality & kQualityTransparency) ? AlphaMul[opacity][c.a] : 255;
        return c;
    };
    // The selection's stipple, or the highlight's translucent plain fill.
    auto markSelection = [&](rgb_color* c) {
        if (!selectedCurrent)
            return;
        if (highlight) {
            graphics->SetFillMode(FILL_COLOR);
            c->a = kHighlightAlpha;
        } else {
            graphics->SetFillMode(FILL_STIPPLE);
        }
    };

    // A fill with zero alpha is skipped entirely.
    if ((quality & kQualityFills) && shape->fHasFill && style.fillColor.a != 0) {
        if (fNoisyShapes)
            graphics->SetJitter(noiseAmp, noiseScale, fAnimatedNoise ? fCurFrame : 0);
        rgb_color c = shown(style.fillColor);
        // The layer's fill mode is set before markSelection, so the selection's stipple or plain
        // fill overrides it.
        graphics->SetFillMode(fShapeFillMode);
        markSelection(&c);
        graphics->SetColor(c);
        graphics->BeginShape();
        for (int e = 0; e < shape->GetNumEdges(); e++) {
            int curveID, seg;
            shape->GetEdge(e, curveID, seg);
            T_Curve* curve = UsableCurve(&fLayerMesh, curveID, seg);
            // Dangling segments do not bound the fill; the outline below uses IsSegmentOn instead.
            if (!curve || curve->IsSegmentDangling(seg))
                continue;
            KW_Vector2 pts[4];
            curve->GetControlPoints(seg, pts);
            graphics->AddBezier(pts);
        }
        graphics->EndShape();
        graphics->ClearJitter();
    }

    if ((quality & kQualityOutlines) && style.lineWidth > kMinLineWidth && style.lineColor.a != 0) {
        // For example, lineWidth 0.002 at docHeight 1080 gives 2.16, rounded to 2. A width that
        // rounds to 0 becomes 1, so the pen is always at least 1 pixel.
        int iw = KW_RoundHalfAway(style.lineWidth * docHeight);
        if (iw == 0)
            iw = 1;
        rgb_color c = shown(style.lineColor);
        graphics->SetPenWidth(std::max(1, KW_RoundHalfAway(ws * (float)iw)));
        // Noisy lines are stroked fExtraLines + 1 times, each with its own jitter seed.
        const int strokes = fNoisyLines ? fExtraLines + 1 : 1;
        if (brush)
            graphics->SetTexture(brush->BitmapInfo());
        // Without settings, per-segment widths are used.
        const bool variableWidths = !settings || settings->variableWidths;
        for (int k = 0; k < strokes; k++) {
            if (fNoisyLines)
                graphics->SetJitter(noiseAmp, noiseScale, 7 * k + (fAnimatedNoise ? fCurFrame : 0));
            // The fill mode is reset for each stroke so that markSelection starts from the layer's
            // mode.
            graphics->SetFillMode(fShapeFillMode);
            rgb_color strokeColor = c;
            markSelection(&strokeColor);
            graphics->SetColor(strokeColor);
            for (int e = 0; e < shape->GetNumEdges(); e++) {
                int curveID, seg;
                shape->GetEdge(e, curveID, seg);
                T_Curve* curve = UsableCurve(&fLayerMesh, curveID, seg);
                if (!curve || !curve->IsSegmentOn(seg))
                    continue;
                KW_Vector2 pts[4];
                curve->GetControlPoints(seg, pts);
                float w0 = -1.0f, w1 = -1.0f;
                if (variableWidths)
                    curve->GetSegmentWidths(seg, w0, w1);
                // The -1 defaults, and any negative stored width, fall back to the style's line
                // width.
                if (w0 < 0.0f)
                    w0 = style.lineWidth;
                if (w1 < 0.0f)
                    w1 = style.lineWidth;
                float p0, p1;
                // The widths are in pixels. With scale compensation, each end uses the scale at
                // its own end point; for example, w0 0.002 × 1080 × 0.5 × scale 2 gives 2.16.
                if (!fScaleCompensation) {
                    p0 = w0 * docHeight * ws;
                    p1 = w1 * docHeight * ws;
                } else {
                    p0 = w0 * docHeight * targetRatio * graphics->CurrentScale(false, pts[0]);
                    p1 = w1 * docHeight * targetRatio * graphics->CurrentScale(false, pts[3]);
                }
                if (brush) {
                    const T_Style* bs = style.brushStyle;
                    // A steady brush seeds rand from the shape's address plus the edge index, so
                    // the stamps repeat across redraws while the shape object stays in place.
                    if (bs->fBrushSteady)
                        srand((unsigned)((uintptr_t)shape + (unsigned)e));
                    graphics->DrawCurveSegment(pts, p0, p1, bs->fBrushAlign, bs->fBrushJitter,
                                               bs->fBrushSpacing);
                } else {
                    graphics->StrokeBezier(pts, p0, p1);
                }
            }
        }
        // The pen and jitter are reset so the next shape starts plain.
        graphics->SetPenWidth(1);
        graphics->ClearJitter();
        graphics->SetFillMode(fShapeFillMode);
    }
    graphics->SetSmoothing(smoothing);
}

// Every segment of every curve is drawn as a 1-pixel line, including switched-off and dangling
// ones; the colour depends on whether the mode is overlay.
void MeshLayer::DrawConstructionCurves(TavuDoc* /*doc*/, XGraphics* graphics, int mode)
{
    graphics->SetPenWidth(1);
    graphics->SetColor(mode == DM_OVERLAY ? gPrefs.TavuColObj : gPrefs.TavuColInac);
    for (int i = 0; i < fLayerMesh.GetNumCurves(); i++) {
        T_Curve* curve = fLayerMesh.GetCurve(i);
        if (!curve)
            continue;
        for (int seg = 0; seg < curve->GetNumSegments(); seg++) {
            KW_Vector2 pts[4];
            curve->GetControlPoints(seg, pts);
            graphics->DrawBezier(pts);
        }
    }
}

void MeshLayer::DrawPoints(TavuDoc* /*doc*/, XGraphics* graphics, int mode)
{
    // Points are never drawn in onion mode, even when the parent bone layer is being edited.
    if (mode == DM_ONION)
        return;
    for (int i = 0; i < fLayerMesh.GetNumPoints(); i++) {
        T_Point* p = fLayerMesh.GetPoint(i);
        if (!p)
            continue;
        // The fat selected marker only appears in overlay mode; in other modes selected points
        // look like any other point.
        if (mode == DM_OVERLAY && p->fSelected) {
            graphics->SetColor(gPrefs.TavuColSel);
            graphics->DrawFatMarker(p->fPos.x, p->fPos.y, kSelectedPointHalfSize);
        } else {
            graphics->SetColor(mode == DM_OVERLAY ? gPrefs.TavuColObj : gPrefs.TavuColInac);
            graphics->DrawMarker(p->fPos.x, p->fPos.y);
        }
    }
}
