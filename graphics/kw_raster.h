// Convex polygon rasteriser: fills polygons of up to eight vertices into a
// bitmap of 1, 2 or 4 bytes per pixel, interpolating shade, texture
// coordinates, depth, weight and colour across them, by one of the span
// modes below. The fast path steps edges and spans in 16.16 fixed point with
// nearest texels; the smooth path uses floating-point edges and bilinear,
// blended texture samples.
//
// Vertex positions are in view units: the origin at the centre of the
// target, y up, one unit half the target height. Drawing converts the
// caller's record in place (see KW_RasterPoly), so a record is drawn once.
//
// A raster belongs to one thread at a time. The shade tables are shared by
// every raster, built once on the first SetBuffer and only read afterwards.
#ifndef TAVU_GRAPHICS_KW_RASTER_H
#define TAVU_GRAPHICS_KW_RASTER_H

#include <atomic>
#include <cstdint>

#include "foundation/kw_bitmap.h"

class KW_ColorMap;

// Span modes. Modes 5 to 9 read texels of the target's pixel size, mode 4 an
// 8-bit texture of palette indices; the texture must be set first (without
// a suitable texture these modes draw nothing).
enum {
    RASTER_FLAT = 0,               // the flat colour
    RASTER_SHADED = 1,             // the flat colour at the shade level
    RASTER_RGB = 2,                // interpolated red, green, blue
    RASTER_RGBA = 3,               // the same with interpolated alpha
    RASTER_SHADED_TEXTURE = 4,     // palette texel at the shade level
    RASTER_TEXTURE = 5,            // texel copied
    RASTER_TEXTURE_AVERAGE = 6,    // half pixel plus half texel
    RASTER_TEXTURE_DIFFERENCE = 7, // |pixel - texel|
    RASTER_TEXTURE_KEYED = 8,      // texel unless transparent
    RASTER_TEXTURE_SMOOTH = 9,     // bilinear sample blended
    RASTER_TEXTURE_TESTED = 10,    // depth-tested forms only
    RASTER_TEXTURE_PERSPECTIVE = 11,
    RASTER_TEXTURE_PERSPECTIVE_SMOOTH = 12
};

// Indexes of the eleven values of a vertex.
enum {
    RV_X = 0,     // x; drawn at x * (height / 2) + width / 2
    RV_SHADE = 1, // shade level 0..1; drawn at 0..255
    RV_U = 2,     // texture x 0..1; scaled by the texture width for texture modes
    RV_V = 3,     // texture y 0..1; scaled by the texture height
    RV_Z = 4,     // depth; drawn at z * 32768 clamped to -32768..32768
    RV_Y = 5,     // y; drawn at height / 2 - y * (height / 2)
    RV_W = 6,     // homogeneous weight; not converted
    RV_RED = 7,   // colour and alpha 0..1; drawn at 0..255
    RV_GREEN = 8,
    RV_BLUE = 9,
    RV_ALPHA = 10,
    RV_COUNT = 11
};

enum {
    kRasterMaxVertices = 8
};

struct KW_RasterPoly {
    uint8_t mode;                                 // span mode
    int32_t count;                                // 1..8 vertices (0 draws nothing)
    float vertices[kRasterMaxVertices][RV_COUNT]; // in order around the polygon

    KW_RasterPoly();
};

// One edge of the fast path at the current row: value and per-row step of
// every vertex value (y unused) in 16.16 fixed point, and the same as floats
// for the spans that step in floating point.
struct KW_RasterEdge {
    int32_t value[RV_COUNT];
    int32_t step[RV_COUNT];
    float fvalue[RV_COUNT];
    float fstep[RV_COUNT];
    int32_t endRow;   // first row below the edge
    int32_t valueRow; // the row the values belong to
};

// One edge of the smooth path.
struct KW_RasterEdgeSmooth {
    float value[RV_COUNT];
    float step[RV_COUNT];
    int32_t endRow;
    int32_t valueRow;
};

// The shade tables: palette colour c at level L (0 black, 128 the colour
// itself, 255 white) as a palette index, an RGB555 word and a 32-bit pixel
// with alpha 255.
extern uint8_t ShadeIndex[256][256];
extern uint16_t Shade555[256][256];
extern uint32_t Shade32[256][256];
extern std::atomic<bool> ShadeTablesBuilt;

class KW_Raster {
public:
    KW_Raster();
    virtual ~KW_Raster();

    KW_Raster(const KW_Raster&) = delete;
    KW_Raster& operator=(const KW_Raster&) = delete;

    // Copies the target descriptor and takes the colour map's tables (null:
    // the default map); the first call of the process builds the shade
    // tables from that map. A null target leaves nothing to draw into.
    virtual void SetBuffer(const KW_BitmapInfo* target, KW_ColorMap* map);
    // The flat colour in every pixel form (values clamped to 0..255).
    virtual void SetColor(int r, int g, int b);
    // Fast path: converts the vertices, walks the edges in 16.16 fixed point
    // and calls FillSpan per row.
    virtual void DrawPolygon(KW_RasterPoly* poly);
    // Smooth path: the same with floating-point edges and FillSpanSmooth.
    virtual void DrawPolygonSmooth(KW_RasterPoly* poly);
    virtual void FillSpan(int row, KW_RasterEdge* left, KW_RasterEdge* right, int mode);
    virtual void FillSpanSmooth(int row, KW_RasterEdgeSmooth* left, KW_RasterEdgeSmooth* right, int mode);

    // Copies the descriptor (null: no texture) and rebuilds the row table.
    void SetTexture(const KW_BitmapInfo* texture);
    void SetTextureWrap(bool on) { fWrap = on; }
    void SetEvenRowsOnly(bool on) { fEvenRowsOnly = on; }

    // Bounds of what was drawn since the last reset.
    void ResetBounds();
    // Clamped to the target; true when not empty.
    bool GetBounds(float& left, float& top, float& right, float& bottom) const;
    // true when some depth was taken in.
    bool GetDepthRange(float& nearZ, float& farZ) const;

protected:
    // A fast span clipped to the target: first and last pixel, and the value
    // and per-pixel step of every value at the first pixel.
    struct Span {
        int first;
        int last;
        int skipped; // pixels left of the target that were stepped over
        int steps;   // pixel steps between the unclipped first and last
        int32_t value[RV_COUNT];
        int32_t step[RV_COUNT];
    };
    // false when the row has no pixel in the target. With clampUV the u and
    // v of both edges are first clamped into the texture.
    bool SetupSpan(const KW_RasterEdge* left, const KW_RasterEdge* right, bool clampUV, Span& s) const;
    // The smooth path's pixel range for a span: pixels whose left edge lies
    // in (left x, right x]; false when none is in the target. first may be
    // negative (the caller advances its values).
    bool SmoothSpanRange(float lx, float rx, int& first, int& last) const;

    uint8_t* TargetRow(int row) const { return fTarget.bits + (intptr_t)row * fTarget.bytesPerRow; }
    // Texel coordinates of 16.16 texture positions, wrapped when wrap is on.
    int TexelX(int32_t u) const;
    int TexelY(int32_t v) const;
    // Bilinear sample at a texture position of a 32-bit texture: the second
    // column and row taken modulo the texture size, the position brought
    // into the texture first when wrap is on.
    uint32_t SampleTexture(float x, float y) const;
    bool HasTexture(int bytesPerPixel) const;
    // The colour map's index for a 5-5-5 colour cell; 0 without a map.
    uint8_t MapIndex(int r5, int g5, int b5) const
    {
        return fMapInverse ? fMapInverse[b5 * 1024 + g5 * 32 + r5] : 0;
    }

    KW_BitmapInfo fTarget;
    KW_BitmapInfo fTexture;
    uint8_t** fTextureRows; // owned; one per texture row
    int32_t fTextureRowCount;
    bool fWrap;
    int32_t fMapCount;
    const uint32_t* fMapColors;
    const uint8_t* fMapInverse;
    bool fEvenRowsOnly;
    uint32_t fColor32;
    uint16_t fColor565;
    uint16_t fColor555;
    uint8_t fColorIndex;
    float fHalfWidth;
    float fHalfHeight;
    float fMinX, fMinY, fMinZ, fMaxX, fMaxY, fMaxZ;

private:
    template <bool kSmooth> void Draw(KW_RasterPoly* poly);
};

#endif // TAVU_GRAPHICS_KW_RASTER_H
