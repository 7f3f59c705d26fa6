// One frame of a vector layer into pixels: one render item per shape, in
// mesh order. Each call draws the shape's fill and outline, either straight
// through the settings' anti-aliased graphics object (opaque, effect-free,
// untextured shapes) or off-screen as coverage that is coloured, given its
// shape effects, translucency and texture, and composited into the layer
// image.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/kw_blit.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"

namespace {

int RoundHalfAway(float v)
{
    return v > 0.0f ? (int)(v + 0.5f) : -(int)(0.5f - v);
}

// The style values of one shape after its document styles were applied.
struct ResolvedStyle {
    rgb_color fillColor;
    float lineWidth;
    rgb_color lineColor;
    T_Style* brushStyle; // the style whose brush is used; null for none
    KW_BaseImage* brush;
};

void ResolveShapeStyle(T_Shape* shape, ResolvedStyle* out)
{
    T_ResolvedStyle values;
    shape->ResolveStyle(&values);
    out->fillColor = values.fillColor;
    out->lineWidth = values.lineWidth;
    out->lineColor = values.lineColor;
    out->brushStyle = values.brushStyle;
    out->brush = values.brushStyle ? values.brushStyle->fBrushRenderImage : nullptr;
}

// The fill style, the line style and the shape's own style, in the order in
// which their effects are applied.
void ShapeStyles(T_Shape* shape, T_Style* out[3])
{
    out[0] = shape->fFillStyle;
    out[1] = shape->fLineStyle;
    out[2] = &shape->fMyStyle;
}

// Whether any of the styles has an effect that acts in the pass (slots 1
// and 2 in the fill pass, slot 3 in the outline pass); with typeMatters
// only shaded and soft-edge effects count.
bool PassHasEffect(T_Style* styles[3], bool fillPass, bool typeMatters)
{
    for (int i = 0; i < 3; i++) {
        if (!styles[i])
            continue;
        const int first = fillPass ? 0 : 2;
        const int last = fillPass ? 1 : 2;
        for (int slot = first; slot <= last; slot++) {
            T_ShapeStyle* effect = styles[i]->fEffects[slot];
            if (!effect)
                continue;
            if (!typeMatters)
                return true;
            const int type = effect->StyleType();
            if (type == kShapeStyleShaded || type == kShapeStyleSoft)
                return true;
        }
    }
    return false;
}

// A segment of a curve that the drawing may use: the curve exists and the
// segment index lies below its point count.
T_Curve* UsableSegment(T_Mesh* mesh, int curveID, int seg)
{
    if (curveID < 0 || curveID >= mesh->GetNumCurves())
        return nullptr;
    T_Curve* curve = mesh->GetCurve(curveID);
    if (!curve || seg < 0 || seg >= curve->GetNumPoints())
        return nullptr;
    return curve;
}

// One segment of a pass: control points, and for strokes the pixel widths
// at its two ends and the edge index.
struct PassSegment {
    KW_Vector2 pts[4];
    float w0 = 0.0f;
    float w1 = 0.0f;
    int edge = 0;
};

// The seam strokes of a shape: each of its edges that a higher filled
// shape also has (searched from the topmost shape down, each shape's edges
// from the last), when the segment is usable and not dangling.
void CollectSeams(T_Mesh* mesh, T_Shape* shape, int item, std::vector<PassSegment>* out)
{
    const int numShapes = mesh->GetNumShapes();
    for (int e = 0; e < shape->GetNumEdges(); e++) {
        int curveID, seg;
        shape->GetEdge(e, curveID, seg);
        bool done = false;
        for (int j = numShapes - 1; j > item && !done; j--) {
            T_Shape* upper = mesh->GetShape(j);
            if (!upper || !upper->fHasFill)
                continue;
            for (int ue = upper->GetNumEdges() - 1; ue >= 0 && !done; ue--) {
                int c2, s2;
                upper->GetEdge(ue, c2, s2);
                if (c2 != curveID || s2 != seg)
                    continue;
                T_Curve* curve = UsableSegment(mesh, curveID, seg);
                if (!curve || curve->IsSegmentDangling(seg))
                    continue;
                PassSegment s;
                curve->GetControlPoints(seg, s.pts);
                out->push_back(s);
                done = true;
            }
        }
    }
}

// The pixel bounds a pass can reach: every control point through the
// current matrix, widened by half the widest stroke, the pen, the jitter
// and a safety pixel or two. False when a point lies behind the eye or
// nothing is drawn.
bool PredictBounds(XGraphics* g, const std::vector<PassSegment>& segments, const std::vector<PassSegment>* seams,
                   float pen, float jitter, float out[4])
{
    out[0] = out[1] = 1e30f;
    out[2] = out[3] = -1e30f;
    const float hw = (float)g->Width() * 0.5f;
    const float hh = (float)g->Height() * 0.5f;
    float widest = 0.0f;
    bool any = false;
    auto add = [&](const PassSegment& s, float width) -> bool {
        for (int i = 0; i < 4; i++) {
            KW_Vector2 view;
            if (!g->WorldToScreen(s.pts[i], view))
                return false;
            const float x = hw + view.x * hh;
            const float y = hh - view.y * hh;
            out[0] = std::min(out[0], x);
            out[1] = std::min(out[1], y);
            out[2] = std::max(out[2], x);
            out[3] = std::max(out[3], y);
        }
        widest = std::max(widest, width);
        any = true;
        return true;
    };
    for (const PassSegment& s : segments)
        if (!add(s, std::max(s.w0, s.w1)))
            return false;
    if (seams)
        for (const PassSegment& s : *seams)
            if (!add(s, 1.75f))
                return false;
    if (!any || !(out[0] > -1e7f && out[2] < 1e7f && out[1] > -1e7f && out[3] < 1e7f))
        return false;
    const float pad = widest * 0.5f + pen + jitter + 3.0f;
    out[0] -= pad;
    out[1] -= pad;
    out[2] += pad;
    out[3] += pad;
    return true;
}

// Sets the pixels of the bounds widened by the margin (clamped to the
// bitmap) to opaque black.
void ClearOpaqueBlack(KW_BitmapInfo* bitmap, const float bounds[4], int margin)
{
    const int x0 = std::max(0, std::min(bitmap->width - 1, (int)(bounds[0] - margin) - 1));
    const int y0 = std::max(0, std::min(bitmap->height - 1, (int)(bounds[1] - margin) - 1));
    const int x1 = std::max(0, std::min(bitmap->width - 1, (int)(bounds[2] + margin) + 1));
    const int y1 = std::max(0, std::min(bitmap->height - 1, (int)(bounds[3] + margin) + 1));
    const uint32_t black = 0xFF000000u;
    for (int y = y0; y <= y1; y++) {
        uint32_t* p = (uint32_t*)(bitmap->bits + (intptr_t)y * bitmap->bytesPerRow) + x0;
        std::fill(p, p + (x1 - x0 + 1), black);
    }
}

// Loads a texture file as an 8-bit image of its red values; a file that
// cannot be loaded leaves the texture empty.
void LoadTextureImage(const KW_Path& path, KW_BaseImage* texture)
{
    KW_BaseImage loaded;
    if (LoadImage(path.Text(), &loaded, 0) != 0 || loaded.Depth() != 32)
        return;
    if (texture->Allocate(loaded.Width(), loaded.Height(), 8) != 0)
        return;
    for (int y = 0; y < loaded.Height(); y++) {
        const uint8_t* s = loaded.RowAddress(y);
        uint8_t* d = texture->RowAddress(y);
        for (int x = 0; x < loaded.Width(); x++)
            d[x] = s[x * 4];
    }
}

} // namespace

void MeshLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* scratch,
                           int item, RenderSettings* settings)
{
    T_Mesh* mesh = &fLayerMesh;
    T_Shape* shape = mesh->GetShape(item);
    if (!shape || !doc)
        return;

    // At frame 0 a bone tool shows the bones' deformation of the rest pose.
    const bool preview = BeginRestPosePreview(doc);

    ResolvedStyle style;
    ResolveShapeStyle(shape, &style);
    T_Style* styles[3];
    ShapeStyles(shape, styles);
    const bool hasFill = shape->fHasFill;
    const bool hasOutline = shape->fHasOutline;
    const bool effectsOn = settings->shapeEffects;

    // Straight into the output, or off-screen?
    bool direct = settings->aaGraphics != nullptr;
    if (hasFill && style.fillColor.a != 255)
        direct = false;
    if (hasOutline && style.lineWidth > 0.000001f && (style.lineColor.a != 255 || style.brush))
        direct = false;
    if (!fFillTexture.IsEmpty() || !fLineTexture.IsEmpty())
        direct = false;
    if (effectsOn && ((hasFill && PassHasEffect(styles, true, false)) ||
                      (hasOutline && PassHasEffect(styles, false, false))))
        direct = false;
    XGraphics* g = direct ? settings->aaGraphics : graphics;

    g->SetOutlineShapes(fGapFilling);
    g->Push();
    KW_Matrix own;
    GetLayerTransform(fCurFrame, own, doc);
    g->ApplyMatrix(own);

    const float docHeight = (float)(doc->Height() > 0 ? doc->Height() : g->Height());
    const float targetRatio = (float)g->Height() / docHeight;
    const float ws = targetRatio * (fScaleCompensation ? g->CurrentScale(false) : g->Zoom());
    const int noiseAmp = RoundHalfAway(docHeight * fNoiseAmp * ws);
    const int noiseScale = RoundHalfAway(docHeight * fNoiseScale * ws);
    const int numShapes = mesh->GetNumShapes();

    // The segments of each pass, gathered once: the seam strokes and the
    // outline of the fill pass, and the strokes of the outline pass.
    std::vector<PassSegment> seams, fillEdges, strokes;
    if (hasFill) {
        if (item != numShapes - 1)
            CollectSeams(mesh, shape, item, &seams);
        for (int e = 0; e < shape->GetNumEdges(); e++) {
            int curveID, seg;
            shape->GetEdge(e, curveID, seg);
            T_Curve* curve = UsableSegment(mesh, curveID, seg);
            if (!curve || curve->IsSegmentDangling(seg))
                continue;
            PassSegment s;
            curve->GetControlPoints(seg, s.pts);
            fillEdges.push_back(s);
        }
    }

    const int passes = hasFill ? (style.lineWidth < 0.000001f ? 1 : 2) : (style.lineWidth > 0.000001f ? 1 : 0);
    for (int pass = 0; pass < passes; pass++) {
        const bool fillPass = hasFill && pass == 0;
        const rgb_color colour = fillPass ? style.fillColor : style.lineColor;
        const bool useBrush = !fillPass && effectsOn && style.brush;
        int penWidth = 1;
        if (!fillPass) {
            int iw = RoundHalfAway(style.lineWidth * docHeight);
            if (iw == 0)
                iw = 1;
            penWidth = std::max(1, RoundHalfAway((float)iw * ws));
            strokes.clear();
            for (int e = 0; e < shape->GetNumEdges(); e++) {
                int curveID, seg;
                shape->GetEdge(e, curveID, seg);
                T_Curve* curve = UsableSegment(mesh, curveID, seg);
                if (!curve || !curve->IsSegmentOn(seg))
                    continue;
                PassSegment s;
                s.edge = e;
                curve->GetControlPoints(seg, s.pts);
                float w0, w1;
                curve->GetSegmentWidths(seg, w0, w1);
                if (w0 < 0.0f)
                    w0 = style.lineWidth;
                if (w1 < 0.0f)
                    w1 = style.lineWidth;
                if (!fScaleCompensation) {
                    s.w0 = w0 * docHeight * ws;
                    s.w1 = w1 * docHeight * ws;
                } else {
                    s.w0 = w0 * docHeight * targetRatio * g->CurrentScale(false, s.pts[0]);
                    s.w1 = w1 * docHeight * targetRatio * g->CurrentScale(false, s.pts[3]);
                }
                strokes.push_back(s);
            }
        }

        // Draws the pass with the colour set; the bounds are recorded.
        auto drawPass = [&]() {
            g->SetTrackBounds(true);
            g->ResetBounds();
            if (fillPass) {
                if (fNoisyShapes)
                    g->SetJitter(noiseAmp, noiseScale, fAnimatedNoise ? fCurFrame : 0);
                // Seam strokes under the edges that a higher filled shape
                // shares, then the fill (switched-off segments bound it too).
                for (const PassSegment& s : seams)
                    g->StrokeBezier(s.pts, 1.75f, 1.75f);
                g->BeginShape();
                for (const PassSegment& s : fillEdges)
                    g->AddBezier(s.pts);
                g->EndShape();
                g->ClearJitter();
                return;
            }
            g->SetPenWidth(penWidth);
            if (useBrush)
                g->SetTexture(style.brush->BitmapInfo());
            const int count = fNoisyLines ? fExtraLines + 1 : 1;
            for (int k = 0; k < count; k++) {
                if (fNoisyLines)
                    g->SetJitter(noiseAmp, noiseScale, 7 * k + (fAnimatedNoise ? fCurFrame : 0));
                for (const PassSegment& s : strokes) {
                    if (useBrush) {
                        const T_Style* bs = style.brushStyle;
                        if (bs->fBrushSteady)
                            srand((unsigned)(item * 7919 + s.edge));
                        g->DrawCurveSegment(s.pts, s.w0, s.w1, bs->fBrushAlign, bs->fBrushJitter, bs->fBrushSpacing);
                    } else {
                        g->StrokeBezier(s.pts, s.w0, s.w1);
                    }
                }
                g->SetPenWidth(1);
                g->ClearJitter();
            }
        };

        int m = 4;
        if (effectsOn) {
            m = settings->margin;
            if (PassHasEffect(styles, fillPass, true))
                m = 256;
            if (m < 4)
                m = 4;
        }

        if (direct) {
            g->SetColor(colour);
            drawPass();
            continue;
        }

        // Off-screen the pass draws white coverage over opaque black. Only
        // the drawn bounds plus the margin are read afterwards, so only the
        // predicted bounds plus the margin are cleared; should the drawing
        // reach beyond the prediction, the whole target is cleared and the
        // pass drawn again.
        KW_BitmapInfo canvas;
        if (g->GetBitmapInfo(&canvas) != 0 || canvas.depth != 32)
            continue;
        g->SetColor(255, 255, 255, 255);
        float predicted[4];
        const float jitter = (fillPass ? fNoisyShapes : fNoisyLines) ? (float)std::abs(noiseAmp) : 0.0f;
        bool partial = !useBrush && PredictBounds(g, fillPass ? fillEdges : strokes, fillPass ? &seams : nullptr,
                                                 fillPass ? 0.0f : penWidth * 0.5f, jitter, predicted);
        if (partial)
            ClearOpaqueBlack(&canvas, predicted, m);
        else
            g->Clear(0, 0, 0, 255);
        drawPass();
        float minX, minY, maxX, maxY;
        g->GetBounds(minX, minY, maxX, maxY);
        if (partial && minX <= maxX && minY <= maxY &&
            (minX < predicted[0] || minY < predicted[1] || maxX > predicted[2] || maxY > predicted[3])) {
            g->Clear(0, 0, 0, 255);
            drawPass();
        }

        // Colour the coverage around the drawn bounds, apply the effects,
        // translucency and texture, and composite.
        g->GetBounds(minX, minY, maxX, maxY);
        if (minX > maxX || minY > maxY)
            continue;
        const int x0 = std::max(0, std::min(canvas.width - 1, (int)(minX - m)));
        const int y0 = std::max(0, std::min(canvas.height - 1, (int)(minY - m)));
        const int x1 = std::max(0, std::min(canvas.width - 1, (int)(maxX + m)));
        const int y1 = std::max(0, std::min(canvas.height - 1, (int)(maxY + m)));
        KW_BitmapInfo sub = canvas;
        sub.bits = canvas.bits + (intptr_t)y0 * canvas.bytesPerRow + (intptr_t)x0 * 4;
        sub.width = x1 - x0 + 1;
        sub.height = y1 - y0 + 1;
        for (int y = 0; y < sub.height; y++) {
            uint8_t* p = sub.bits + (intptr_t)y * sub.bytesPerRow;
            for (int x = 0; x < sub.width; x++, p += 4) {
                p[3] = p[0];
                p[0] = colour.r;
                p[1] = colour.g;
                p[2] = colour.b;
            }
        }

        if (effectsOn) {
            KW_Rect bounds;
            bounds.Set((int)(minX - 1) - x0, (int)(minY - 1) - y0, (int)(maxX + 1) - x0, (int)(maxY + 1) - y0);
            KW_BitmapInfo scratchSub;
            if (scratch)
                scratchSub = *scratch;
            scratchSub.width = sub.width;
            scratchSub.height = sub.height;
            for (int i = 0; i < 3; i++) {
                if (!styles[i])
                    continue;
                const int first = fillPass ? 0 : 2;
                const int last = fillPass ? 1 : 2;
                for (int slot = first; slot <= last; slot++) {
                    T_ShapeStyle* effect = styles[i]->fEffects[slot];
                    if (!effect)
                        continue;
                    KW_Rect r = bounds;
                    effect->Apply(&sub, &r, scratch ? &scratchSub : nullptr, doc, ws);
                }
            }
        }

        if (colour.a < 255)
            BitmapRemapAlpha(&sub, 0, 255, colour.a);

        const KW_Path& texturePath = fillPass ? fFillTexture : fLineTexture;
        KW_BaseImage& texture = fillPass ? fFillTextureImage : fLineTextureImage;
        if (!texturePath.IsEmpty() && effectsOn) {
            if (!texture.IsValid())
                LoadTextureImage(texturePath, &texture);
            if (texture.IsValid()) {
                const int ty = rand() % sub.height;
                const int tx = rand() % sub.width;
                BitmapTileMask(texture.BitmapInfo(), &sub, tx, ty);
            }
        }

        const int o = (canvas.width == dest->width && canvas.height == dest->height) ? 0 : settings->margin;
        BitmapBlendNormal(&sub, dest, x0 - o, y0 - o, true);
    }

    g->Pop();
    if (preview)
        EndRestPosePreview();
}
