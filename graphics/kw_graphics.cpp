// The graphics object itself: construction, the target and its clip, the
// drawing state, the view set-up and the transform stack.
#include "graphics/kw_graphics.h"

#include <cmath>
#include <cstring>

#include "foundation/kw_result.h"
#include "graphics/kw_blend.h"

KW_Graphics::KW_Graphics()
{
    // The shared smoothing tables are built before any state is set.
    BuildSmoothingTables();
    ResetState();
}

KW_Graphics::KW_Graphics(const KW_BitmapInfo* target) : KW_Graphics()
{
    // A null descriptor or null bits leaves the object without a target.
    if (target != nullptr && target->bits != nullptr)
        SetBuffer(target);
}

KW_Graphics::~KW_Graphics()
{
    FreeMask();
    FreeRasterizer();
}

void KW_Graphics::FreeMask()
{
    delete[] fMask;
    fMask = nullptr;
}

int KW_Graphics::SetBuffer(const KW_BitmapInfo* target)
{
    // The mask buffer is freed on both paths.
    FreeMask();
    if (target == nullptr || target->bits == nullptr) {
        // On failure the clip is made empty directly, since ResetClip would use the width and
        // height left from the previous target; the rendering buffer is reattached in both cases
        // so it follows fBitmap.
        fBitmap.bits = nullptr;
        fClipBitmap = fBitmap;
        fClipRect.Set(0, 0, -1, -1);
        ReattachRenderBuffer();
        return KW_BAD_ARGUMENT;
    }
    fBitmap = *target;
    ResetClip();
    ReattachRenderBuffer();
    return 0;
}

void KW_Graphics::ResetState()
{
    // SetColor refreshes every cached pixel form; anti-aliasing goes last, through its setter.
    SetColor(0, 0, 0, 255);
    fPenWidth = 1;
    fFont = nullptr;
    ResetClip();
    fSmoothing = false;
    fFillMode = FILL_COLOR;
    fCurveStep = kDefaultCurveStep;
    fCurveSegments = kDefaultCurveSegments;
    fJitter = false;
    fJitterAmplitude = kDefaultJitterAmplitude;
    fJitterScale = kDefaultJitterScale;
    fJitterSeed = 0;
    SetAntialiasing(false);
}

int KW_Graphics::GetBitmapInfo(KW_BitmapInfo* out) const
{
    if (fBitmap.bits == nullptr)
        return KW_NO_IMAGE;
    // out may be null, just to test for a target.
    if (out != nullptr)
        *out = fBitmap;
    return 0;
}

int KW_Graphics::GetSubBitmap(KW_BitmapInfo* out, KW_Rect& r) const
{
    *out = fBitmap;
    if (fBitmap.bits == nullptr)
        return KW_NO_IMAGE;
    const KW_Rect whole(0, 0, fBitmap.width - 1, fBitmap.height - 1);
    if (!whole.Clip(r))
        return KW_BAD_ARGUMENT;
    // The sub-bitmap keeps the target's bytesPerRow, so its rows step through the same memory.
    out->bits = PixelAddress(r.left, r.top);
    out->width = r.Width();
    out->height = r.Height();
    return 0;
}

void KW_Graphics::ResetClip()
{
    // Inclusive corners: a 640 x 480 target gives (0, 0, 639, 479).
    fClipRect.Set(0, 0, fBitmap.width - 1, fBitmap.height - 1);
    fClipBitmap = fBitmap;
}

int KW_Graphics::SetClipRect(const KW_Rect& r)
{
    KW_Vector2 a((float)r.left, (float)r.top);
    KW_Vector2 b((float)r.right, (float)r.bottom);
    // Only the two corners go through the matrix, so under a rotation the clip is the rectangle
    // they span, not the rotated one.
    fMatrices[fStackIndex].Transform(a);
    fMatrices[fStackIndex].Transform(b);
    const int maxX = fBitmap.width - 1;
    const int maxY = fBitmap.height - 1;
    auto clamp = [](int v, int hi) {
        if (v > hi)
            v = hi;
        return v < 0 ? 0 : v;
    };
    KW_Rect c(clamp(RoundF(a.x), maxX), clamp(RoundF(a.y), maxY), clamp(RoundF(b.x), maxX),
              clamp(RoundF(b.y), maxY));
    // Normalising swaps corners that a flipping matrix reversed, such as VIEW_CENTERED's upward y.
    c.Normalize();
    fClipRect = c;
    KW_Rect sub = c;
    // The clip rectangle is stored even when GetSubBitmap fails.
    return GetSubBitmap(&fClipBitmap, sub);
}

// --- Drawing state ------------------------------------------------------------

void KW_Graphics::SetColor(const rgb_color& c)
{
    fColor = c;
    // Every pixel form is cached so StorePixel needs no conversion. Example: (255, 128, 0) gives
    // 0x7E00 in 555 and 0xFC00 in 565; fColor32 keeps red in the low byte (0xAABBGGRR).
    fColorIndex = KW_ColorMap::Default().NearestIndex(c.r, c.g, c.b);
    fColor555 = (uint16_t)(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    fColor565 = (uint16_t)(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    fColor32 = (uint32_t)c.r | (uint32_t)c.g << 8 | (uint32_t)c.b << 16 | (uint32_t)c.a << 24;
}

void KW_Graphics::SetColor(int r, int g, int b, int a)
{
    SetColor(MakeColor(r, g, b, a));
}

void KW_Graphics::SetFillMode(int bits)
{
    // Example: FILL_IN_MASK alone with no plane pushed leaves 0, which becomes FILL_COLOR.
    if (fMaskPlanes == 0)
        bits &= FILL_COLOR | FILL_STIPPLE;
    fFillMode = bits == 0 ? FILL_COLOR : bits;
}

void KW_Graphics::SetCurveSegments(int segments)
{
    fCurveSegments = segments < 2 ? 2 : segments;
}

void KW_Graphics::SetJitter(int amplitude, int scale, int seed)
{
    fJitter = true;
    fJitterAmplitude = amplitude;
    fJitterScale = scale <= 0 ? 1 : scale;
    fJitterSeed = seed;
}

void KW_Graphics::ResetBounds()
{
    // The bounds start inverted so the first WidenBounds sets all four; after a reset
    // WidenBounds(10, 20, 2) gives (8, 18, 12, 22).
    fBounds[0] = fBounds[1] = 1e6f;
    fBounds[2] = fBounds[3] = -1e6f;
}

void KW_Graphics::GetBounds(float& minX, float& minY, float& maxX, float& maxY) const
{
    minX = fBounds[0];
    minY = fBounds[1];
    maxX = fBounds[2];
    maxY = fBounds[3];
}

void KW_Graphics::WidenBounds(float x, float y, float margin)
{
    if (x - margin < fBounds[0])
        fBounds[0] = x - margin;
    if (y - margin < fBounds[1])
        fBounds[1] = y - margin;
    if (x + margin > fBounds[2])
        fBounds[2] = x + margin;
    if (y + margin > fBounds[3])
        fBounds[3] = y + margin;
}

void KW_Graphics::MoveTo(float x, float y)
{
    fPen.Set(x, y);
}

void KW_Graphics::MoveTo(int x, int y)
{
    fPen.Set((float)x, (float)y);
}

void KW_Graphics::StorePixel(uint8_t* p) const
{
    // Depth 15 selects the 555 form for 2-byte pixels, any other depth 565; other pixel sizes are
    // left untouched.
    switch (fBitmap.bytesPerPixel) {
    case 1:
        *p = fColorIndex;
        break;
    case 2:
        *(uint16_t*)p = fBitmap.depth == 15 ? fColor555 : fColor565;
        break;
    case 4:
        *(uint32_t*)p = fColor32;
        break;
    default:
        break;
    }
}

void KW_Graphics::BlendPixelAt(uint8_t* p, uint32_t packed) const
{
    switch (fBitmap.bytesPerPixel) {
    case 1:
        BlendPixel8(p, packed, nullptr);
        break;
    case 2:
        if (fBitmap.depth == 15)
            BlendPixel555((uint16_t*)p, packed);
        else
            BlendPixel565((uint16_t*)p, packed);
        break;
    case 4:
        BlendPixel32((uint32_t*)p, packed);
        break;
    default:
        break;
    }
}

// --- View and transforms ---------------------------------------------------------

void KW_Graphics::BeginDraw()
{
    // Matrix 0 is built in this order: centring, view rotation, zoom, pan, each acting in the
    // frame the step before left. Example, 800 x 600 centred: (1, 1) lands on pixel (700, 0).
    fAxisAligned = true;
    fStackIndex = 0;
    KW_Matrix& m = fMatrices[0];
    m.Identity();
    if (fViewMode == VIEW_CENTERED) {
        const float halfW = fBitmap.width * 0.5f;
        const float halfH = fBitmap.height * 0.5f;
        m.Translate(halfW, halfH, 0.0f);
        m.Scale(halfH, -halfH, 1.0f);
    }
    // Only a rotation above the threshold clears fAxisAligned.
    if (std::fabs(fViewRotation) > 1e-6f) {
        m.Rotate(Z_AXIS, fViewRotation);
        fAxisAligned = false;
    }
    m.Scale(fZoom, fZoom, 1.0f);
    m.Translate(fPan.x, fPan.y, 0.0f);
    // With the planes dropped, SetFillMode keeps only colour and stipple bits until a plane is
    // pushed.
    fMaskPlanes = 0;
}

void KW_Graphics::EndDraw()
{
    fStackIndex = 0;
    fAxisAligned = true;
}

void KW_Graphics::Push()
{
    // The new level starts as a copy of the current one; with 32 matrices the deepest level is 31.
    if (fStackIndex <= 30) {
        fMatrices[fStackIndex + 1] = fMatrices[fStackIndex];
        fStackIndex++;
    }
}

int KW_Graphics::Pop()
{
    if (fStackIndex > 0)
        fStackIndex--;
    return fStackIndex;
}

void KW_Graphics::Translate(float x, float y)
{
    fMatrices[fStackIndex].Translate(x, y, 0.0f);
}

void KW_Graphics::Scale(float x, float y)
{
    fMatrices[fStackIndex].Scale(x, y, 1.0f);
}

void KW_Graphics::Rotate(float radians)
{
    fMatrices[fStackIndex].Rotate(Z_AXIS, radians);
    // Rotations and general matrices clear fAxisAligned; Translate and Scale keep it.
    fAxisAligned = false;
}

void KW_Graphics::ApplyMatrix(const KW_Matrix& m)
{
    fMatrices[fStackIndex].Multiply(m);
    fAxisAligned = false;
}

// --- Coordinate conversions --------------------------------------------------------

void KW_Graphics::ScreenToWorld(const KW_Point& screen, KW_Vector2& world) const
{
    // The current matrix is inverted anew on every call.
    KW_Matrix inv = fMatrices[fStackIndex];
    inv.Invert();
    world.Set((float)screen.x, (float)screen.y);
    inv.Transform(world);
}

void KW_Graphics::ScreenToWorld(const KW_Point& screen, KW_Vector3& world) const
{
    KW_Matrix inv = fMatrices[fStackIndex];
    inv.Invert();
    world.Set((float)screen.x, (float)screen.y, 0.0f);
    inv.Transform(world);
}

bool KW_Graphics::WorldToScreen(const KW_Vector2& world, KW_Point& screen) const
{
    float p[4];
    TransformHomo(world.x, world.y, p);
    // A w of 0 or less counts as behind the eye.
    if (p[3] <= 0.0f) {
        screen.Set(-10, -10);
        return false;
    }
    screen.Set(RoundF(p[0] / p[3]), RoundF(p[1] / p[3]));
    return true;
}

bool KW_Graphics::WorldToScreen(const KW_Vector2& world, KW_Vector2& view) const
{
    float p[4];
    TransformHomo(world.x, world.y, p);
    if (p[3] <= 0.0f) {
        view.Set(-2.0f, 1.1f);
        return false;
    }
    const float halfW = fBitmap.width * 0.5f;
    const float halfH = fBitmap.height * 0.5f;
    const float px = p[0] / p[3];
    const float py = p[1] / p[3];
    // View units put 0 at the target centre, y up, one unit per half height: on 800 x 600, pixel
    // (700, 0) gives (1, 1).
    view.Set((px - halfW) / halfH, (halfH - py) / halfH);
    return true;
}

bool KW_Graphics::WorldToPixel(const KW_Vector2& world, KW_Point& pixel, float dx, float dy,
                               float scale) const
{
    float p[4];
    TransformHomo(world.x, world.y, p);
    if (p[3] <= 0.0f) {
        pixel.Set(-10, -10);
        return false;
    }
    // dx and dy are added in pixels before scaling.
    pixel.Set(RoundF((p[0] / p[3] + dx) * scale), RoundF((p[1] / p[3] + dy) * scale));
    return true;
}

float KW_Graphics::CurrentScale(bool divideByZoom) const
{
    return CurrentScale(divideByZoom, KW_Vector2(0.0f, 0.0f));
}

float KW_Graphics::CurrentScale(bool divideByZoom, KW_Vector2 at) const
{
    // Offsets of 0.00707107 on both axes put the two samples 0.02 world units apart along the
    // diagonal.
    const float off = 0.00707107f;
    float a[4], b[4];
    TransformHomo(at.x + off, at.y + off, a);
    TransformHomo(at.x - off, at.y - off, b);
    // The cap drops to 10 when either sample has w below z.
    const float cap = (a[3] - a[2] < 0.0f || b[3] - b[2] < 0.0f) ? 10.0f : 1e6f;
    auto project = [](float* p) {
        // A near-zero w scales by 10 instead of dividing, so the distance stays finite.
        if (std::fabs(p[3]) < 1e-6f) {
            p[0] *= 10.0f;
            p[1] *= 10.0f;
            p[2] *= 10.0f;
        } else {
            p[0] /= p[3];
            p[1] /= p[3];
            p[2] /= p[3];
        }
    };
    project(a);
    project(b);
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    // Dividing by a hundredth of the height gives percent: with the identity and height 500, d =
    // 0.02 / 5 = 0.004.
    float d = std::sqrt(dx * dx + dy * dy + dz * dz) / (fBitmap.height / 100.0f);
    if (d > cap)
        d = cap;
    if (divideByZoom)
        d /= fZoom;
    return d;
}
