// The 3D layer: its block (with and without an external model), the face
// subdivision, back faces pushed away from the viewer in both orientations
// of the projection, and a textured cube rendered from two sides.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "graphics/kw_image_codec.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/xgraphics.h"
#include "ui/core/kw_settings_prefs.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

const float kPi = 3.14159265f;

// A cube of side 1 around the origin, faces wound counter-clockwise seen
// from outside: +z textured, -z blue, the sides grey.
const char* const kCubeObj =
    "mtllib cube.mtl\n"
    "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n"
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl side\n"
    "f 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n"
    "usemtl back\n"
    "f 6/1 5/2 8/3 7/4\n"
    "usemtl front\n"
    "f 1/1 2/2 3/3 4/4\n";

const char* const kCubeMtl =
    "newmtl front\nKd 1 1 1\nmap_Kd green.png\n"
    "newmtl back\nKd 0 0 1\n"
    "newmtl side\nKd 0.5 0.5 0.5\n";

// Writes a solid 8 x 8 PNG.
void WriteSolidPng(const std::string& path, rgb_color c)
{
    KW_BaseImage image;
    ASSERT_EQ(image.Allocate(8, 8, 32), 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    ASSERT_EQ(SaveImage(path.c_str(), &image, PngWriterIndex, 90), 0);
}

class Mesh3DRender : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE(folder.Ok());
        doc = NewDoc(160, 120);
    }
    // A 3D layer of the document with the mesh read from OBJ text.
    Mesh3DLayer* AddMeshLayer(const std::string& obj, const std::string& mtl = "")
    {
        if (!mtl.empty())
            layer_test::WriteWholeFile(folder.File("cube.mtl"), mtl);
        const std::string path = folder.File("mesh.obj");
        layer_test::WriteWholeFile(path, obj);
        Mesh3DLayer* layer = new Mesh3DLayer();
        layer->SetSourceMesh(path.c_str());
        layer->Mesh3D()->SetEdgeColor(Rgba(0, 0, 0, 255));
        doc->AddLayer(layer);
        return layer;
    }
    rgb_color RenderCentre(Mesh3DLayer* layer, float rotationY, bool layerEffects = true)
    {
        layer->fRotationY.SetValue(0, rotationY);
        doc->SetCurrentFrame(0);
        Render r(doc.get());
        r.settings.layerEffects = layerEffects;
        r.Run();
        return r.Pixel(80, 60);
    }

    layer_test::TempFolder folder;
    std::unique_ptr<TavuDoc> doc;
};

} // namespace

TEST_F(Mesh3DRender, TexturedCubeFromTwoSides)
{
    WriteSolidPng(folder.File("green.png"), Rgba(0, 200, 0, 255));
    Mesh3DLayer* layer = AddMeshLayer(kCubeObj, kCubeMtl);
    ASSERT_EQ(layer->Mesh3D()->CountFaces(), 6);
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "off-screen" : "direct");
        EXPECT_PIXEL_NEAR(RenderCentre(layer, 0.0f, effects), Rgba(0, 200, 0, 255), 2);
        EXPECT_PIXEL_NEAR(RenderCentre(layer, kPi, effects), Rgba(0, 0, 255, 255), 2);
        // Turned a little: the front face still covers the centre, a side
        // shows beside it.
        EXPECT_PIXEL_NEAR(RenderCentre(layer, 0.4f, effects), Rgba(0, 200, 0, 255), 2);
    }
    // Nothing of the cube far outside it.
    Render r(doc.get());
    r.Run();
    EXPECT_EQ(r.Pixel(2, 2).a, 0);
}

// Two coincident triangles of opposite winding: the one facing the viewer
// shows, the other is a back face drawn in the edge colour behind it.
TEST_F(Mesh3DRender, BackFacesFallBehindFromEitherSide)
{
    const std::string sheet =
        "mtllib cube.mtl\n"
        "v -0.6 -0.6 0\nv 0.6 -0.6 0\nv 0 0.6 0\n"
        "usemtl front\nf 1 2 3\n"
        "usemtl back\nf 2 1 3\n";
    const std::string sheetReversed =
        "mtllib cube.mtl\n"
        "v -0.6 -0.6 0\nv 0.6 -0.6 0\nv 0 0.6 0\n"
        "usemtl back\nf 2 1 3\n"
        "usemtl front\nf 1 2 3\n";
    const std::string mtl = "newmtl front\nKd 1 0 0\nnewmtl back\nKd 0 0 1\n";
    for (const std::string& obj : {sheet, sheetReversed}) {
        doc = NewDoc(160, 120);
        Mesh3DLayer* layer = AddMeshLayer(obj, mtl);
        EXPECT_PIXEL_NEAR(RenderCentre(layer, 0.0f), Rgba(255, 0, 0, 255), 0);
        EXPECT_PIXEL_NEAR(RenderCentre(layer, kPi), Rgba(0, 0, 255, 255), 0);
        // Without an edge offset back faces are skipped.
        layer->SetEdgeOffset(0.0f);
        EXPECT_PIXEL_NEAR(RenderCentre(layer, 0.0f), Rgba(255, 0, 0, 255), 0);
        // A mirror keeps the front faces in front.
        layer->fFlipH.SetValue(0, true);
        EXPECT_PIXEL_NEAR(RenderCentre(layer, 0.0f), Rgba(255, 0, 0, 255), 0);
        doc->SetAllow3D(false);
        EXPECT_PIXEL_NEAR(RenderCentre(layer, 0.0f), Rgba(255, 0, 0, 255), 0);
    }
}

// The raster pushes back faces along +z of the matrix it is given; the
// layer's matrix makes that push go away from the viewer whichever way the
// projection's z points.
TEST(Mesh3DLayerBackFaces, PushGoesBehindInBothOrientations)
{
    KW_Matrix towardViewer; // identity: greater z is nearer
    KW_Matrix awayFromViewer;
    awayFromViewer.Scale(1.0f, 1.0f, -1.0f);
    KW_Matrix perspective;
    perspective.Perspective(1.0471976f, 0.1f, 10000.0f, 1.0f);
    for (const KW_Matrix* projection : {&towardViewer, &awayFromViewer, &perspective}) {
        for (bool backFirst : {false, true}) {
            KW_BaseImage target;
            ASSERT_EQ(target.Allocate(20, 20, 32), 0);
            KW_Raster3D raster;
            raster.SetBuffer(target.BitmapInfo(), true, nullptr);
            raster.SetBackFaceMode(false, Mesh3DLayer::BackFaceMatrix(*projection), MakeColor(0, 0, 0, 255),
                                   0.05f);
            raster.SetColor(255, 0, 0);
            auto face = [&](bool front) {
                KW_RasterPoly poly;
                poly.count = 3;
                const float xs[3] = {-0.8f, 0.8f, 0.0f};
                for (int k = 0; k < 3; k++) {
                    const int i = front ? k : 2 - k;
                    poly.vertices[k][RV_X] = xs[i];
                    poly.vertices[k][RV_Y] = i == 2 ? 0.8f : -0.8f;
                    poly.vertices[k][RV_Z] = 0.2f;
                    poly.vertices[k][RV_W] = 1.0f;
                }
                raster.DrawPolygon(&poly);
            };
            face(!backFirst);
            face(backFirst);
            const uint8_t* p = target.PixelAddress(10, 10);
            EXPECT_EQ(p[0], 255) << "back face first: " << backFirst;
        }
    }
}

TEST(Mesh3DLayerSubdivide, SplitsFromTheThresholdOn)
{
    // A raster that only counts what it is asked to draw.
    class CountingRaster : public KW_Raster3D {
    public:
        void DrawPolygon(KW_RasterPoly*) override { drawn++; }
        int drawn = 0;
    };
    Mesh3DLayer layer;
    struct Case {
        int count;
        float zSpan;
        float threshold;
        int expected;
    };
    const Case cases[] = {
        {3, 0.05f, 0.1f, 1}, // less than the threshold: whole
        {3, 0.1f, 0.1f, 4},  // exactly the threshold: split once
        {4, 0.09f, 0.1f, 1},     {4, 0.0f, 0.1f, 1}, {3, 100.0f, 0.1f, 1024}, // at most five times
        {4, 100.0f, 0.1f, 1024},
    };
    for (const Case& c : cases) {
        CountingRaster raster;
        KW_RasterPoly poly;
        poly.count = c.count;
        for (int k = 0; k < c.count; k++) {
            poly.vertices[k][RV_X] = (k == 1 || k == 2) ? 1.0f : 0.0f;
            poly.vertices[k][RV_Y] = k >= 2 ? 1.0f : 0.0f;
            poly.vertices[k][RV_Z] = k == 0 ? c.zSpan : 0.0f;
            poly.vertices[k][RV_W] = 1.0f;
        }
        layer.SubdivideFace(&raster, &poly, 0, c.threshold);
        EXPECT_EQ(raster.drawn, c.expected) << c.count << " vertices, span " << c.zSpan;
    }
}

TEST_F(Mesh3DRender, BlockWithAndWithoutExternalModel)
{
    Mesh3DLayer* layer = AddMeshLayer(kCubeObj, kCubeMtl);
    layer->SetEdgeOffset(0.125f);
    layer->SetResetZ(true);
    const std::string withModel = layer_test::WriteToMemory(*layer);
    EXPECT_NE(withModel.find("### mesh3d layer values"), std::string::npos);
    EXPECT_EQ(withModel.find("points"), std::string::npos);
    EXPECT_EQ(withModel.find("faces"), std::string::npos);

    Mesh3DLayer back;
    std::string error;
    ASSERT_TRUE(layer_test::ReadFromMemory(back, withModel, &error)) << error;
    EXPECT_STREQ(back.SourceMesh(), layer->SourceMesh());
    EXPECT_FLOAT_EQ(back.EdgeOffset(), 0.125f);
    EXPECT_TRUE(back.DoesResetZ());
    EXPECT_EQ(back.Mesh3D()->CountFaces(), 6); // imported again
    EXPECT_EQ(back.Mesh3D()->CountMaterials(), 3);

    // Without a model the geometry is stored in the block.
    Mesh3DLayer stored;
    stored.Mesh3D()->AddPoint(KW_Vector3(1, 2, 3));
    stored.Mesh3D()->AddPoint(KW_Vector3(0, 0, 0));
    stored.Mesh3D()->AddPoint(KW_Vector3(0, 1, 0));
    stored.Mesh3D()->AddFace(0, 1, 2);
    const std::string inline_ = layer_test::WriteToMemory(stored);
    Mesh3DLayer stored2;
    ASSERT_TRUE(layer_test::ReadFromMemory(stored2, inline_, &error)) << error;
    EXPECT_EQ(stored2.Mesh3D()->CountPoints(), 3);
    EXPECT_EQ(stored2.Mesh3D()->CountFaces(), 1);

    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"{\n edge_offset x\n}", "In code file lib_tavu/mesh3dlayer, line 78."},
        {"{\n reset_z 7\n}", "line 79."},
        {"{\n external_model x\n}", "line 74."},
        {"{\n mesh [ points 1 0 0\n", "In code file lib_tavu/t_mesh3d, line 180."},
        {"{\n teapot 1\n}", "Unknown keyword: teapot at line 2"},
    };
    for (const Case& c : cases) {
        Mesh3DLayer l;
        EXPECT_FALSE(layer_test::ReadFromMemory(l, c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
}

// A face naming points the mesh does not have is skipped, not read past.
TEST_F(Mesh3DRender, FacesOutOfRangeAreSkipped)
{
    Mesh3DLayer* layer = AddMeshLayer(
        "v -1 -1 0\nv 1 -1 0\nv 0 1 0\n"
        "f 1 2 9\nf -1 -2 -3\nf 1 2 3 4\nf 1 2 3\n");
    ASSERT_EQ(layer->Mesh3D()->CountFaces(), 4);
    T_Face3D* odd = new T_Face3D();
    odd->numP = 40;
    odd->p1 = 0;
    layer->Mesh3D()->AddFace(odd);
    layer->Mesh3D()->SetDefaultColor(Rgba(10, 20, 30, 255));
    EXPECT_PIXEL_NEAR(RenderCentre(layer, 0.0f), Rgba(10, 20, 30, 255), 0);
}

// A 3D layer drawn after another tests against its depths, unless it
// clears them first.
TEST_F(Mesh3DRender, ResetZLetsALaterLayerShowThrough)
{
    const std::string mtl = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
    Mesh3DLayer* nearLayer = AddMeshLayer(
        "mtllib cube.mtl\nv -0.6 -0.6 0.3\nv 0.6 -0.6 0.3\nv 0 0.6 0.3\n"
        "usemtl red\nf 1 2 3\n",
        mtl);
    const std::string farPath = folder.File("far.obj");
    layer_test::WriteWholeFile(farPath,
                               "mtllib cube.mtl\nv -0.6 -0.6 -0.3\nv 0.6 -0.6 -0.3\nv 0 0.6 -0.3\n"
                               "usemtl blue\nf 1 2 3\n");
    Mesh3DLayer* farLayer = new Mesh3DLayer();
    farLayer->SetSourceMesh(farPath.c_str());
    doc->AddLayer(farLayer);
    ASSERT_LT(doc->LayerID(nearLayer), doc->LayerID(farLayer));
    EXPECT_PIXEL_NEAR(RenderCentre(nearLayer, 0.0f), Rgba(255, 0, 0, 255), 0);
    farLayer->SetResetZ(true);
    EXPECT_PIXEL_NEAR(RenderCentre(nearLayer, 0.0f), Rgba(0, 0, 255, 255), 0);
}

// The editing view draws the mesh through the view's depth raster when
// fills are shown, and only markers in the overlay pass.
TEST_F(Mesh3DRender, EditingViewDrawsFillsOnly)
{
    Mesh3DLayer* layer = AddMeshLayer("v -0.6 -0.6 0\nv 0.6 -0.6 0\nv 0 0.6 0\nf 1 2 3\n");
    layer->Mesh3D()->SetDefaultColor(Rgba(10, 200, 30, 255));
    doc->SetCurrentFrame(0);
    const int savedFlags = gPrefs.QualityFlags;
    struct Case {
        int mode;
        int flags;
        bool drawn;
    };
    for (const Case& c :
         {Case{1, savedFlags | kQualityFills, true}, Case{1, savedFlags & ~kQualityFills, false},
          Case{2, savedFlags | kQualityFills, false}, Case{5, savedFlags | kQualityFills, false}}) {
        gPrefs.QualityFlags = c.flags;
        KW_BaseImage view;
        ASSERT_EQ(view.Allocate(160, 120, 32), 0);
        ClearBitmap(view.BitmapInfo());
        XGraphics graphics;
        graphics.SetBuffer(view.BitmapInfo());
        graphics.SetViewMode(2);
        graphics.SetZoom(1.0f);
        graphics.BeginDraw();
        int mode = c.mode;
        layer->Draw(doc.get(), &graphics, &mode, layer, nullptr);
        const uint8_t* p = view.PixelAddress(80, 60);
        EXPECT_EQ(p[1] == 200, c.drawn) << "mode " << c.mode << " flags " << c.flags;
    }
    gPrefs.QualityFlags = savedFlags;
}
