// The 2D drawing object: draws into a pixel buffer it does not own, through a
// stack of 32 transforms, with one colour, a pen, a font, a clip rectangle,
// optional mask planes and an optional anti-aliasing rasteriser.
//
// Source files: kw_graphics.cpp (target, state, view and transforms),
// kw_graphics_shape.cpp (shapes, crossing rows, anti-aliased filling),
// kw_graphics_lines.cpp (lines, soft lines, curves and strokes),
// kw_graphics_mask.cpp (mask planes, picking, text, bitmaps, clearing),
// kw_graphics_prims.cpp (rectangles, circles, markers, pixel queries).
//
// One graphics object is used by one thread at a time. The smoothing tables
// are process-wide and built by the first construction.
#ifndef TAVU_GRAPHICS_KW_GRAPHICS_H
#define TAVU_GRAPHICS_KW_GRAPHICS_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_numeric.h"

class KW_Font;

// The anti-aliasing objects (AGG rendering buffer, pixel-format record and
// scanline rasteriser), defined where they are used so that AGG's headers
// stay out of this one.
struct KW_AggRenderBuffer;
struct KW_AggPixelFormat;
struct KW_AggRasterizer;

// What EndShape does with a shape (bits of the fill mode).
enum {
    FILL_COLOR = 1,       // fill with the drawing colour
    FILL_STIPPLE = 2,     // 4 x 4 checker of the drawing colour
    FILL_IN_MASK = 4,     // fill only inside every pushed mask plane
    FILL_ADD_MASK = 8,    // set the top mask plane inside the shape
    FILL_REMOVE_MASK = 16 // clear the top mask plane inside the shape
};

// Text alignment codes; horizontal arguments take 0, 1 or 4, vertical ones
// 2, 3 or 4.
enum {
    TEXT_LEFT = 0,
    TEXT_RIGHT = 1,
    TEXT_TOP = 2,
    TEXT_BOTTOM = 3,
    TEXT_CENTER = 4
};

// View modes: what matrix 0, built by BeginDraw, maps from.
enum {
    VIEW_PIXELS = 1,  // pixel coordinates, origin top left
    VIEW_CENTERED = 2 // origin at the centre, y up, one unit = half the target height
};

// Crossings of the current shape's outline with one pixel row, sorted by x.
// The three arrays move together.
struct KW_ShapeRow {
    int32_t count = 0;
    int32_t capacity = 0;                 // 8 when created, doubled when needed
    std::unique_ptr<int32_t[]> x;         // crossing positions, ascending
    std::unique_ptr<int32_t[]> spanStart; // where a span beginning at this crossing starts
    std::unique_ptr<int32_t[]> spanEnd;   // where a span ending at this crossing ends (exclusive)
};

// Set by the stippled fill when it meets an open outline; whoever wants to
// know clears it before drawing and reads it afterwards. Atomic: render
// workers draw side by side and may all set it.
extern std::atomic<bool> gOpenOutline;

// One soft line in 12.20 fixed point relative to an integer origin.
struct KW_SmoothLine {
    bool xMajor; // the walk steps along x
    bool toward; // the second end's major coordinate is the greater
    int32_t originX;
    int32_t originY;
    int32_t minorB; // minor coordinate of the second end
    int32_t majorB; // major coordinate of the second end
    int32_t majorA; // major coordinate of the first end
    int32_t slope;  // minor change per major step
};

// The inks of one cross-section of a soft line on a 32-bit target: for the
// pixels before, at and after the line their alpha and their colour already
// multiplied by it (0x00BBGGRR); and the same as 16-bit lanes of four pixels
// side by side (the fourth left as it is): the factor each channel of the
// pixel is scaled by, out of 255, and what is added to it.
struct KW_SoftSection {
    alignas(16) uint16_t keep[16];
    alignas(16) uint16_t add[16];
    uint32_t alpha[3];
    uint32_t color[3];
};

class KW_Graphics {
public:
    // Starting values of the drawing state (see ResetState).
    static constexpr float kDefaultCurveStep = 5.0f;
    static constexpr int kDefaultCurveSegments = 128;
    static constexpr int kDefaultJitterAmplitude = 8;
    static constexpr int kDefaultJitterScale = 32;

    KW_Graphics();
    explicit KW_Graphics(const KW_BitmapInfo* target);
    virtual ~KW_Graphics();

    KW_Graphics(const KW_Graphics&) = delete;
    KW_Graphics& operator=(const KW_Graphics&) = delete;

    // --- Target and clip ------------------------------------------------------

    // Attaches the target (not owned) and frees the mask buffer; the clip
    // becomes the whole target. -3 (and no target) for a null descriptor or
    // null bits, else 0.
    virtual int SetBuffer(const KW_BitmapInfo* target);

    // Rebuilds matrix 0 from the view settings and forgets the mask planes.
    virtual void BeginDraw();
    // Back to matrix 0; the matrices are not touched.
    virtual void EndDraw();

    // The drawing state back to its starting values: the one place that
    // sets them (the constructors call it too).
    void ResetState();

    KW_BitmapInfo* BitmapInfo() { return &fBitmap; }
    const KW_BitmapInfo* BitmapInfo() const { return &fBitmap; }
    // 0, or -4 without a target.
    int GetBitmapInfo(KW_BitmapInfo* out) const;

    int Width() const { return fBitmap.width; }
    int Height() const { return fBitmap.height; }
    int Depth() const { return fBitmap.depth; }
    int BytesPerPixel() const { return fBitmap.bytesPerPixel; }
    // Unchecked.
    uint8_t* PixelAddress(int x, int y) const
    {
        return fBitmap.bits + (intptr_t)y * fBitmap.bytesPerRow + (intptr_t)x * fBitmap.bytesPerPixel;
    }

    // out describes the part of the target inside r; r is normalised and
    // clipped to the target in place. -4 without a target, -3 when r misses
    // the target, else 0.
    int GetSubBitmap(KW_BitmapInfo* out, KW_Rect& r) const;

    void ResetClip();
    // The two corners go through the current matrix, are rounded and clamped
    // into the target; the result of GetSubBitmap on them.
    int SetClipRect(const KW_Rect& r);

    // --- Drawing state ----------------------------------------------------------

    void SetColor(const rgb_color& c);
    // The low byte of each value.
    void SetColor(int r, int g, int b, int a);
    rgb_color Color() const { return fColor; }

    void SetPenWidth(int width) { fPenWidth = width; }
    int PenWidth() const { return fPenWidth; }

    void SetFont(KW_Font* font) { fFont = font; }

    void SetSmoothing(bool on) { fSmoothing = on; }
    bool Smoothing() const { return fSmoothing; }

    // Without a pushed mask plane only FILL_COLOR and FILL_STIPPLE remain;
    // 0 becomes FILL_COLOR.
    void SetFillMode(int bits);
    int FillMode() const { return fFillMode; }

    void SetCurveStep(float step) { fCurveStep = step; }
    float CurveStep() const { return fCurveStep; }
    // Values below 2 become 2.
    void SetCurveSegments(int segments);
    int CurveSegments() const { return fCurveSegments; }

    // Jitter on; a scale of 0 or less becomes 1.
    void SetJitter(int amplitude, int scale, int seed);
    void ClearJitter() { fJitter = false; }

    void SetAntialiasing(bool on);
    bool Antialiasing() const { return fAntialias; }

    void SetOutlineShapes(bool on) { fOutlineShapes = on; }
    bool OutlineShapes() const { return fOutlineShapes; }

    void SetTrackBounds(bool on) { fTrackBounds = on; }
    void ResetBounds();
    void GetBounds(float& minX, float& minY, float& maxX, float& maxY) const;

    void MoveTo(float x, float y);
    void MoveTo(int x, int y);

    // --- View and transforms ----------------------------------------------------
    // The view settings take effect at the next BeginDraw.

    void SetViewMode(int mode) { fViewMode = mode; }
    int ViewMode() const { return fViewMode; }
    void SetZoom(float zoom) { fZoom = zoom; }
    float Zoom() const { return fZoom; }
    void SetPan(float x, float y) { fPan.Set(x, y); }
    KW_Vector2 Pan() const { return fPan; }
    void SetViewRotation(float radians) { fViewRotation = radians; }
    float ViewRotation() const { return fViewRotation; }

    // Ignored at the last level.
    void Push();
    // Ignored at level 0; the (new) level.
    int Pop();
    KW_Matrix CurrentTransform() const { return fMatrices[fStackIndex]; }

    // Each composes onto the front of the current matrix, so it acts in the
    // current frame.
    void Translate(float x, float y);
    void Scale(float x, float y);
    void Rotate(float radians);
    void ApplyMatrix(const KW_Matrix& m);

    void ScreenToWorld(const KW_Point& screen, KW_Vector2& world) const;
    void ScreenToWorld(const KW_Point& screen, KW_Vector3& world) const;
    // false, with (-10, -10), for a point behind the eye.
    bool WorldToScreen(const KW_Vector2& world, KW_Point& screen) const;
    // In view units; false, with (-2, 1.1), for a point behind the eye.
    bool WorldToScreen(const KW_Vector2& world, KW_Vector2& view) const;
    bool WorldToPixel(const KW_Vector2& world, KW_Point& pixel, float dx, float dy, float scale) const;

    // On-screen length of 0.02 world units near a point, in percent of the
    // target height.
    float CurrentScale(bool divideByZoom) const;
    float CurrentScale(bool divideByZoom, KW_Vector2 at) const;

    // --- Shapes -----------------------------------------------------------------

    void BeginShape();
    void AddLine(const KW_Vector2& a, const KW_Vector2& b);
    void AddLine(const KW_Vector2 pts[2]) { AddLine(pts[0], pts[1]); }
    void AddBezier(const KW_Vector2 pts[4]);
    // Fills by the fill mode; false when the outline is open.
    bool EndShape();

    // Pixel-unit edges and curves of the current shape.
    void AddEdge(const KW_Vector2& a, const KW_Vector2& b);
    void AddBezierScreen(const KW_Vector2 pts[4]);

    // --- Lines, curves and strokes ------------------------------------------------

    void LineTo(float x, float y);
    void LineTo(int x, int y);
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawHLine(int left, int right, int y);
    void DrawVLine(int top, int bottom, int x);
    void DrawBezier(const KW_Vector2 pts[4]);
    void StrokeBezier(const KW_Vector2 pts[4], float startWidth, float endWidth);

    // Pixel units, no matrix.
    void DrawLineScreen(float x0, float y0, float x1, float y1);
    void LineToPixel(int x, int y);
    void MovePixelPen(int x, int y);
    void DrawThickLine(int x0, int y0, int x1, int y1);
    void DrawSmoothLine(float x0, float y0, float x1, float y1);
    void DrawThickSmoothLine(float x0, float y0, float x1, float y1);
    void DrawBezierScreen(const KW_Vector2 pts[4]);
    void StrokeBezierScreen(const KW_Vector2 pts[4], float startWidth, float endWidth);
    void FillSpanH(int x1, int x2, int y);
    void FillSpanV(int y1, int y2, int x);
    // a * b / 2^20 in 32 bits.
    static int32_t FixedMul20(int32_t a, int32_t b);

    // --- Masks, picking, text, bitmaps --------------------------------------------

    // Ignored when 8 planes are pushed.
    void PushMask(bool filled);
    void PopMask();
    void ClearMask();

    // Arms a 7 x 7 window around the point; outside the target disarms.
    void BeginPicking(const KW_Point& p);
    // Whether anything was drawn into the window since; restores it.
    bool Pick();

    // At the pen position, or in a rectangle; alignment codes TEXT_*.
    void DrawText(const char* text, int h, int v);
    void DrawText(const char* text, const KW_Rect& r, int h, int v);

    // Positions and sizes in world units.
    void DrawBitmap(const KW_BitmapInfo* src, float x, float y);
    void DrawBitmapScaled(const KW_BitmapInfo* src, float x, float y, float w, float h, bool smooth);
    void BlendBitmap(const KW_BitmapInfo* src, float x, float y, bool updateAlpha);
    void BlendBitmapFaded(const KW_BitmapInfo* src, float x, float y, int alphaDelta, bool updateAlpha);
    void DrawBitmapMinAlpha(const KW_BitmapInfo* src, float x, float y);

    // Every pixel of the target, ignoring the clip and the masks.
    void Clear(const rgb_color& c);
    void Clear(int r, int g, int b, int a);

    // --- Primitives, markers, pixel queries ---------------------------------------

    // The result of the shape fill (true on the direct path).
    bool FillRect(KW_Rect& r);
    void FrameRect(const KW_Rect& r);
    void FillRoundRect(const KW_Rect& r, int radius);
    void FrameRoundRect(const KW_Rect& r, int radius);
    void FillCircle(const KW_Vector2& centre, float radius);
    void FrameCircle(const KW_Vector2& centre, float radius);
    void FillEllipse(const KW_Rect& r);
    void FrameEllipse(const KW_Rect& r);
    void FillGradientRect(KW_Rect& r, int radius, bool vertical, rgb_color from, rgb_color to);
    void FillSquare3D(float x, float y, float z, float halfSize);

    void DrawMarker(float x, float y);
    void DrawMarker3D(float x, float y, float z);
    void DrawFatMarker(float x, float y, float radius);

    void SelectionRect(const KW_Rect& r);
    void InvertDotsH(int x1, int x2, int y);
    void InvertDotsV(int y1, int y2, int x);

    // Unchecked coordinates.
    rgb_color GetPixel(int x, int y) const;
    bool IsFullWhite(const KW_Point& p) const;
    bool FloodFill(int x, int y);

    // Half away from zero, truncating toward zero inside.
    static int32_t RoundF(float v) { return KW_RoundHalfAway(v); }

protected:
    // --- Helpers shared by the source files -------------------------------------

    static void BuildSmoothingTables();

    // (x, y, 0, 1) through the current matrix.
    void TransformHomo(float x, float y, float out[4]) const
    {
        out[0] = x;
        out[1] = y;
        out[2] = 0.0f;
        out[3] = 1.0f;
        fMatrices[fStackIndex].TransformHomo(out);
    }
    // The point moved by the jitter offset when jitter is on.
    KW_Vector2 JitterPoint(const KW_Vector2& p) const;
    // Segments for a curve with control points in pixels.
    int CurveSegmentCount(const KW_Vector2 pts[4]) const;
    static KW_Vector2 BezierPoint(const KW_Vector2 pts[4], float t);
    // Widens fBounds by the point with a margin on every side.
    void WidenBounds(float x, float y, float margin);
    // A curve's control points through the current matrix into h; the number
    // of them behind the eye (w < 0). When none is, s gets them projected and,
    // when bounds are tracked, each widens fBounds by halfWidth plus the jitter
    // amplitude when jitter is on (with finiteOnly only the finite ones).
    int ProjectCurve(const KW_Vector2 pts[4], float halfWidth, bool finiteOnly, float h[4][4],
                     KW_Vector2 s[4]);

    // Stores the colour's pixel form (1, 2 or 4 bytes) at p.
    void StorePixel(uint8_t* p) const;
    // Blends the packed colour into the pixel at p by the target's depth.
    void BlendPixelAt(uint8_t* p, uint32_t packed) const;

    void FillShape();
    void FillShapeAntialiased();
    void FillStipple();
    void FillInsideMask();
    void UpdateMask();
    // Clamps fMinRow/fMaxRow to the clip rows; false when none is left.
    bool ClampRows();
    void InsertCrossing(int row, int32_t x, int32_t spanStart, int32_t spanEnd);
    void FreeRows();
    void FreeMask();
    void FreeRasterizer();
    // Points the rendering buffer (when anti-aliasing is on) at fBitmap.
    void ReattachRenderBuffer();

    void RunSmoothLine(const KW_SmoothLine& line);
    void SoftColumn(const KW_SmoothLine& line, int32_t x, int32_t y, int w, int m);
    void SoftRow(const KW_SmoothLine& line, int32_t x, int32_t y, int w, int m);
    // SoftColumn (kColumn) and SoftRow: one cross-section of three pixels.
    template <bool kColumn>
    void SoftCrossSection(const KW_SmoothLine& line, int32_t x, int32_t y, int w, int m);
    // The whole walk of a soft line on a 32-bit target, pixels as above.
    template <bool kColumn>
    void SoftWalk32(const KW_SmoothLine& line, int32_t u, int32_t v, int steps, int m, int tA, int tB);
    // The inks of a cross-section of weight w (out of 256) with slope
    // weight m and fraction index j (0 to 31), in the current colour.
    void MakeSoftSection(int w, int m, int j, KW_SoftSection* out) const;

    // Smoothing tables (see kw_graphics_lines.cpp).
    static int32_t sSlopeWeight[32];
    static int32_t sGaussWeight[64];

    // --- Fields ---------------------------------------------------------------

    // Every field starts at its value for a new object without a target;
    // ResetState sets the drawing state (colour to anti-aliasing) again.
    // The rows and stored curves are owned arrays; the mask buffer and the
    // rasteriser objects are owned too, freed by FreeMask and FreeRasterizer.
    KW_BitmapInfo fBitmap;
    KW_BitmapInfo fClipBitmap;
    rgb_color fColor = {0, 0, 0, 255};
    uint8_t fColorIndex = 0;
    uint16_t fColor555 = 0;
    uint16_t fColor565 = 0;
    uint32_t fColor32 = 0xff000000u;
    int32_t fPenWidth = 1;
    KW_Font* fFont = nullptr;
    KW_Rect fClipRect{0, 0, -1, -1};
    bool fSmoothing = false;
    int32_t fFillMode = FILL_COLOR;
    float fCurveStep = kDefaultCurveStep;
    int32_t fCurveSegments = kDefaultCurveSegments;
    bool fJitter = false;
    int32_t fJitterAmplitude = kDefaultJitterAmplitude;
    int32_t fJitterScale = kDefaultJitterScale;
    int32_t fJitterSeed = 0;
    bool fAxisAligned = true;
    int32_t fViewMode = VIEW_PIXELS;
    KW_Vector2 fPan;
    float fZoom = 1.0f;
    float fViewRotation = 0.0f;
    int32_t fStackIndex = 0;
    KW_Matrix fMatrices[32]; // identities
    KW_Point fPickPoint{-1, -1};
    int32_t fPickRect[4] = {}; // left, right, top, bottom
    uint8_t fPickPixel8 = 0;
    uint16_t fPickPixel16 = 0;
    uint32_t fPickPixel32 = 0;
    bool fTrackBounds = false;
    float fBounds[4] = {}; // min x, min y, max x, max y
    int32_t fPixelPen[2] = {};
    KW_Vector2 fPen;
    int32_t fMinRow = 0;
    int32_t fMaxRow = -1;
    int32_t fRowCapacity = 0;
    std::unique_ptr<KW_ShapeRow[]> fRows;
    bool fNearClipped = false;
    int32_t fClipPointCount = 0;
    KW_Vector2 fClipPoints[32];
    uint8_t* fMask = nullptr;
    int32_t fMaskPlanes = 0;
    uint8_t fMaskBit = 0;
    uint8_t fMaskBitInverse = 0xff;
    uint8_t fMaskAllBits = 0;
    bool fAntialias = false;
    bool fOutlineShapes = false;
    bool fStoreCurves = false;
    int32_t fCurveCount = 0;
    int32_t fCurveCapacity = 0;
    std::unique_ptr<KW_Vector2[]> fCurves; // four control points per curve
    float fLastEdgePoint[2] = {-1234.0f, -1234.0f};
    KW_AggRenderBuffer* fRenderBuffer = nullptr;
    KW_AggPixelFormat* fRenderer = nullptr; // refers to fRenderBuffer
    KW_AggRasterizer* fRasterizer = nullptr;
    // The cross-sections of full weight of the soft lines drawn last, by
    // fraction index, made as the lines need them (bit j of
    // fSoftPaletteFilled) for one slope weight and colour (0xAABBGGRR).
    KW_SoftSection fSoftPalette[32];
    uint32_t fSoftPaletteFilled = 0;
    int32_t fSoftPaletteWeight = -1;
    uint32_t fSoftPaletteColor = 0;

    // --- Additions requested for the lines, curves and primitives sources ----
    // (declarations added by their author go below this line)
};

#endif // TAVU_GRAPHICS_KW_GRAPHICS_H
