// The vector layer's SWF output: every shape of the mesh becomes SWF shapes
// in the movie of the graphics object. Fills become solid or gradient fills,
// outlines line styles or, where the width varies along a segment, filled
// outline shapes; every cubic segment becomes two quadratic curves.
//
// A flat layer (one whose drawing changes only by translation, rotation and
// uniform scale) is built once into a movie clip whose registration point
// is the layer origin; every frame places that clip with the transform that
// carries the first frame's drawing matrix to the current one. Any other
// layer makes new shapes every frame. The layer owns every clip, shape and
// fill it made until it is destroyed.
//
// SWF shape coordinates are output pixels limited to the 16-bit twip range
// (+-1638 pixels); points far off-stage are first pulled towards the centre
// so that the visible part keeps its shape.
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/kw_numeric.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "swf/swf_api.h"

namespace {

const float kPi = 3.14159265358979f;
const float kSame = 1e-6f;        // points closer than this in x and y are equal
const float kTwipLimit = 1638.0f; // pixels: the 16-bit twip range
const float kPullLimit = 2048.0f; // pixels beyond which points are pulled in
const int kMaxPullSteps = 64;     // a point at infinity is left to the clamp
const int kNearPlaneSteps = 8;

// Working flags of one edge.
const int kEdgeDangling = 1;
const int kEdgeOff = 2;
const int kEdgeDegenerate = kEdgeDangling | kEdgeOff;

struct SwfEdge {
    KW_Vector2 p[4]; // layer coordinates
    int flags;
    float w[2]; // end widths, times the document height

    void Reverse()
    {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
        std::swap(w[0], w[1]);
    }
    bool Degenerate() const { return (flags & kEdgeDegenerate) == kEdgeDegenerate; }
};

bool SamePoint(const KW_Vector2& a, const KW_Vector2& b)
{
    return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame;
}

// NaN becomes the lower limit.
float ClampTwips(float v)
{
    if (!(v >= -kTwipLimit))
        return -kTwipLimit;
    return v > kTwipLimit ? kTwipLimit : v;
}

uint8_t ColorByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    return c >= 1.0f ? 255 : static_cast<uint8_t>(KW_RoundHalfAway(c * 255.0f));
}

// The layer's current opacity as a byte.
uint8_t OpacityByte(float alpha)
{
    int a = KW_RoundHalfAway(alpha * 255.0f);
    return static_cast<uint8_t>(a < 0 ? 0 : (a > 255 ? 255 : a));
}

// v * a / 255 rounded down: the alpha multiply of the blending tables.
uint8_t MultiplyAlpha(uint8_t a, uint8_t v)
{
    return static_cast<uint8_t>(a * v / 255);
}

// The unit vector; a zero vector stays zero.
KW_Vector2 Unit(const KW_Vector2& v)
{
    float m = std::sqrt(v.x * v.x + v.y * v.y);
    return m > 0.0f ? KW_Vector2(v.x / m, v.y / m) : KW_Vector2(0.0f, 0.0f);
}

KW_Vector2 Apply(const KW_Matrix& m, KW_Vector2 v)
{
    m.Transform(v);
    return v;
}

// Divides by w the way KW_Matrix::Transform does.
KW_Vector2 Project(const float* h)
{
    const float factor = h[3] < 1e-6f ? 1e6f : 1.0f / h[3];
    return KW_Vector2(h[0] * factor, h[1] * factor);
}

bool BeyondPullLimit(const KW_Vector2& p)
{
    return p.x < -kPullLimit || p.x > kPullLimit || p.y < -kPullLimit || p.y > kPullLimit;
}

// Moves every point that lies beyond +-2048 pixels halfway towards the
// centre, again and again until none does.
void PullIn(KW_Vector2* pts, int n, const KW_Vector2& centre)
{
    for (int step = 0; step < kMaxPullSteps; step++) {
        bool moved = false;
        for (int i = 0; i < n; i++) {
            if (BeyondPullLimit(pts[i])) {
                pts[i] = (pts[i] + centre) * 0.5f;
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

// The gradient effect of a shape: the own style's first effect, else its
// second, when that is a gradient.
SS_Gradient* ShapeGradient(T_Shape* shape)
{
    for (int slot = 0; slot < 2; slot++) {
        T_ShapeStyle* effect = shape->fMyStyle.fEffects[slot];
        if (effect && effect->StyleType() == kShapeStyleGradient)
            return static_cast<SS_Gradient*>(effect);
    }
    return nullptr;
}

// Fill colour, line width and line colour: the own style's values, where it
// does not define them the fill style's and then the line style's.
void ResolveStyle(T_Shape* shape, rgb_color* fill, float* lineWidth, rgb_color* line)
{
    T_ResolvedStyle values;
    shape->ResolveStyle(&values);
    *fill = values.fillColor;
    *lineWidth = values.lineWidth;
    *line = values.lineColor;
}

// Reorders the edges into contours: each position takes the first later
// edge (not dangling) that continues the previous one, reversed when it was
// its end that matched.
void ChainEdges(std::vector<SwfEdge>& edges)
{
    const size_t n = edges.size();
    for (size_t k = 1; k < n; k++) {
        const KW_Vector2 end = edges[k - 1].p[3];
        for (size_t j = k; j < n; j++) {
            if (edges[j].flags & kEdgeDangling)
                continue;
            if (SamePoint(edges[j].p[0], end)) {
                std::swap(edges[k], edges[j]);
                break;
            }
            if (SamePoint(edges[j].p[3], end)) {
                std::swap(edges[k], edges[j]);
                edges[k].Reverse();
                break;
            }
        }
    }
}

// Gives every contour the direction that puts a right fill inside the
// first contour and outside the later ones (holes), measured by the turning
// of its chords in layer coordinates.
void OrientContours(std::vector<SwfEdge>& edges, bool mirrored)
{
    const size_t n = edges.size();
    int contour = 0;
    size_t first = 0;
    while (first < n) {
        size_t last = first + 1;
        while (last < n && SamePoint(edges[last].p[0], edges[last - 1].p[3]))
            last++;

        float turning = 0.0f;
        KW_Vector2 prev = Unit(edges[first].p[3] - edges[first].p[0]);
        for (size_t i = first + 1; i < last; i++) {
            KW_Vector2 chord = edges[i].p[3] - edges[i].p[0];
            const float a = std::atan2(prev.y, prev.x);
            const float c = std::cos(a), s = std::sin(a);
            turning += std::atan2(-chord.x * s + chord.y * c, chord.x * c + chord.y * s);
            prev = chord;
        }
        if (contour > 0)
            turning = -turning;
        if (mirrored)
            turning = -turning;
        if (turning > 0.0f) {
            for (size_t i = first, j = last - 1; i < j; i++, j--)
                std::swap(edges[i], edges[j]);
            for (size_t i = first; i < last; i++)
                edges[i].Reverse();
        }
        contour++;
        first = last;
    }
}

} // namespace

// The values of one DrawSwf call that every shape uses.
struct MeshLayer::SwfPass {
    TavuDoc* doc;
    XGraphics* graphics;
    RenderSettings* settings;
    float docHeight;  // H, pixels
    float widthScale; // ws
    int frame;
    KW_Vector2 offset; // subtracted from every output point
    bool buildingClip;
    bool mirrored;
};

void MeshLayer::DrawSwf(TavuDoc* doc, XGraphics* graphics, RenderSettings* settings)
{
    if (!doc || !graphics || !graphics->SwfMovie())
        return;
    const int itemCount = graphics->SwfItemCount();

    // A flat layer builds its clip on the first pass and places it on the
    // second.
    for (int round = 0; round < 2; round++) {
        if (fSwfClip) {
            PlaceSwfClip(graphics, itemCount);
            return;
        }
        if (doc->Height() <= 0)
            return;

        SwfPass pass;
        pass.doc = doc;
        pass.graphics = graphics;
        pass.settings = settings;
        pass.docHeight = static_cast<float>(doc->Height());
        pass.widthScale = (graphics->Height() / pass.docHeight) *
                          (fScaleCompensation ? graphics->CurrentScale(false) : graphics->Zoom());
        pass.frame = doc->CurrentFrame();
        pass.offset.Set(0.0f, 0.0f);
        pass.buildingClip = IsFlat();
        if (pass.buildingClip) {
            fSwfClip = newSWFMovieClip();
            SWFMovieClip_setNumberOfFrames(fSwfClip, 1);
            fSwfClipMatrix = graphics->CurrentTransform();
            pass.offset = Apply(fSwfClipMatrix, fOrigin);
        }

        // Mirrored: the layer's axes make a left-handed pair in the document.
        KW_Matrix full;
        GetFullTransform(pass.frame, full, doc);
        KW_Vector3 o(fOrigin.x, fOrigin.y, 0.0f);
        KW_Vector3 x(fOrigin.x + 1.0f, fOrigin.y, 0.0f);
        KW_Vector3 y(fOrigin.x, fOrigin.y + 1.0f, 0.0f);
        full.Transform(o);
        full.Transform(x);
        full.Transform(y);
        pass.mirrored = (x - o).Cross(y - o).z < 0.0f;

        int added = 0;
        for (int i = 0; i < fLayerMesh.GetNumShapes(); i++) {
            T_Shape* shape = fLayerMesh.GetShape(i);
            if (shape)
                added += DrawSwfShape(shape, pass);
        }

        if (!pass.buildingClip) {
            graphics->SetSwfItemCount(itemCount + added);
            return;
        }
        SWFMovieClip_labelFrame(fSwfClip, fName.Text());
        SWFMovieClip_nextFrame(fSwfClip);
        graphics->SetSwfItemCount(itemCount);
    }
}

// One shape's values (its style resolved for SWF output) and its edges.
struct MeshLayer::SwfShape {
    SS_Gradient* gradient = nullptr;
    rgb_color fillColor;
    rgb_color lineColor;
    float lineWidth = 0.0f;
    int swfLineWidth = 1;  // pixels, 1..65535
    uint8_t fillAlpha = 0; // with the layer's opacity unless a clip is built
    uint8_t lineAlpha = 0;
    bool hasFill = false; // a fill that shows
    bool hasLine = false; // an outline that shows
    std::vector<SwfEdge> edges;
    bool variable = false; // the outline's widths vary: one shape per edge
    bool split = false;    // fill and outline need shapes of their own
};

int MeshLayer::DrawSwfShape(T_Shape* shape, const SwfPass& pass)
{
    SwfShape values;
    ResolveSwfShape(shape, pass, &values);
    CollectSwfEdges(shape, pass, &values);
    ChainEdges(values.edges);
    OrientContours(values.edges, pass.mirrored);

    if (!values.split) {
        SWF_Shape* s = NewSwfShape();
        if (values.hasFill)
            SetSwfFill(s, shape, values, pass);
        if (values.hasLine)
            SetSwfLine(s, values.swfLineWidth, values);
        DrawSwfEdges(s, values, 0, pass);
        return PlaceSwfShape(s, pass);
    }

    int added = 0;
    if (values.hasFill) {
        SWF_Shape* s = NewSwfShape();
        SetSwfFill(s, shape, values, pass);
        DrawSwfEdges(s, values, kEdgeDangling, pass);
        added += PlaceSwfShape(s, pass);
    }
    if (!values.hasLine)
        return added;
    if (!values.variable) {
        SWF_Shape* s = NewSwfShape();
        SetSwfLine(s, values.swfLineWidth, values);
        DrawSwfEdges(s, values, kEdgeOff, pass);
        return added + PlaceSwfShape(s, pass);
    }
    for (size_t i = 0; i < values.edges.size(); i++) {
        const SwfEdge& e = values.edges[i];
        if ((e.flags & kEdgeOff) || e.Degenerate())
            continue;
        SWF_Shape* s = NewSwfShape();
        DrawSwfVariableEdge(s, values, i, pass);
        added += PlaceSwfShape(s, pass);
    }
    return added;
}

void MeshLayer::ResolveSwfShape(T_Shape* shape, const SwfPass& pass, SwfShape* out) const
{
    out->gradient = ShapeGradient(shape);
    ResolveStyle(shape, &out->fillColor, &out->lineWidth, &out->lineColor);
    const int width = KW_RoundHalfAway(out->lineWidth * pass.docHeight * pass.widthScale);
    out->swfLineWidth = width < 1 ? 1 : (width > 65535 ? 65535 : width);
    out->fillAlpha = out->fillColor.a;
    out->lineAlpha = out->lineColor.a;
    if (!pass.buildingClip) {
        // A clip carries the opacity in its display item instead.
        const uint8_t opacity = OpacityByte(fAlpha.value);
        out->fillAlpha = MultiplyAlpha(opacity, out->fillAlpha);
        out->lineAlpha = MultiplyAlpha(opacity, out->lineAlpha);
    }
    out->hasFill = shape->fHasFill && out->fillAlpha != 0;
    out->hasLine = out->lineWidth > 1e-6f && out->lineAlpha != 0;
}

void MeshLayer::CollectSwfEdges(T_Shape* shape, const SwfPass& pass, SwfShape* out)
{
    // Edges naming no curve or a segment the curve does not have are left
    // out, as everywhere else the mesh is drawn.
    const float H = pass.docHeight;
    out->edges.reserve(shape->GetNumEdges());
    bool ownWidths = false;
    for (int i = 0; i < shape->GetNumEdges(); i++) {
        int curveID = -1, seg = -1;
        shape->GetEdge(i, curveID, seg);
        if (curveID < 0 || curveID >= fLayerMesh.GetNumCurves())
            continue;
        T_Curve* curve = fLayerMesh.GetCurve(curveID);
        if (!curve || seg < 0 || seg >= curve->GetNumPoints())
            continue;
        SwfEdge e;
        curve->GetControlPoints(seg, e.p);
        e.flags = 0;
        if (curve->IsSegmentDangling(seg))
            e.flags |= kEdgeDangling;
        if (!curve->IsSegmentOn(seg))
            e.flags |= kEdgeOff;
        if (SamePoint(e.p[0], e.p[3]))
            e.flags |= kEdgeDegenerate;
        if (e.flags)
            out->split = true;
        curve->GetSegmentWidths(seg, e.w[0], e.w[1]);
        for (int k = 0; k < 2; k++) {
            if (e.w[k] >= 0.0f)
                ownWidths = true;
            else
                e.w[k] = out->lineWidth;
            e.w[k] *= H;
            if (!fScaleCompensation) {
                const float s = pass.graphics->CurrentScale(false, e.p[k == 0 ? 0 : 3]);
                if (s > 1e-6f)
                    e.w[k] /= s;
            }
        }
        out->edges.push_back(e);
    }
    out->variable = ownWidths && (!pass.settings || pass.settings->variableWidths);
    if (out->variable)
        out->split = true;
}

SWF_Shape* MeshLayer::NewSwfShape()
{
    SWF_Shape* s = newSWFShape();
    fSwfShapes.AddItem(s);
    fSwfPenPlaced = false;
    return s;
}

int MeshLayer::PlaceSwfShape(SWF_Shape* s, const SwfPass& pass)
{
    SWFShape_end(s);
    if (pass.buildingClip) {
        SWFMovieClip_add(fSwfClip, s);
        return 0;
    }
    SWF_DisplayItem* item = SWFMovie_add(pass.graphics->SwfMovie(), s);
    if (!item)
        return 0;
    pass.graphics->SwfItems()->AddItem(item);
    return 1;
}

void MeshLayer::SetSwfFill(SWF_Shape* s, T_Shape* shape, const SwfShape& values, const SwfPass& pass)
{
    SS_Gradient* gradient = values.gradient;
    const uint8_t alpha = values.fillAlpha;
    SWF_Fill* fill;
    if (gradient) {
        SWF_Gradient* g = newSWFGradient();
        KW_ColorVector c1 = gradient->fColor1.GetValue(pass.frame);
        KW_ColorVector c2 = gradient->fColor2.GetValue(pass.frame);
        SWFGradient_addEntry(g, 0.0f, ColorByte(c1.r), ColorByte(c1.g), ColorByte(c1.b), alpha);
        SWFGradient_addEntry(g, 1.0f, ColorByte(c2.r), ColorByte(c2.g), ColorByte(c2.b), alpha);
        fill = SWFShape_addGradientFill(s, g,
                                        gradient->fRadial ? kSwfFillRadialGradient : kSwfFillLinearGradient);
        destroySWFGradient(g); // the fill keeps what it needs
        const float angle = gradient->fGradientAngle.GetValue(pass.frame);
        SWFFill_rotate(fill, angle * 180.0f / kPi);

        KW_Vector2 lo, hi;
        shape->Bounds(lo, hi);
        const KW_Vector2 centre = (lo + hi) * 0.5f;
        KW_Vector2 a = lo - centre;
        KW_Vector2 b = hi - centre;
        a.Rotate(-angle);
        b.Rotate(-angle);
        const KW_Matrix m = pass.graphics->CurrentTransform();
        a = Apply(m, a + centre);
        b = Apply(m, b + centre);
        const float extent = gradient->fRadial ? (b - a).Mag() : std::fabs(b.x - a.x);
        SWFFill_scaleXY(fill, extent * 0.06f / 100.0f, extent * 0.06f / 100.0f);
        const KW_Vector2 c = Apply(m, centre) - pass.offset;
        SWFFill_move(fill, c.x, c.y);
    } else {
        const rgb_color& colour = values.fillColor;
        fill = SWFShape_addSolidFill(s, colour.r, colour.g, colour.b, alpha);
    }
    fSwfFills.AddItem(fill);
    SWFShape_setRightFill(s, fill);
}

void MeshLayer::SetSwfLine(SWF_Shape* s, int width, const SwfShape& values)
{
    const rgb_color& colour = values.lineColor;
    SWFShape_setLine(s, static_cast<unsigned short>(width), colour.r, colour.g, colour.b, values.lineAlpha);
}

void MeshLayer::DrawSwfEdges(SWF_Shape* s, const SwfShape& values, int skipFlags, const SwfPass& pass)
{
    // The pen moves where a contour breaks.
    bool havePrevious = false;
    KW_Vector2 previousEnd;
    for (const SwfEdge& e : values.edges) {
        if (e.Degenerate() || (e.flags & skipFlags))
            continue;
        if (!havePrevious || !SamePoint(e.p[0], previousEnd))
            fSwfPenPlaced = false;
        AddSwfSegment(pass.graphics, s, e.p, &pass.offset);
        previousEnd = e.p[3];
        havePrevious = true;
    }
}

void MeshLayer::DrawSwfVariableEdge(SWF_Shape* s, const SwfShape& values, size_t i, const SwfPass& pass)
{
    XGraphics* graphics = pass.graphics;
    const SwfEdge& e = values.edges[i];
    const float w0 = e.w[0], w1 = e.w[1];
    if (std::fabs(w0 - w1) < kSame && fScaleCompensation) {
        // An even width: a line style of that width.
        const int width = KW_RoundHalfAway(w0 * pass.widthScale);
        SetSwfLine(s, width < 1 ? 1 : (width > 65535 ? 65535 : width), values);
        AddSwfSegment(graphics, s, e.p, &pass.offset);
        return;
    }

    // A filled outline: the curve moved out by the widths, the end cap, the
    // curve moved in, backwards, and the start cap.
    const rgb_color& colour = values.lineColor;
    SWF_Fill* fill = SWFShape_addSolidFill(s, colour.r, colour.g, colour.b, values.lineAlpha);
    fSwfFills.AddItem(fill);
    SWFShape_setRightFill(s, fill);
    const KW_Vector2* p = e.p;
    // Normals at the ends and at the handles; a handle on its end point
    // takes the chord's direction.
    const KW_Vector2 chord = p[3] - p[0];
    auto normal = [&](KW_Vector2 d) {
        if (d.x == 0.0f && d.y == 0.0f)
            d = chord;
        return Unit(d.GetOrthogonal());
    };
    KW_Vector2 q[4] = {normal(p[1] - p[0]) * w0, normal(p[2] - p[0]) * w0, normal(p[3] - p[1]) * w1,
                       normal(p[3] - p[2]) * w1};
    const float sign = pass.mirrored ? -1.0f : 1.0f;
    for (KW_Vector2& v : q)
        v = v * (sign / pass.docHeight);
    const KW_Vector2 side[4] = {p[0] + q[0], p[1] + q[1], p[2] + q[2], p[3] + q[3]};
    const KW_Vector2 a = p[3] + q[3], b = p[3] - q[3];
    const KW_Vector2 endCap[4] = {a, a, b, b};
    const KW_Vector2 back[4] = {p[3] - q[3], p[2] - q[2], p[1] - q[1], p[0] - q[0]};
    const KW_Vector2 c = p[0] - q[0], d = p[0] + q[0];
    const KW_Vector2 startCap[4] = {c, c, d, d};
    AddSwfSegment(graphics, s, side, &pass.offset);
    AddSwfSegment(graphics, s, endCap, &pass.offset);
    AddSwfSegment(graphics, s, back, &pass.offset);
    AddSwfSegment(graphics, s, startCap, &pass.offset);
}

void MeshLayer::AddSwfSegment(XGraphics* graphics, SWF_Shape* shape, const KW_Vector2 points[4],
                              const KW_Vector2* offset)
{
    if (SamePoint(points[0], points[3]))
        return;
    const KW_Matrix m = graphics->CurrentTransform();
    float h[4][4];
    int behind = 0;
    for (int i = 0; i < 4; i++) {
        h[i][0] = points[i].x;
        h[i][1] = points[i].y;
        h[i][2] = 0.0f;
        h[i][3] = 1.0f;
        m.TransformHomo(h[i]);
        if (h[i][3] < 0.0f)
            behind++;
    }
    if (behind == 4)
        return;

    const KW_Vector2 off = offset ? *offset : KW_Vector2(0.0f, 0.0f);
    const KW_Vector2 centre(graphics->Width() * 0.5f, graphics->Height() * 0.5f);

    if (behind == 0) {
        KW_Vector2 p[4];
        for (int i = 0; i < 4; i++)
            p[i] = Project(h[i]) - off;
        if (!fSwfClip)
            PullIn(p, 4, centre);
        if (!fSwfPenPlaced) {
            SWFShape_movePenTo(shape, ClampTwips(p[0].x), ClampTwips(p[0].y));
            fSwfPenPlaced = true;
        }
        const KW_Vector2 m01 = (p[0] + p[1]) * 0.5f;
        const KW_Vector2 m12 = (p[1] + p[2]) * 0.5f;
        const KW_Vector2 m23 = (p[2] + p[3]) * 0.5f;
        const KW_Vector2 m012 = (m01 + m12) * 0.5f;
        const KW_Vector2 m123 = (m12 + m23) * 0.5f;
        const KW_Vector2 mid = (m012 + m123) * 0.5f;
        const KW_Vector2 first[4] = {p[0], m01, m012, mid};
        const KW_Vector2 second[4] = {mid, m123, m23, p[3]};
        AddSwfCurve(shape, first);
        AddSwfCurve(shape, second);
        return;
    }

    // Partly behind the eye: straight pieces up to the near plane.
    auto at = [&](float t, float* out) {
        const float u = 1.0f - t;
        const float b[4] = {u * u * u, 3.0f * t * u * u, 3.0f * t * t * u, t * t * t};
        for (int c = 0; c < 4; c++)
            out[c] = b[0] * h[0][c] + b[1] * h[1][c] + b[2] * h[2][c] + b[3] * h[3][c];
    };
    auto piece = [&](const float* from, const float* to) {
        KW_Vector2 p[2] = {Project(from) - off, Project(to) - off};
        if (!fSwfClip)
            PullIn(p, 2, centre);
        SWFShape_movePenTo(shape, ClampTwips(p[0].x), ClampTwips(p[0].y));
        SWFShape_drawLineTo(shape, ClampTwips(p[1].x), ClampTwips(p[1].y));
    };
    float start[4];
    at(0.0f, start);
    for (int step = 1; step <= kNearPlaneSteps; step++) {
        float end[4];
        at(static_cast<float>(step) / kNearPlaneSteps, end);
        const float ds = start[3] - start[2];
        const float de = end[3] - end[2];
        if (ds >= 0.0f && de >= 0.0f) {
            piece(start, end);
        } else if (ds >= 0.0f || de >= 0.0f) {
            const float f = ds / (ds - de);
            float cross[4];
            for (int c = 0; c < 4; c++)
                cross[c] = start[c] + f * (end[c] - start[c]);
            if (ds >= 0.0f)
                piece(start, cross);
            else
                piece(cross, end);
        }
        for (int c = 0; c < 4; c++)
            start[c] = end[c];
    }
    // The pen is wherever the last piece ended.
    fSwfPenPlaced = false;
}

void MeshLayer::AddSwfCurve(SWF_Shape* shape, const KW_Vector2 points[4])
{
    const KW_Vector2& p0 = points[0];
    const KW_Vector2& p1 = points[1];
    const KW_Vector2& p2 = points[2];
    const KW_Vector2& p3 = points[3];

    // Where the tangent at the start meets the tangent at the end, found in
    // a frame with p1 at the origin and p0 on the x axis.
    const float theta = std::atan2(p0.y - p1.y, p0.x - p1.x);
    const float c = std::cos(theta), s = std::sin(theta);
    auto toFrame = [&](const KW_Vector2& v) {
        const KW_Vector2 d = v - p1;
        return KW_Vector2(d.x * c + d.y * s, -d.x * s + d.y * c);
    };
    const KW_Vector2 a = toFrame(p2);
    const KW_Vector2 b = toFrame(p3);
    float cx = a.x;
    if (std::fabs(b.y - a.y) >= kSame)
        cx = a.x - a.y * (b.x - a.x) / (b.y - a.y);
    KW_Vector2 control(p1.x + cx * c, p1.y + cx * s);

    auto nearEnd = [&](const KW_Vector2& q) {
        return (q - p0).SquaredMag() < 1.0f || (q - p3).SquaredMag() < 1.0f;
    };
    // A control point on an end point is a straight piece; one beyond the
    // ends (or none at all, with parallel tangents) gives way to the
    // middle of the handles.
    if (!nearEnd(control)) {
        const bool finite = std::isfinite(control.x) && std::isfinite(control.y);
        if (!finite || Unit(control - p0).Dot(Unit(control - p3)) >= 0.0f)
            control = (p1 + p2) * 0.5f;
    }
    if (nearEnd(control))
        SWFShape_drawLineTo(shape, ClampTwips(p3.x), ClampTwips(p3.y));
    else
        SWFShape_drawCurveTo(shape, ClampTwips(control.x), ClampTwips(control.y), ClampTwips(p3.x),
                             ClampTwips(p3.y));
}

void MeshLayer::PlaceSwfClip(XGraphics* graphics, int itemCount)
{
    const KW_Matrix& S = fSwfClipMatrix;
    const KW_Matrix T = graphics->CurrentTransform();
    const KW_Vector2 o = fOrigin;
    const KW_Vector2 ox(o.x + 1.0f, o.y), oy(o.x, o.y + 1.0f);
    const KW_Vector2 os = Apply(S, o), ot = Apply(T, o);
    const KW_Vector2 xs = Apply(S, ox) - os, ys = Apply(S, oy) - os;
    const KW_Vector2 xt = Apply(T, ox) - ot, yt = Apply(T, oy) - ot;

    // SWF's y axis points down.
    float as = std::atan2(-xs.y, xs.x);
    const float at = std::atan2(-xt.y, xt.x);
    const float crossS = xs.x * ys.y - xs.y * ys.x;
    const float crossT = xt.x * yt.y - xt.y * yt.x;
    const float magXs = xs.Mag(), magYs = ys.Mag();
    float sx = magXs > 0.0f ? xt.Mag() / magXs : 0.0f;
    const float sy = magYs > 0.0f ? yt.Mag() / magYs : 0.0f;
    if ((crossS < 0.0f) != (crossT < 0.0f) && crossS != 0.0f && crossT != 0.0f) {
        as = std::atan2(-xs.y, -xs.x);
        sx = -sx;
    }

    SWF_DisplayItem* item = SWFMovie_add(graphics->SwfMovie(), fSwfClip);
    if (!item) {
        graphics->SetSwfItemCount(itemCount);
        return;
    }
    SWFDisplayItem_scaleTo(item, sx, sy);
    SWFDisplayItem_rotateTo(item, (at - as) * 180.0f / kPi);
    SWFDisplayItem_moveTo(item, ot.x, ot.y);
    float opacity = fAlpha.value;
    opacity = opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity);
    SWFDisplayItem_setColorMult(item, 1.0f, 1.0f, 1.0f, opacity);
    graphics->SwfItems()->AddItem(item);
    graphics->SetSwfItemCount(itemCount + 1);
}

void MeshLayer::FreeSwfObjects()
{
    if (fSwfClip) {
        destroySWFMovieClip(fSwfClip);
        fSwfClip = nullptr;
    }
    fSwfShapes.DeleteAllItems();
    fSwfFills.DeleteAllItems();
}
