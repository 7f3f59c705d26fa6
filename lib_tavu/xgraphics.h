// XGraphics: the drawing object the document model draws with. A
// KW_Graphics with what layers need beyond plain shapes:
//
// - a texture and a filler for polygons of up to eight vertices with that
//   texture (16.16 fixed point, nearest texels, 8-, 16- and 32-bit targets),
//   honouring the fill mode and the mask planes;
// - brush strokes: the texture stamped as small rotated quads along a cubic
//   Bezier segment, in pixels or through the current (possibly 3D) matrix;
// - a depth raster for 3D layers, created on demand;
// - the SWF movie of the frame being written, with the display items placed
//   in that frame;
// - the editing view's origin marker and grid.
//
// Every window, preview and render job owns its own XGraphics; an instance
// is used by one thread at a time. Brush stamps draw their angle jitter from
// the C random generator: seed it before a stroke that must repeat.
//
#ifndef TAVU_LIB_TAVU_XGRAPHICS_H
#define TAVU_LIB_TAVU_XGRAPHICS_H

#include <cstdint>
#include <memory>

#include "foundation/kw_typedlist.h"
#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_matrix.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_raster.h"

class KW_Raster3D;
class SWF_Movie;
class SWF_DisplayItem;

class XGraphics : public KW_Graphics {
public:
    XGraphics();
    ~XGraphics() override;

    // The base result (-3 for a null descriptor or null bits); on success the
    // half width and height of the target are kept for the filler.
    int SetBuffer(const KW_BitmapInfo* target) override;
    // The base view set-up, then the depth raster (when there is one) is
    // attached to the target and its depth cleared.
    void BeginDraw() override;

    // The depth raster, made (fixed-point depth, cleared) on first use and
    // re-attached to the current target on later calls.
    KW_Raster3D* EnsureDepthRaster();

    // The image the filler samples (not owned: the caller keeps its pixels
    // alive while drawing). Null, null bits or an empty size: no texture.
    // The texture must have the target's pixel size.
    void SetTexture(const KW_BitmapInfo* texture);

    // Fills the polygon with the texture. Modes 8 (one-bit transparency) and
    // 9 (alpha-blended on 32-bit targets) draw; the record's vertices are
    // rewritten in place, so a record is filled once. prepared: the
    // vertices are in view units (origin at the centre, y up, one unit half
    // the target height); otherwise they are world points taken through the
    // current matrix.
    void FillTexturedPolygon(KW_RasterPoly* poly, bool prepared);

    // Stamps the texture along the cubic (control points in pixels), the
    // stamp width running from startWidth to endWidth (pixels).
    void StampBrushCurve(const KW_Vector2 pts[4], float startWidth, float endWidth, bool align,
                         float angleJitter, float spacing);
    // The same for a cubic in world units through the current matrix; a
    // segment reaching behind the eye is stamped in 16 steps.
    void DrawCurveSegment(const KW_Vector2 pts[4], float startWidth, float endWidth, bool align,
                          float angleJitter, float spacing);

    // The current matrix followed by the inverse of the view mapping: the
    // current mapping expressed in view units; withZoomPan also undoes the
    // view's zoom and pan.
    KW_Matrix ViewUnitTransform(bool withZoomPan) const;

    // An arrow cross along +x and +y at a point of the current system.
    void DrawOriginMarker(float x, float y);
    // Lines every spacing units over -25..25 in both directions. A spacing
    // that is not a positive number, or one that would give more than
    // kMaxGridLines lines each way, draws nothing.
    void DrawGrid(float spacing);
    static constexpr int kMaxGridLines = 100000;

    // The four points through the current matrix (with division), in place.
    void TransformQuad(KW_Vector2 pts[4]) const;

    // Bilinear sample of a 32-bit texture at 16.16 texel coordinates; the
    // texture tiles. (0, 0, 0, 0) without a 32-bit texture.
    void SampleTextureBilinear(int u, int v, rgb_color* out) const;

    // The SWF movie of the current frame (not owned; null while drawing
    // pixels), the number of display items placed in the frame, and the
    // items themselves (not owned). The render job empties the list after
    // each frame.
    void SetSwfMovie(SWF_Movie* movie) { fSwfMovie = movie; }
    SWF_Movie* SwfMovie() const { return fSwfMovie; }
    void SetSwfItemCount(int count) { fSwfItemCount = count; }
    int SwfItemCount() const { return fSwfItemCount; }
    KW_TypedList<SWF_DisplayItem>* SwfItems() { return &fSwfItems; }

protected:
    // One edge of the filler at the current row, 16.16 fixed point. Starts
    // and steps are saturated at +-32760; the running values are kept wide
    // so that adding steps never wraps.
    struct Edge {
        int64_t x;
        int64_t u;
        int64_t v;
        int32_t dx; // per row
        int32_t du;
        int32_t dv;
        int32_t endRow; // first row the edge no longer covers
    };

    // The edge from p to q (vertex records of the polygon) with its values
    // at the centre of row.
    void SetupEdge(const float* p, const float* q, Edge* edge, int row) const;
    // One row between two edges, dispatched by the fill mode.
    void TexturedSpan(int row, const Edge* left, const Edge* right, int mode);
    void TextureSpanPlain(int row, const Edge* left, const Edge* right, int mode);
    void TextureSpanMasked(int row, const Edge* left, const Edge* right, int mode);
    void TextureSpanToMask(int row, const Edge* left, const Edge* right, int mode);

    // The pixels of a span: first column, count, and the texel position and
    // per-column step at the first column. false when nothing is drawn.
    struct SpanRun {
        int first;
        int count;
        int32_t u;
        int32_t v;
        int32_t du;
        int32_t dv;
    };
    bool SetupSpanRun(const Edge* left, const Edge* right, SpanRun& run) const;
    const uint8_t* Texel(int32_t u, int32_t v) const
    {
        return fTextureRows[v >> 16] + (intptr_t)(u >> 16) * fTexture.bytesPerPixel;
    }
    // Whether a texel of the target's pixel size is opaque for the one-bit
    // tests.
    bool TexelOpaque(const uint8_t* texel) const;

    // One stamp of the brush: a quad of half-diagonal (s, s) turned by the
    // angle about the centre (view units).
    void Stamp(KW_RasterPoly* poly, const KW_Vector2& centre, float width, float angle);
    // The C random generator's next angle jitter offset.
    static float AngleJitter(float angleJitter);

    KW_BitmapInfo fTexture;
    std::unique_ptr<uint8_t*[]> fTextureRows; // one per texture row
    float fHalfWidth;
    float fHalfHeight;
    std::unique_ptr<KW_Raster3D> fDepthRaster;
    SWF_Movie* fSwfMovie;
    int32_t fSwfItemCount;
    KW_TypedList<SWF_DisplayItem> fSwfItems;
};

#endif // TAVU_LIB_TAVU_XGRAPHICS_H
