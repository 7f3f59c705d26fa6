// Mesh3DLayer: a layer that shows a 3D mesh (layer type 8), usually
// imported from an OBJ file, as depth-buffered polygons in flat material
// colours or textures.
//
// Rendering goes through the render settings' depth raster (one depth
// buffer for every 3D layer of a frame, so that 3D layers intersect); the
// editing view through the graphics object's. Faces whose depth range
// reaches a threshold are split (at most five times) before they are
// drawn. Back faces are drawn flat in the mesh's edge colour, pushed behind
// the front faces by the edge offset, which outlines the mesh; the push
// always goes away from the viewer, whichever way the projection's z axis
// points. Under a bone or switch layer the mesh points follow the parent's
// skeleton (not at frame 0, the rest pose).
//
// Faces are checked against the mesh's lists when drawn: a face that names
// a point the mesh does not have, or has not 3 or 4 vertices, is skipped.
//
// The mesh's winding flag and the projected points are working state of a
// draw: a layer is drawn by one thread at a time.
#ifndef TAVU_LIB_TAVU_MESH3DLAYER_H
#define TAVU_LIB_TAVU_MESH3DLAYER_H

#include <vector>

#include "foundation/kw_matrix.h"
#include "foundation/kw_path.h"
#include "lib_tavu/t_mesh3d.h"
#include "lib_tavu/tavulayer.h"

class KW_Raster3D;
class T_Skeleton;
struct KW_RasterPoly;

class Mesh3DLayer : public TavuLayer {
public:
    // Parent bone -3 (the mesh is deformed by the bones, not the matrix);
    // construction curves hidden.
    Mesh3DLayer();
    ~Mesh3DLayer() override;
    // (Re)loads the materials' textures for the depth (32 for a render):
    // drawing does it when it first needs them; a layer script's model has
    // it done within the call, so that the textures count as what the
    // document's scripts made.
    void LoadTextures(int depth);

    int LayerType() const override;
    // The layer block: the generic values, the model path, the edge offset,
    // the depth reset and the mesh block (geometry only without a model
    // file; with one, the file is imported again after reading).
    bool Read(KW_IoStream* stream) override;
    void Write(KW_IoStream* stream) override;
    // The base evaluation, then the layer script.
    void SetCurFrame(int frame) override;
    // Editing view (modes 0, 1, 3, 4 draw the mesh; 2 the point and origin
    // markers); SWF output draws nothing.
    void Draw(TavuDoc* doc, XGraphics* graphics, int* drawMode, TavuLayer* currentLayer,
              RenderSettings* settings) override;
    int CountRenderItems() override;
    void RenderItem(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* target, KW_BitmapInfo* work, int item,
                    RenderSettings* settings) override;

    // The model path; a path that is not empty is imported at once.
    void SetSourceMesh(const char* path);
    const char* SourceMesh() const { return fModelPath.Text(); }
    void SetEdgeOffset(float offset) { fEdgeOffset = offset; }
    float EdgeOffset() const { return fEdgeOffset; }
    void SetResetZ(bool on) { fResetZ = on; }
    bool DoesResetZ() const { return fResetZ; }
    T_Mesh3D* Mesh3D() { return &fMesh; }

    // Draws one face record, split into four while its depth range is at
    // least the threshold, down to depth 4.
    void SubdivideFace(KW_Raster3D* raster, KW_RasterPoly* poly, int depth, float threshold);

    // The eleven values of one polygon vertex.
    static void CopyVertex(const float* source, float* destination);
    // The value limited to -1638 .. 1638.
    static float ClampCoordinate(float v);

    // The matrix to give the depth raster for pushing back faces: the
    // projection itself when its input z points away from the viewer, else
    // the projection after a mirror in z, so that a positive offset always
    // moves a back face behind the front faces.
    static KW_Matrix BackFaceMatrix(const KW_Matrix& projection);

private:
    // The shared body of rendering and the editing view: projection,
    // points, face tests and faces through the raster. M maps layer points
    // into view units; textureMode is the mode of textured faces (0: none).
    void DrawMesh(TavuDoc* doc, KW_Raster3D* raster, const KW_Matrix& layerMatrix, const KW_Matrix& M,
                  int textureMode, float threshold);
    // Mesh point i, moved by the skeleton (when there is one) in the
    // parent's space: out through L, warped, back through its inverse.
    KW_Vector3 DeformedPoint(int i, T_Skeleton* skeleton, const KW_Matrix& L, const KW_Matrix& inverse);

    KW_Path fModelPath;
    T_Mesh3D fMesh;
    float fEdgeOffset = 0.05f;
    bool fResetZ = false;
    std::vector<float> fProjectedPoints; // 4 per point; grows, never shrinks
};

#endif
