/*
 * A layer that draws an imported 3D mesh through the depth rasteriser. Write stores the generic
 * values, model path, edge offset, reset-z flag and mesh block; Read takes them back and
 * re-imports the OBJ file when a path is set, as SetSourceMesh does. RenderItem (output) and Draw
 * (editing view) both flip the mesh winding under a one-axis mirror, load material textures at the
 * target depth and apply the layer transform. Both then call DrawMesh, which projects the
 * skeleton-deformed points into view units and sends each triangle or quad to SubdivideFace, where
 * faces are split by depth range before rasterising. Each drawing method puts the winding back
 * before it returns.
 */
#include "lib_tavu/mesh3dlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/kw_iostream.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/block_lines.h"
#include "lib_tavu/layerraster.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"

using namespace block_lines;

namespace {

// Passed with a check number to SetReadError and NextBlockKeyword, so that a failed read names the
// place it stopped.
const char* const kCodeFile = "lib_tavu/mesh3dlayer";

// Read checks of the layer block.
enum {
    kCheckEnd = 60,
    kCheckModelPath = 74,
    kCheckEdgeOffset = 78,
    kCheckResetZ = 79,
    kCheckMesh = 83
};

// Faces are split while their depth range reaches these thresholds.
const float kRenderThreshold = 0.1f;
// At three times the render threshold, the view splits only faces with a wider depth spread.
const float kViewThreshold = 0.3f;
// Splitting is allowed at depths 0 through 4, so one triangle becomes at most 4^5 = 1024 pieces.
const int kMaxSubdivision = 4;

// Textured face modes.
const int kRenderTextureMode = RASTER_TEXTURE_TESTED;
const int kViewTextureMode = RASTER_TEXTURE;

// Field of view of the projection that pushes back faces.
const float kFieldOfView = 1.0471976f; // 60 degrees
const float kMinFieldOfView = 0.004363323f;
const float kMaxFieldOfView = 2.792527f;
const float kNearPlane = 0.1f;
const float kFarPlane = 10000.0f;

// ClampCoordinate keeps values within plus or minus this limit.
const float kCoordinateLimit = 1638.0f;

// The new vertex between parents: the average of their x, y, z, w, u and v,
// every other value zero.
void AverageVertex(const float* const* parents, int n, float* out)
{
    static const int kAveraged[6] = {RV_X, RV_Y, RV_Z, RV_W, RV_U, RV_V};
    std::fill(out, out + RV_COUNT, 0.0f);
    for (int k : kAveraged) {
        float sum = 0.0f;
        for (int i = 0; i < n; i++)
            sum += parents[i][k];
        out[k] = sum / (float)n;
    }
}

} // namespace

Mesh3DLayer::Mesh3DLayer()
{
    // DrawMesh and Draw look up the parent's deforming skeleton only while fParentBone holds this
    // -3. Any other value draws the points undeformed.
    fParentBone = -3;
    ShowConstructionCurves(false);
}

Mesh3DLayer::~Mesh3DLayer() {}

int Mesh3DLayer::LayerType() const
{
    return LT_3D;
}

void Mesh3DLayer::SetCurFrame(int frame)
{
    // The layer script runs only after the base class has set the new frame.
    TavuLayer::SetCurFrame(frame);
    RunLayerScript();
}

int Mesh3DLayer::CountRenderItems()
{
    // The whole mesh is one render item, and RenderItem ignores the item index.
    return 1;
}

void Mesh3DLayer::SetSourceMesh(const char* path)
{
    // An empty path clears the stored path but keeps the current mesh, because ImportOBJ runs only
    // for a non-empty path.
    fModelPath = path;
    if (!fModelPath.IsEmpty())
        fMesh.ImportOBJ(fModelPath.Text());
}

void Mesh3DLayer::CopyVertex(const float* source, float* destination)
{
    std::memcpy(destination, source, sizeof(float) * RV_COUNT);
}

float Mesh3DLayer::ClampCoordinate(float v)
{
    // Example: 2000 gives 1638 and -5000 gives -1638. NaN fails both comparisons and passes
    // through unchanged.
    return v < -kCoordinateLimit ? -kCoordinateLimit : (v > kCoordinateLimit ? kCoordinateLimit : v);
}

// ---------------------------------------------------------------------------
// The layer block

void Mesh3DLayer::Write(KW_IoStream* s)
{
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    s->WriteNewline();
    WriteLine(s, "### mesh3d layer values");
    WritePathLine(s, "external_model", fModelPath.Text());
    WriteFloatLine(s, "edge_offset", fEdgeOffset);
    WriteBoolLine(s, "reset_z", fResetZ);
    WriteLine(s, "mesh");
    // Read re-imports from the path at block end, after this mesh block has been read, whenever a
    // path was written.
    fMesh.Write(s, fModelPath.IsEmpty());
    s->Unindent();
    WriteLine(s, "}");
}

bool Mesh3DLayer::Read(KW_IoStream* s)
{
    // Poses are cleared before the first keyword, so a read that fails partway leaves the layer
    // without its earlier poses.
    ClearPoses();
    KW_String token;
    for (;;) {
        const BlockToken next = NextBlockKeyword(s, token, kCodeFile, kCheckEnd);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd) {
            // The import waits for block end, so it comes after the mesh block whatever order
            // external_model and mesh were written in.
            if (!fModelPath.IsEmpty())
                fMesh.ImportOBJ(fModelPath.Text());
            return true;
        }
        if (token == "external_model") {
            KW_String path;
            if (!s->ReadPath(path)) {
                s->SetReadError(kCodeFile, kCheckModelPath);
                return false;
            }
            fModelPath = path;
        } else if (token == "edge_offset") {
            if (!s->ReadFloat(fEdgeOffset)) {
                s->SetReadError(kCodeFile, kCheckEdgeOffset);
                return false;
            }
        } else if (token == "reset_z") {
            if (!s->ReadBool(fResetZ)) {
                s->SetReadError(kCodeFile, kCheckResetZ);
                return false;
            }
        } else if (token == "mesh") {
            if (!fMesh.Read(s)) {
                s->SetReadError(kCodeFile, kCheckMesh);
                return false;
            }
        } else if (!ReadGenericValue(s, token)) {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void Mesh3DLayer::SubdivideFace(KW_Raster3D* raster, KW_RasterPoly* poly, int depth, float threshold)
{
    // Past kMaxSubdivision, or with no vertices, the face goes to the raster unsplit.
    if (depth > kMaxSubdivision || poly->count <= 0) {
        raster->DrawPolygon(poly);
        return;
    }
    // n caps the scan at kRasterMaxVertices, so an oversized count cannot read past the vertex
    // array.
    const int n = std::min(poly->count, (int)kRasterMaxVertices);
    // Example with the view threshold 0.3: z from 0.5 to 0.7 (range 0.2) is drawn whole, and z
    // from 0.5 to 1.0 is split.
    float zMin = poly->vertices[0][RV_Z], zMax = zMin;
    for (int i = 1; i < n; i++) {
        zMin = std::min(zMin, poly->vertices[i][RV_Z]);
        zMax = std::max(zMax, poly->vertices[i][RV_Z]);
    }
    // NaN depths compare false: such a face is drawn whole (the raster
    // refuses what it cannot place).
    if (!(threshold <= zMax - zMin)) {
        raster->DrawPolygon(poly);
        return;
    }
    // v stays untouched while the pieces recurse: each call has its own piece, so a child never
    // overwrites the vertices of the level above.
    const float(*v)[RV_COUNT] = poly->vertices;
    KW_RasterPoly piece;
    piece.mode = poly->mode;
    // A triangle splits at its edge midpoints into three corner triangles and the middle one.
    if (poly->count == 3) {
        float ab[RV_COUNT], bc[RV_COUNT], ca[RV_COUNT];
        const float* pab[2] = {v[0], v[1]};
        const float* pbc[2] = {v[1], v[2]};
        const float* pca[2] = {v[2], v[0]};
        AverageVertex(pab, 2, ab);
        AverageVertex(pbc, 2, bc);
        AverageVertex(pca, 2, ca);
        const float* pieces[4][3] = {{v[0], ab, ca}, {ab, v[1], bc}, {bc, v[2], ca}, {ab, bc, ca}};
        for (const auto& p : pieces) {
            piece.count = 3;
            for (int k = 0; k < 3; k++)
                CopyVertex(p[k], piece.vertices[k]);
            SubdivideFace(raster, &piece, depth + 1, threshold);
        }
    } else if (poly->count == 4) {
        float ab[RV_COUNT], bc[RV_COUNT], cd[RV_COUNT], da[RV_COUNT], e[RV_COUNT];
        const float* pab[2] = {v[0], v[1]};
        const float* pbc[2] = {v[1], v[2]};
        const float* pcd[2] = {v[2], v[3]};
        const float* pda[2] = {v[3], v[0]};
        const float* corners[4] = {v[0], v[1], v[2], v[3]};
        AverageVertex(pab, 2, ab);
        AverageVertex(pbc, 2, bc);
        AverageVertex(pcd, 2, cd);
        AverageVertex(pda, 2, da);
        AverageVertex(corners, 4, e);
        const float* pieces[4][4] = {
            {v[0], ab, e, da}, {ab, v[1], bc, e}, {bc, v[2], cd, e}, {cd, v[3], da, e}};
        for (const auto& p : pieces) {
            piece.count = 4;
            for (int k = 0; k < 4; k++)
                CopyVertex(p[k], piece.vertices[k]);
            SubdivideFace(raster, &piece, depth + 1, threshold);
        }
    }
}

KW_Matrix Mesh3DLayer::BackFaceMatrix(const KW_Matrix& projection)
{
    // Which way depth goes along +z of the projection's input, measured at
    // the point that projects to the middle of the depth range. The raster
    // keeps a pixel of greater depth: when +z raises depth, +z points at
    // the viewer and the push must go along -z.
    KW_Matrix inverse = projection;
    inverse.Invert();
    // q is the input point that the projection maps to the output origin. a and b differ only by a
    // z step of 1e-3, so comparing their projected z gives the direction of depth.
    KW_Vector3 q(0.0f, 0.0f, 0.0f);
    inverse.TransformHomo(q);
    KW_Vector3 a = q, b = q;
    b.z += 1e-3f;
    projection.TransformHomo(a);
    projection.TransformHomo(b);
    KW_Matrix m = projection;
    if (b.z > a.z)
        m.Scale(1.0f, 1.0f, -1.0f); // applied to a point before the projection
    return m;
}

void Mesh3DLayer::LoadTextures(int depth)
{
    if (depth != 8 && depth != 15 && depth != 16)
        depth = 32; // the depth LoadImageAtDepth gives every other view
    for (int i = 0; i < fMesh.CountMaterials(); i++) {
        T_Material3D* m = fMesh.Material(i);
        if (m->texturePath.IsEmpty())
            continue;
        // A texture already loaded at this depth is kept, and any other depth reloads it.
        // Switching between the 32-bit render and a view of another depth therefore reloads every
        // texture.
        if (m->texture.IsValid() && m->texture.Depth() == depth)
            continue;
        m->texture.Free();
        // A failed load leaves the texture invalid. It is tried again on the next call, and
        // DrawMesh meanwhile draws the face flat.
        LoadImageAtDepth(m->texturePath.Text(), &m->texture, depth);
    }
}

KW_Vector3 Mesh3DLayer::DeformedPoint(int i, T_Skeleton* skeleton, const KW_Matrix& L,
                                      const KW_Matrix& inverse)
{
    KW_Vector3 p = fMesh.Point(i);
    if (skeleton)
        WarpInParentSpace(p, skeleton, L, inverse);
    return p;
}

void Mesh3DLayer::DrawMesh(TavuDoc* doc, KW_Raster3D* raster, const KW_Matrix& L, const KW_Matrix& M,
                           int textureMode, float threshold)
{
    // The projection that pushes back faces.
    KW_Matrix P;
    // P is set only when the document allows 3D; otherwise it goes to BackFaceMatrix as
    // constructed.
    if (doc && doc->Is3DAllowed()) {
        float fov = kFieldOfView;
        float ax, ay, distance;
        KW_Vector3 target;
        if (!doc->GetOutsideView(&ax, &ay, &distance, &target)) {
            // Without an outside view, zoom narrows the field: zoom 2 gives 30 degrees. Zoom 0
            // makes fov infinite, which clamps to the maximum; a negative zoom or NaN falls to the
            // minimum.
            const float zoom = doc->fCameraZoom.GetValue(doc->CurrentFrame());
            fov = kFieldOfView / zoom;
            if (!(fov >= kMinFieldOfView))
                fov = kMinFieldOfView;
            if (fov > kMaxFieldOfView)
                fov = kMaxFieldOfView;
        }
        P.Identity();
        P.Perspective(fov, kNearPlane, kFarPlane, 1.0f);
    }

    // Points, deformed by the parent's bones, into view units.
    T_Skeleton* skeleton = fParentBone == -3 ? DeformingSkeleton(this, doc) : nullptr;
    KW_Matrix inverse = L;
    inverse.Invert();
    const int numPoints = fMesh.CountPoints();
    // There are four floats per point. The buffer only grows and is kept between draws.
    if (fProjectedPoints.size() < (size_t)numPoints * 4)
        fProjectedPoints.resize((size_t)numPoints * 4);
    for (int i = 0; i < numPoints; i++) {
        const KW_Vector3 p = DeformedPoint(i, skeleton, L, inverse);
        float* out = &fProjectedPoints[(size_t)i * 4];
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        M.TransformHomo(out);
    }

    // Culling uses the mesh winding, which the callers have already flipped for a mirror, together
    // with the pushed-back projection.
    raster->SetBackFaceMode(fMesh.Clockwise(), BackFaceMatrix(P), fMesh.EdgeColor(), fEdgeOffset);
    const rgb_color base = fMesh.DefaultColor();
    raster->SetColor(base.r, base.g, base.b);
    raster->SetTextureWrap(true);

    T_Material3D* material = nullptr;
    int previous = -1;
    for (int f = 0; f < fMesh.CountFaces(); f++) {
        const T_Face3D* face = fMesh.Face(f);
        // Material state changes only when matID differs from the previous face's. An out-of-range
        // id gives no material, so that face gets RASTER_FLAT.
        if (face->matID != previous) {
            previous = face->matID;
            material = face->matID >= 0 && face->matID < fMesh.CountMaterials() ? fMesh.Material(face->matID)
                                                                                : nullptr;
            if (material) {
                raster->SetColor(material->color.r, material->color.g, material->color.b);
                if (material->texture.IsValid())
                    raster->SetTexture(material->texture.BitmapInfo());
            }
        }
        // Faces that are not triangles or quads, or that name a point outside the projected range,
        // are skipped.
        if (face->numP != 3 && face->numP != 4)
            continue;
        bool usable = true;
        for (int k = 0; k < face->numP; k++)
            if (face->P(k) < 0 || face->P(k) >= numPoints)
                usable = false;
        if (!usable)
            continue;

        KW_RasterPoly poly;
        // A textured mode needs three things: a non-zero textureMode from the caller, a material
        // and a valid texture. Without any of them the face is flat.
        poly.mode = textureMode && material && material->texture.IsValid() ? textureMode : RASTER_FLAT;
        poly.count = face->numP;
        for (int k = 0; k < face->numP; k++) {
            const float* p = &fProjectedPoints[(size_t)face->P(k) * 4];
            float* v = poly.vertices[k];
            v[RV_X] = p[0];
            v[RV_Y] = p[1];
            v[RV_Z] = p[2];
            v[RV_W] = p[3];
            const KW_Vector2 t = fMesh.TexturePoint(face->T(k));
            v[RV_U] = t.x;
            v[RV_V] = t.y;
        }
        SubdivideFace(raster, &poly, 0, threshold);
    }
}

void Mesh3DLayer::RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* target,
                             KW_BitmapInfo* /*work*/, int /*item*/, RenderSettings* settings)
{
    if (!graphics || !target || !settings)
        return;
    // A mirror keeps the front faces in front.
    const bool clockwise = fMesh.Clockwise();
    // Mirroring on exactly one axis reverses the winding on screen, and mirroring on both restores
    // it, so only unequal flags toggle it.
    if (fFlipH.value != fFlipV.value)
        fMesh.SetClockwise(!clockwise);
    // Renders always ask for 32-bit textures, whatever the target depth.
    LoadTextures(32);

    graphics->Push();
    KW_Matrix L;
    GetLayerTransform(fCurFrame, L, doc);
    graphics->ApplyMatrix(L);

    // Drawing goes into the supersampler's DrawTarget. Finish, after Pop, reduces it and blends it
    // onto target.
    Supersampler super(settings, target);
    super.Clear();
    // The raster is made once and kept in settings for later render items.
    if (!settings->depthRaster)
        settings->depthRaster = new KW_Raster3D();
    KW_Raster3D* raster = settings->depthRaster;
    raster->SetBuffer(super.DrawTarget(), true, nullptr);
    if (fResetZ)
        raster->ClearDepth();

    KW_Matrix M = graphics->ViewUnitTransform(true);
    // When graphics matches the target exactly, the view is scaled about the origin by two margins
    // of height. Example: height 100 and margin 10 give k = 0.8.
    if (settings->margin != 0 && graphics->Width() == target->width && graphics->Height() == target->height &&
        graphics->Height() > 0) {
        const float k = (float)(graphics->Height() - 2 * settings->margin) / (float)graphics->Height();
        KW_Matrix scaled;
        scaled.Scale(k, k, 1.0f);
        scaled.Multiply(M); // M first, then the scale
        M = scaled;
    }
    DrawMesh(doc, raster, L, M, kRenderTextureMode, kRenderThreshold);

    graphics->Pop();
    super.Finish();
    fMesh.SetClockwise(clockwise);
}

void Mesh3DLayer::Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
                       RenderSettings* /*settings*/)
{
    if (!graphics || !drawMode)
        return;
    const int mode = *drawMode;
    if (mode == DM_SWF)
        return; // 3D layers are not written to SWF movies
    KW_Raster3D* raster = graphics->EnsureDepthRaster();
    // Both early returns come before the winding flip, so neither leaves the mesh flipped.
    if (mode == DM_ONION_CURRENT_ONLY && currentLayer != this)
        return;

    const bool clockwise = fMesh.Clockwise();
    if (fFlipH.value != fFlipV.value)
        fMesh.SetClockwise(!clockwise);
    // The view loads textures at the graphics depth.
    LoadTextures(graphics->Depth());
    RunLayerScript();
    graphics->Push();
    KW_Matrix L;
    GetLayerTransform(fCurFrame, L, doc);
    graphics->ApplyMatrix(L);
    const int display = gPrefs.QualityFlags;

    // Overlay and onion modes draw no faces. Overlay alone draws point markers and the origin
    // marker.
    if (mode == DM_OVERLAY || mode == DM_ONION || mode == DM_ONION_CURRENT_ONLY) {
        const bool smoothing = graphics->Smoothing();
        if (mode == DM_OVERLAY) {
            if ((display & kQualityConstructionCurves) && (fQualityFlags & kQualityConstructionCurves)) {
                T_Skeleton* skeleton = fParentBone == -3 ? DeformingSkeleton(this, doc) : nullptr;
                KW_Matrix inverse = L;
                inverse.Invert();
                graphics->SetColor(gPrefs.TavuColObj);
                for (int i = 0; i < fMesh.CountPoints(); i++) {
                    const KW_Vector3 p = DeformedPoint(i, skeleton, L, inverse);
                    graphics->DrawMarker3D(p.x, p.y, p.z);
                }
            }
            if (DrawsConstructionCurves()) {
                graphics->SetSmoothing(true);
                graphics->SetColor(gPrefs.TavuColInac);
                graphics->DrawOriginMarker(fOrigin.x, fOrigin.y);
            }
        }
        graphics->SetSmoothing(smoothing);
    } else if (raster) {
        if (fResetZ)
            raster->ClearDepth();
        bool clearsMask = false;
        // 4 is the mode taken when the parent group does not mask.
        const int fill = MaskingFillMode(this, 4, &clearsMask);
        if (clearsMask)
            graphics->ClearMask();
        graphics->SetFillMode(fill);
        if ((display & kQualityFills) && (fQualityFlags & kQualityFills)) {
            const int images = kQualityImages | kQualitySmoothImages;
            // Textures need either image-quality flag in both the preferences and the layer. A
            // mode of 0 makes DrawMesh draw every face flat.
            const bool textures = (display & images) && (fQualityFlags & images);
            DrawMesh(doc, raster, L, graphics->ViewUnitTransform(false), textures ? kViewTextureMode : 0,
                     kViewThreshold);
        }
        // 1 is the value MaskingFillMode returns without masking, and it is restored after the
        // mesh.
        graphics->SetFillMode(1);
    }

    graphics->Pop();
    fMesh.SetClockwise(clockwise);
}
