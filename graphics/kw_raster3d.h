// Depth-tested polygon rasteriser for meshes: takes vertices in homogeneous
// clip coordinates (x, y, z, w at RV_X, RV_Y, RV_Z, RV_W), clips each
// polygon to -w <= y <= w and -w <= z <= w, divides by w (perspective-correct
// texture coordinates for the perspective modes), optionally skips back
// faces or draws them flat, pushed back in depth, as an edge around the mesh,
// and fills through depth-tested spans.
//
// A pixel is drawn when its depth (z after the division, times 32768) is
// greater than the stored one. Per frame: SetBuffer, ClearDepth, SetTexture
// and SetColor as faces need them, SetBackFaceMode or ClearBackFaceMode,
// then DrawPolygon per face.
#ifndef TAVU_GRAPHICS_KW_RASTER3D_H
#define TAVU_GRAPHICS_KW_RASTER3D_H

#include "foundation/kw_color.h"
#include "foundation/kw_matrix.h"
#include "graphics/kw_raster.h"

class KW_Raster3D : public KW_Raster {
public:
    // Cleared depths: -32760 in 16.16 (0x80080000) and -1e6.
    static const int32_t kClearedFixedDepth;
    static const float kClearedFloatDepth;

    KW_Raster3D();
    ~KW_Raster3D() override;

    using KW_Raster::SetBuffer;
    // Sets the target; a depth buffer of the target's size and the requested
    // kind (16.16 fixed point or float) is kept with its contents, otherwise
    // made anew and cleared.
    void SetBuffer(const KW_BitmapInfo* target, bool fixedDepth, KW_ColorMap* map);
    void ClearDepth();

    // Keeps the colour for front faces, then sets it.
    void SetColor(int r, int g, int b) override;

    // Back faces are those whose screen winding is not the front one
    // (clockwise set: the z of (P0 - P1) x (P2 - P1) positive). With
    // backOffset below 1e-6 they are skipped; otherwise drawn flat in
    // backColor, moved backOffset back along z in the space of matrix.
    void SetBackFaceMode(bool clockwise, KW_Matrix matrix, rgb_color backColor, float backOffset);
    void ClearBackFaceMode() { fBackFaceTest = false; }

    // The depth row, or null without that kind of buffer or for a row
    // outside it.
    int32_t* DepthRowFixed(int row) const;
    float* DepthRowFloat(int row) const;

    // Clip, divide, back-face handling, then the fixed-point path with a
    // fixed-point depth buffer or the smooth path with a float one; nothing
    // without a depth buffer of the target's size.
    void DrawPolygon(KW_RasterPoly* poly) override;
    void FillSpan(int row, KW_RasterEdge* left, KW_RasterEdge* right, int mode) override;
    // Flat colour only, tested against the float depth buffer.
    void FillSpanSmooth(int row, KW_RasterEdgeSmooth* left, KW_RasterEdgeSmooth* right, int mode) override;

protected:
    void FreeDepth();
    // Draws a clipped polygon of up to eight vertices.
    void DrawClipped(KW_RasterPoly* poly);

    int32_t fDepthWidth;
    int32_t fDepthHeight;
    int32_t** fDepthFixed; // owned rows, or null
    float** fDepthFloat;   // owned rows, or null
    bool fBackFaceTest;
    bool fClockwise;
    KW_Matrix fMatrix;
    KW_Matrix fInverse;
    rgb_color fColor;
    rgb_color fBackColor;
    float fBackOffset;
};

#endif // TAVU_GRAPHICS_KW_RASTER3D_H
