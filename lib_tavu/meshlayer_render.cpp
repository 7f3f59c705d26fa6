// One frame of a vector layer into pixels: one render item per shape, in
// mesh order. Each call draws the shape's fill and outline, either straight
// through the settings' anti-aliased graphics object (opaque, effect-free,
// untextured shapes) or off-screen as coverage that is coloured, given its
// shape effects, translucency and texture, and composited into the layer
// image.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/kw_numeric.h"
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

// Calls f on every effect of the styles that acts in the pass (slots 1 and
// 2 in the fill pass, slot 3 in the outline pass), in the order in which
// they are applied; f answers false to stop.
template <class F> void ForEachPassEffect(T_Style* const styles[3], bool fillPass, F f)
{
    const int first = fillPass ? 0 : 2;
    const int last = fillPass ? 1 : 2;
    for (int i = 0; i < 3; i++) {
        if (!styles[i])
            continue;
        for (int slot = first; slot <= last; slot++) {
            T_ShapeStyle* effect = styles[i]->fEffects[slot];
            if (effect && !f(effect))
                return;
        }
    }
}

// Whether any of the styles has an effect that acts in the pass; with
// typeMatters only shaded and soft-edge effects count.
bool PassHasEffect(T_Style* const styles[3], bool fillPass, bool typeMatters)
{
    bool found = false;
    ForEachPassEffect(styles, fillPass, [&](T_ShapeStyle* effect) {
        const int type = effect->StyleType();
        found = !typeMatters || type == kShapeStyleShaded || type == kShapeStyleSoft;
        return !found;
    });
    return found;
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
// shape also has, when the segment is usable and not dangling.
void CollectSeams(T_Mesh* mesh, const MeshSeamIndex& index, T_Shape* shape, int item,
                  std::vector<PassSegment>* out)
{
    std::vector<int> edges;
    index.SeamEdges(mesh, item, &edges);
    for (int e : edges) {
        int curveID, seg;
        shape->GetEdge(e, curveID, seg);
        PassSegment s;
        mesh->GetCurve(curveID)->GetControlPoints(seg, s.pts);
        out->push_back(s);
    }
}

// The pixel bounds a pass can reach: every control point through the
// current matrix, widened by half the widest stroke, the pen, the jitter
// and a safety pixel or two. False when a point lies behind the eye or
// nothing is drawn.
bool PredictBounds(XGraphics* g, const std::vector<PassSegment>& segments,
                   const std::vector<PassSegment>* seams, float pen, float jitter, float out[4])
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

// The pixel index v (truncated, saturated) moved by offset and clamped to
// 0 .. size - 1: bounds of any size, infinite or NaN give a pixel inside.
int PixelInside(float v, int offset, int size)
{
    const int64_t p = (int64_t)KW_SaturateToInt(v) + offset;
    return (int)std::max<int64_t>(0, std::min<int64_t>(size - 1, p));
}

// v truncated (saturated) less origin, within the int range.
int PixelFrom(float v, int origin)
{
    const int64_t p = (int64_t)KW_SaturateToInt(v) - origin;
    return (int)std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, p));
}

// A rectangle of pixels, both corners inside.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
};

PixelBox WholeBitmap(const KW_BitmapInfo& bitmap)
{
    PixelBox box;
    box.x1 = bitmap.width - 1;
    box.y1 = bitmap.height - 1;
    return box;
}

// The pixels of the bounds widened by margin + pad on every side, clamped
// to the bitmap and then to the limit (pad widens beyond the clamped
// margin: a pixel more of anti-aliasing). Empty (x0 > x1 or y0 > y1) when
// the widened bounds miss the limit: clamping alone would leave a corner
// past the other one.
PixelBox ClampedBox(const float bounds[4], int margin, int pad, const KW_BitmapInfo& bitmap,
                    const PixelBox& limit)
{
    PixelBox box;
    box.x0 = std::max(limit.x0, PixelInside(bounds[0] - margin, -pad, bitmap.width));
    box.y0 = std::max(limit.y0, PixelInside(bounds[1] - margin, -pad, bitmap.height));
    box.x1 = std::min(limit.x1, PixelInside(bounds[2] + margin, pad, bitmap.width));
    box.y1 = std::min(limit.y1, PixelInside(bounds[3] + margin, pad, bitmap.height));
    return box;
}

bool IsEmpty(const PixelBox& box)
{
    return box.x0 > box.x1 || box.y0 > box.y1;
}

// Sets the pixels of the bounds widened by the margin and a pixel (clamped
// to the bitmap and the limit) to opaque black; nothing when they miss the
// limit.
void ClearOpaqueBlack(KW_BitmapInfo* bitmap, const float bounds[4], int margin, const PixelBox& limit)
{
    const PixelBox box = ClampedBox(bounds, margin, 1, *bitmap, limit);
    if (IsEmpty(box))
        return;
    const uint32_t black = 0xFF000000u;
    for (int y = box.y0; y <= box.y1; y++) {
        uint32_t* p = (uint32_t*)(bitmap->bits + (intptr_t)y * bitmap->bytesPerRow) + box.x0;
        std::fill(p, p + (box.x1 - box.x0 + 1), black);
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

// What one RenderItem call works with, fixed before its passes.
struct ItemContext {
    TavuDoc* doc = nullptr;
    T_Mesh* mesh = nullptr;
    T_Shape* shape = nullptr;
    int item = 0;
    RenderSettings* settings = nullptr;
    ResolvedStyle style;
    T_Style* styles[3] = {};
    bool effectsOn = false;   // "Apply shape effects"
    bool direct = false;      // drawn straight through the anti-aliased graphics object
    XGraphics* g = nullptr;   // the target
    float docHeight = 0.0f;   // H, pixels
    float targetRatio = 0.0f; // target height / H
    float ws = 0.0f;          // the width scale
    int noiseAmp = 0;
    int noiseScale = 0;
    // The layer's settings.
    bool scaleCompensation = false;
    bool noisyShapes = false;
    bool noisyLines = false;
    bool animatedNoise = false;
    int extraLines = 0;
    int curFrame = 0;
    // The fill pass's seam strokes and outline.
    std::vector<PassSegment> seams;
    std::vector<PassSegment> fillEdges;
};

// One pass: the fill (pass 0 of a filled shape) or the outline.
struct ItemPass {
    bool fillPass = false;
    rgb_color colour;
    bool useBrush = false;
    int penWidth = 1;
    int margin = 4;
    std::vector<PassSegment> strokes; // the outline pass's segments
};

// Whether the shape can go straight into the output: an anti-aliased
// graphics object, opaque colours, no brush, no textures and no effect that
// acts on what the shape has.
bool DrawsDirectly(const ItemContext& c, bool textured)
{
    const bool hasFill = c.shape->fHasFill;
    const bool hasOutline = c.shape->fHasOutline;
    if (c.settings->aaGraphics == nullptr)
        return false;
    if (hasFill && c.style.fillColor.a != 255)
        return false;
    if (hasOutline && c.style.lineWidth > 0.000001f && (c.style.lineColor.a != 255 || c.style.brush))
        return false;
    if (textured)
        return false;
    if (c.effectsOn && ((hasFill && PassHasEffect(c.styles, true, false)) ||
                        (hasOutline && PassHasEffect(c.styles, false, false))))
        return false;
    return true;
}

// The fill pass's segments: the seam strokes (unless the shape is the
// topmost) and every usable segment that is not dangling.
void CollectFillSegments(ItemContext* c, MeshSeamIndex* seamIndex)
{
    if (c->item != c->mesh->GetNumShapes() - 1) {
        if (!seamIndex->Matches(c->mesh))
            seamIndex->Build(c->mesh);
        CollectSeams(c->mesh, *seamIndex, c->shape, c->item, &c->seams);
    }
    for (int e = 0; e < c->shape->GetNumEdges(); e++) {
        int curveID, seg;
        c->shape->GetEdge(e, curveID, seg);
        T_Curve* curve = UsableSegment(c->mesh, curveID, seg);
        if (!curve || curve->IsSegmentDangling(seg))
            continue;
        PassSegment s;
        curve->GetControlPoints(seg, s.pts);
        c->fillEdges.push_back(s);
    }
}

// The outline pass's pen and segments: every usable segment that is on,
// with its end widths in pixels.
void CollectStrokes(const ItemContext& c, ItemPass* pass)
{
    int iw = KW_RoundHalfAway(c.style.lineWidth * c.docHeight);
    if (iw == 0)
        iw = 1;
    pass->penWidth = std::max(1, KW_RoundHalfAway((float)iw * c.ws));
    for (int e = 0; e < c.shape->GetNumEdges(); e++) {
        int curveID, seg;
        c.shape->GetEdge(e, curveID, seg);
        T_Curve* curve = UsableSegment(c.mesh, curveID, seg);
        if (!curve || !curve->IsSegmentOn(seg))
            continue;
        PassSegment s;
        s.edge = e;
        curve->GetControlPoints(seg, s.pts);
        float w0, w1;
        curve->GetSegmentWidths(seg, w0, w1);
        if (w0 < 0.0f)
            w0 = c.style.lineWidth;
        if (w1 < 0.0f)
            w1 = c.style.lineWidth;
        if (!c.scaleCompensation) {
            s.w0 = w0 * c.docHeight * c.ws;
            s.w1 = w1 * c.docHeight * c.ws;
        } else {
            s.w0 = w0 * c.docHeight * c.targetRatio * c.g->CurrentScale(false, s.pts[0]);
            s.w1 = w1 * c.docHeight * c.targetRatio * c.g->CurrentScale(false, s.pts[3]);
        }
        pass->strokes.push_back(s);
    }
}

// Draws the fill with the colour set: the seam strokes under the edges that
// a higher filled shape shares, then the fill (switched-off segments bound
// it too).
void DrawFill(const ItemContext& c)
{
    XGraphics* g = c.g;
    if (c.noisyShapes)
        g->SetJitter(c.noiseAmp, c.noiseScale, c.animatedNoise ? c.curFrame : 0);
    for (const PassSegment& s : c.seams)
        g->StrokeBezier(s.pts, 1.75f, 1.75f);
    g->BeginShape();
    for (const PassSegment& s : c.fillEdges)
        g->AddBezier(s.pts);
    g->EndShape();
    g->ClearJitter();
}

// Draws the outline's strokes with the colour set: brush stamps or
// variable-width strokes, once more for every extra noisy line.
void DrawOutline(const ItemContext& c, const ItemPass& pass)
{
    XGraphics* g = c.g;
    g->SetPenWidth(pass.penWidth);
    if (pass.useBrush)
        g->SetTexture(c.style.brush->BitmapInfo());
    const int count = c.noisyLines ? c.extraLines + 1 : 1;
    for (int k = 0; k < count; k++) {
        if (c.noisyLines)
            g->SetJitter(c.noiseAmp, c.noiseScale, 7 * k + (c.animatedNoise ? c.curFrame : 0));
        for (const PassSegment& s : pass.strokes) {
            if (pass.useBrush) {
                const T_Style* bs = c.style.brushStyle;
                if (bs->fBrushSteady)
                    srand((unsigned)(c.item * 7919 + s.edge));
                g->DrawCurveSegment(s.pts, s.w0, s.w1, bs->fBrushAlign, bs->fBrushJitter, bs->fBrushSpacing);
            } else {
                g->StrokeBezier(s.pts, s.w0, s.w1);
            }
        }
        g->SetPenWidth(1);
        g->ClearJitter();
    }
}

// Draws the pass with the colour set; the bounds are recorded.
void DrawPass(const ItemContext& c, const ItemPass& pass)
{
    c.g->SetTrackBounds(true);
    c.g->ResetBounds();
    if (pass.fillPass)
        DrawFill(c);
    else
        DrawOutline(c, pass);
}

// The margin around the drawn bounds that the off-screen steps work on.
int PassMargin(const ItemContext& c, bool fillPass)
{
    if (!c.effectsOn)
        return 4;
    int m = c.settings->margin;
    if (PassHasEffect(c.styles, fillPass, true))
        m = 256;
    return m < 4 ? 4 : m;
}

// Off-screen the pass draws white coverage over opaque black. Only the
// drawn bounds plus the margin (within the limit) are read afterwards, so
// only the predicted bounds plus the margin are cleared; should the drawing
// reach beyond the prediction, the whole target is cleared and the pass
// drawn again. The drawn bounds go to bounds (min x, min y, max x, max y).
// False when nothing was predicted (a point behind the eye, a brush): the
// whole target was cleared, and the drawing may reach beyond the bounds by
// more than a pixel or two.
bool DrawCoverage(const ItemContext& c, const ItemPass& pass, KW_BitmapInfo* canvas, int margin,
                  const PixelBox& limit, float bounds[4])
{
    XGraphics* g = c.g;
    g->SetColor(255, 255, 255, 255);
    float predicted[4];
    const float jitter = (pass.fillPass ? c.noisyShapes : c.noisyLines) ? (float)std::abs(c.noiseAmp) : 0.0f;
    const bool partial =
        !pass.useBrush &&
        PredictBounds(g, pass.fillPass ? c.fillEdges : pass.strokes, pass.fillPass ? &c.seams : nullptr,
                      pass.fillPass ? 0.0f : pass.penWidth * 0.5f, jitter, predicted);
    if (partial)
        ClearOpaqueBlack(canvas, predicted, margin, limit);
    else
        g->Clear(0, 0, 0, 255);
    DrawPass(c, pass);
    float minX, minY, maxX, maxY;
    g->GetBounds(minX, minY, maxX, maxY);
    if (partial && minX <= maxX && minY <= maxY &&
        (minX < predicted[0] || minY < predicted[1] || maxX > predicted[2] || maxY > predicted[3])) {
        g->Clear(0, 0, 0, 255);
        DrawPass(c, pass);
    }
    g->GetBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
    return partial;
}

// The work rectangle (the drawn bounds widened by the margin, clamped to
// the canvas) as a bitmap of its own, its pixels in the pass colour with
// the coverage as alpha; its corner goes to x0, y0.
KW_BitmapInfo ColourCoverage(const KW_BitmapInfo& canvas, const float bounds[4], int m, rgb_color colour,
                             int* x0, int* y0)
{
    // Clamped corner by corner, the rectangle is never empty.
    const PixelBox box = ClampedBox(bounds, m, 0, canvas, WholeBitmap(canvas));
    *x0 = box.x0;
    *y0 = box.y0;
    KW_BitmapInfo sub = canvas;
    sub.bits = canvas.bits + (intptr_t)box.y0 * canvas.bytesPerRow + (intptr_t)box.x0 * 4;
    sub.width = box.x1 - box.x0 + 1;
    sub.height = box.y1 - box.y0 + 1;
    for (int y = 0; y < sub.height; y++) {
        uint8_t* p = sub.bits + (intptr_t)y * sub.bytesPerRow;
        for (int x = 0; x < sub.width; x++, p += 4) {
            p[3] = p[0];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }
    return sub;
}

// The effects that act in the pass, of the fill style, the line style and
// the own style in that order, each on the shape rectangle in sub-bitmap
// coordinates.
void ApplyShapeEffects(const ItemContext& c, bool fillPass, KW_BitmapInfo* sub, const float bounds[4], int x0,
                       int y0, KW_BitmapInfo* scratch)
{
    KW_Rect shapeRect;
    shapeRect.Set(PixelFrom(bounds[0] - 1, x0), PixelFrom(bounds[1] - 1, y0), PixelFrom(bounds[2] + 1, x0),
                  PixelFrom(bounds[3] + 1, y0));
    KW_BitmapInfo scratchSub;
    if (scratch)
        scratchSub = *scratch;
    scratchSub.width = sub->width;
    scratchSub.height = sub->height;
    ForEachPassEffect(c.styles, fillPass, [&](T_ShapeStyle* effect) {
        KW_Rect r = shapeRect;
        effect->Apply(sub, &r, scratch ? &scratchSub : nullptr, c.doc, c.ws);
        return true;
    });
}

// Multiplies every alpha by the tiled texture, at a new random offset,
// loading the texture on first use.
void ApplyTexture(const KW_Path& path, KW_BaseImage* texture, KW_BitmapInfo* sub)
{
    if (!texture->IsValid())
        LoadTextureImage(path, texture);
    if (!texture->IsValid())
        return;
    const int ty = rand() % sub->height;
    const int tx = rand() % sub->width;
    BitmapTileMask(texture->BitmapInfo(), sub, tx, ty);
}

// Whether the pass's coverage is composited straight from the canvas: no
// effect acts in the pass and neither a texture nor a brush changes its
// alpha, so that the colour with the coverage as alpha is all there is.
bool CompositesCoverage(const ItemContext& c, const ItemPass& pass, const KW_Path& texturePath)
{
    if (pass.useBrush)
        return false;
    return !c.effectsOn || (texturePath.IsEmpty() && !PassHasEffect(c.styles, pass.fillPass, false));
}

// The margin around the drawn bounds that holds all of a predicted pass's
// coverage: the bounds follow the control points widened by half the pen
// and the jitter, and anti-aliasing reaches a pixel beyond.
const int kCoverageMargin = 4;

// Where the destination's corner lies in the canvas: the canvas has the
// margin on every side unless it has the destination's size.
int DestinationOffset(const KW_BitmapInfo& canvas, const KW_BitmapInfo& dest, int margin)
{
    return (canvas.width == dest.width && canvas.height == dest.height) ? 0 : margin;
}

// The part of the canvas that lands in the destination; the destination's
// corner goes to offset.
PixelBox LandingBox(const KW_BitmapInfo& canvas, const KW_BitmapInfo& dest, int margin, int* offset)
{
    const int o = DestinationOffset(canvas, dest, margin);
    PixelBox box;
    box.x0 = std::max(0, o);
    box.y0 = std::max(0, o);
    box.x1 = std::min(canvas.width - 1, o + dest.width - 1);
    box.y1 = std::min(canvas.height - 1, o + dest.height - 1);
    *offset = o;
    return box;
}

// A predicted pass without effects, texture or brush: the coverage of the
// drawn bounds plus kCoverageMargin that lands in the destination is
// composited there in the pass colour, as the colouring, translucency and
// compositing steps would (every other pixel has no coverage and would
// change nothing).
void CompositeCoverage(const ItemPass& pass, const KW_BitmapInfo& canvas, KW_BitmapInfo* dest,
                       const PixelBox& landing, int offset, const float bounds[4])
{
    if (bounds[0] > bounds[2] || bounds[1] > bounds[3])
        return;
    const PixelBox box = ClampedBox(bounds, kCoverageMargin, 0, canvas, landing);
    if (IsEmpty(box))
        return;
    KW_BitmapInfo sub = canvas;
    sub.bits = canvas.bits + (intptr_t)box.y0 * canvas.bytesPerRow + (intptr_t)box.x0 * 4;
    sub.width = box.x1 - box.x0 + 1;
    sub.height = box.y1 - box.y0 + 1;
    uint8_t alpha[256];
    if (pass.colour.a < 255) {
        AlphaRemapTable(0, 255, pass.colour.a, alpha);
    } else {
        for (int i = 0; i < 256; i++)
            alpha[i] = (uint8_t)i;
    }
    BitmapBlendCoverage(&sub, dest, box.x0 - offset, box.y0 - offset, pass.colour.r, pass.colour.g,
                        pass.colour.b, alpha);
}

// The off-screen steps of a pass: coverage, colour, effects, translucency,
// texture (the pass's texture path and its loaded image), compositing. A
// pass that only has its colour clears, reads and composites no more of
// the canvas than its coverage can reach in the destination.
void RenderPassOffscreen(const ItemContext& c, const ItemPass& pass, KW_BitmapInfo* dest,
                         KW_BitmapInfo* scratch, const KW_Path& texturePath, KW_BaseImage* texture)
{
    KW_BitmapInfo canvas;
    if (c.g->GetBitmapInfo(&canvas) != 0 || canvas.depth != 32)
        return;
    float bounds[4];
    if (CompositesCoverage(c, pass, texturePath)) {
        int offset = 0;
        const PixelBox landing = LandingBox(canvas, *dest, c.settings->margin, &offset);
        if (DrawCoverage(c, pass, &canvas, kCoverageMargin, landing, bounds)) {
            CompositeCoverage(pass, canvas, dest, landing, offset, bounds);
            return;
        }
        // Not predicted: the whole canvas was cleared before drawing, as
        // the general steps need it.
    } else {
        DrawCoverage(c, pass, &canvas, pass.margin, WholeBitmap(canvas), bounds);
    }
    if (bounds[0] > bounds[2] || bounds[1] > bounds[3])
        return;

    // Colour the coverage around the drawn bounds, apply the effects,
    // translucency and texture, and composite.
    int x0, y0;
    KW_BitmapInfo sub = ColourCoverage(canvas, bounds, pass.margin, pass.colour, &x0, &y0);
    if (c.effectsOn)
        ApplyShapeEffects(c, pass.fillPass, &sub, bounds, x0, y0, scratch);
    if (pass.colour.a < 255)
        BitmapRemapAlpha(&sub, 0, 255, pass.colour.a);
    if (!texturePath.IsEmpty() && c.effectsOn)
        ApplyTexture(texturePath, texture, &sub);

    const int o = DestinationOffset(canvas, *dest, c.settings->margin);
    BitmapBlendNormal(&sub, dest, x0 - o, y0 - o, true);
}

} // namespace

// ---------------------------------------------------------------------------
// The seam index

void MeshSeamIndex::Build(T_Mesh* mesh)
{
    const int curves = mesh->GetNumCurves();
    fCurveStart.assign((size_t)curves + 1, 0);
    int64_t slots = 0;
    for (int c = 0; c < curves; c++) {
        fCurveStart[(size_t)c] = (int)std::min<int64_t>(slots, INT_MAX);
        const T_Curve* curve = mesh->GetCurve(c);
        slots += curve ? std::max(curve->GetNumPoints(), 0) : 0;
    }
    slots = std::min<int64_t>(slots, INT_MAX);
    fCurveStart[(size_t)curves] = (int)slots;
    fTopmost.assign((size_t)slots, -1);
    const int shapes = mesh->GetNumShapes();
    // Lower shapes first, so each segment ends with its topmost holder.
    for (int j = 0; j < shapes; j++) {
        const T_Shape* shape = mesh->GetShape(j);
        if (!shape || !shape->fHasFill)
            continue;
        for (int e = 0; e < shape->GetNumEdges(); e++) {
            int curveID, seg;
            shape->GetEdge(e, curveID, seg);
            if (curveID < 0 || curveID >= curves)
                continue;
            const int first = fCurveStart[(size_t)curveID];
            if (seg < 0 || seg >= fCurveStart[(size_t)curveID + 1] - first)
                continue;
            fTopmost[(size_t)first + (size_t)seg] = j;
        }
    }
    fShapes = shapes;
    fParts = mesh->PartsGeneration().Current();
}

void MeshSeamIndex::Invalidate()
{
    fShapes = -1;
}

bool MeshSeamIndex::Matches(T_Mesh* mesh) const
{
    return fShapes == mesh->GetNumShapes() && (int)fCurveStart.size() == mesh->GetNumCurves() + 1 &&
           fParts.IsCurrent();
}

int MeshSeamIndex::TopmostFilled(int curveID, int seg) const
{
    if (curveID < 0 || (size_t)curveID + 1 >= fCurveStart.size())
        return -1;
    const int first = fCurveStart[(size_t)curveID];
    if (seg < 0 || seg >= fCurveStart[(size_t)curveID + 1] - first)
        return -1;
    return fTopmost[(size_t)first + (size_t)seg];
}

void MeshSeamIndex::SeamEdges(T_Mesh* mesh, int item, std::vector<int>* out) const
{
    out->clear();
    const T_Shape* shape = item >= 0 && item < mesh->GetNumShapes() ? mesh->GetShape(item) : nullptr;
    if (!shape)
        return;
    for (int e = 0; e < shape->GetNumEdges(); e++) {
        int curveID, seg;
        shape->GetEdge(e, curveID, seg);
        if (TopmostFilled(curveID, seg) <= item)
            continue;
        T_Curve* curve = UsableSegment(mesh, curveID, seg);
        if (!curve || curve->IsSegmentDangling(seg))
            continue;
        out->push_back(e);
    }
}

// ---------------------------------------------------------------------------
// Rendering

void MeshLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* dest, KW_BitmapInfo* scratch,
                           int item, RenderSettings* settings)
{
    T_Mesh* mesh = &fLayerMesh;
    // A frame renders its items in order from the first: any other call
    // starts afresh, so the seam index is built again before it is used.
    if (item == 0 || item != fNextRenderItem)
        fSeamIndex.Invalidate();
    fNextRenderItem = item + 1;
    T_Shape* shape = mesh->GetShape(item);
    if (!shape || !doc)
        return;

    // At frame 0 a bone tool shows the bones' deformation of the rest pose.
    const bool preview = BeginRestPosePreview(doc);

    // The shape, its style values and the drawing target.
    ItemContext c;
    c.doc = doc;
    c.mesh = mesh;
    c.shape = shape;
    c.item = item;
    c.settings = settings;
    ResolveShapeStyle(shape, &c.style);
    ShapeStyles(shape, c.styles);
    c.effectsOn = settings->shapeEffects;
    c.direct = DrawsDirectly(c, !fFillTexture.IsEmpty() || !fLineTexture.IsEmpty());
    c.g = c.direct ? settings->aaGraphics : graphics;
    XGraphics* g = c.g;

    g->SetOutlineShapes(fGapFilling);
    g->Push();
    KW_Matrix own;
    GetLayerTransform(fCurFrame, own, doc);
    g->ApplyMatrix(own);

    // Width scale and noise.
    c.docHeight = (float)(doc->Height() > 0 ? doc->Height() : g->Height());
    c.targetRatio = (float)g->Height() / c.docHeight;
    c.ws = c.targetRatio * (fScaleCompensation ? g->CurrentScale(false) : g->Zoom());
    c.noiseAmp = KW_RoundHalfAway(c.docHeight * fNoiseAmp * c.ws);
    c.noiseScale = KW_RoundHalfAway(c.docHeight * fNoiseScale * c.ws);
    c.scaleCompensation = fScaleCompensation;
    c.noisyShapes = fNoisyShapes;
    c.noisyLines = fNoisyLines;
    c.animatedNoise = fAnimatedNoise;
    c.extraLines = fExtraLines;
    c.curFrame = fCurFrame;

    // The passes: the fill, then the outline when it is wide enough; a
    // shape without a fill has only the outline.
    const bool hasFill = shape->fHasFill;
    if (hasFill)
        CollectFillSegments(&c, &fSeamIndex);
    const float lineWidth = c.style.lineWidth;
    const int passes = hasFill ? (lineWidth < 0.000001f ? 1 : 2) : (lineWidth > 0.000001f ? 1 : 0);
    for (int p = 0; p < passes; p++) {
        ItemPass pass;
        pass.fillPass = hasFill && p == 0;
        pass.colour = pass.fillPass ? c.style.fillColor : c.style.lineColor;
        pass.useBrush = !pass.fillPass && c.effectsOn && c.style.brush;
        if (!pass.fillPass)
            CollectStrokes(c, &pass);
        pass.margin = PassMargin(c, pass.fillPass);

        if (c.direct) {
            g->SetColor(pass.colour);
            DrawPass(c, pass);
            continue;
        }
        if (pass.fillPass)
            RenderPassOffscreen(c, pass, dest, scratch, fFillTexture, &fFillTextureImage);
        else
            RenderPassOffscreen(c, pass, dest, scratch, fLineTexture, &fLineTextureImage);
    }

    g->Pop();
    if (preview)
        EndRestPosePreview();
}
