// A hand-written document file rendered frame by frame into numbered image
// files and layered files, and a bone-deformed vector layer at two frames.
#include <gtest/gtest.h>

#include "foundation/kw_filestream.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
#include "tests/lib_tavu/render_psd_support.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderDocumentTest : public RenderTest {
protected:
    // The scene of tests/data/docs/render/scene.tavu, read fresh.
    std::unique_ptr<TavuDoc> ReadScene()
    {
        KW_FileStream stream;
        const std::string path = std::string(TAVU_TEST_DATA) + "/docs/render/scene.tavu";
        EXPECT_EQ(stream.Open(path.c_str(), true), 0);
        auto doc = std::make_unique<TavuDoc>(&stream);
        EXPECT_FALSE(doc->HasReadError()) << stream.Error().Text();
        return doc;
    }
};

rgb_color FilePixel(const KW_BaseImage& image, int x, int y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return Rgba(p[0], p[1], p[2], p[3]);
}

// Frames 1 and 2 into scene0001.png and scene0002.png: the rising square
// moves up, the masked group shows its band only inside the mask, the
// half-opaque square is half transparent (PNG: unpremultiplied).
TEST_F(RenderDocumentTest, SceneToNumberedPngFiles)
{
    TempFolder folder;
    auto doc = ReadScene();
    ASSERT_EQ(doc->CountLayers(), 3);
    ASSERT_EQ(doc->Width(), 160);
    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.settings.startFrame = 1;
    r.settings.endFrame = 2;
    r.settings.outputPath = folder.Path("scene.png").c_str();
    r.Run();
    ASSERT_EQ(folder.Files(), std::vector<std::string>({"scene0001.png", "scene0002.png"}));

    KW_BaseImage one, two;
    ASSERT_EQ(LoadImage(folder.Path("scene0001.png").c_str(), &one, 0), 0);
    ASSERT_EQ(LoadImage(folder.Path("scene0002.png").c_str(), &two, 0), 0);
    ASSERT_EQ(one.Width(), 160);
    ASSERT_EQ(one.Height(), 120);

    const rgb_color orange = Rgba(255, 128, 0, 255);
    // Frame 1: square at (65, 60), half side 15 pixels.
    EXPECT_PIXEL_NEAR(FilePixel(one, 65, 60), orange, 1);
    EXPECT_PIXEL_NEAR(FilePixel(one, 52, 47), orange, 1);
    EXPECT_EQ(FilePixel(one, 65, 30).a, 0);
    EXPECT_EQ(FilePixel(one, 82, 60).a, 0);
    // Frame 2: half a unit (30 pixels) higher.
    EXPECT_PIXEL_NEAR(FilePixel(two, 65, 30), orange, 1);
    EXPECT_EQ(FilePixel(two, 65, 60).a, 0);

    // The band shows only inside the mask (113..137 x 48..72).
    for (const KW_BaseImage* image : {&one, &two}) {
        EXPECT_PIXEL_NEAR(FilePixel(*image, 125, 60), Rgba(0, 0, 255, 255), 0);
        EXPECT_PIXEL_NEAR(FilePixel(*image, 114, 49), Rgba(0, 0, 255, 255), 0);
        EXPECT_EQ(FilePixel(*image, 100, 60).a, 0);
        EXPECT_EQ(FilePixel(*image, 125, 40).a, 0);
        EXPECT_EQ(FilePixel(*image, 150, 60).a, 0);
        // The half-opaque white square with its green outline at x = 20.
        EXPECT_PIXEL_NEAR(FilePixel(*image, 5, 60), Rgba(255, 255, 255, 128), 1);
        EXPECT_PIXEL_NEAR(FilePixel(*image, 20, 60), Rgba(0, 255, 0, 128), 1);
        EXPECT_EQ(FilePixel(*image, 30, 60).a, 0);
    }
}

// The same scene into Targa files: premultiplied over the document's
// black background.
TEST_F(RenderDocumentTest, SceneToNumberedTargaFiles)
{
    TempFolder folder;
    auto doc = ReadScene();
    Render r(doc);
    r.settings.format = TargaWriterIndex;
    r.settings.startFrame = 1;
    r.settings.endFrame = 2;
    r.settings.outputPath = folder.Path("scene.tga").c_str();
    r.Run();
    ASSERT_EQ(folder.Files(), std::vector<std::string>({"scene0001.tga", "scene0002.tga"}));
    KW_BaseImage two;
    ASSERT_EQ(LoadImage(folder.Path("scene0002.tga").c_str(), &two, 0), 0);
    EXPECT_PIXEL_NEAR(FilePixel(two, 65, 30), Rgba(255, 128, 0, 255), 1);
    const rgb_color ghost = FilePixel(two, 5, 60);
    EXPECT_NEAR(ghost.r, 128, 1);
    EXPECT_NEAR(ghost.g, 128, 1);
    EXPECT_NEAR(ghost.b, 128, 1);
    EXPECT_PIXEL_NEAR(FilePixel(two, 125, 60), Rgba(0, 0, 255, 255), 0);
    const rgb_color back = FilePixel(two, 100, 100);
    EXPECT_EQ(back.r + back.g + back.b, 0);
}

TEST_F(RenderDocumentTest, SceneToLayeredFiles)
{
    TempFolder folder;
    auto doc = ReadScene();
    Render r(doc);
    r.settings.format = kLayeredImageFormat;
    r.settings.startFrame = 1;
    r.settings.endFrame = 2;
    r.settings.outputPath = folder.Path("scene.psd").c_str();
    r.Run();
    ASSERT_EQ(folder.Files(), std::vector<std::string>({"scene0001.psd", "scene0002.psd"}));
    PsdFile two;
    ASSERT_EQ(ReadPsd(folder.Path("scene0002.psd"), &two), "");
    ASSERT_EQ(two.layers.size(), 3u);
    EXPECT_EQ(two.layers[0].name, "rising");
    EXPECT_EQ(two.layers[1].name, "masked group");
    EXPECT_EQ(two.layers[2].name, "ghost");
    EXPECT_EQ(two.layers[2].opacity, 128);
    int px[4];
    two.layers[0].Pixel(65, 30, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 255);
    two.layers[0].Pixel(125, 60, px);
    EXPECT_EQ(px[3], 0);
    two.layers[1].Pixel(125, 60, px);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[3], 255);
    two.layers[1].Pixel(100, 60, px);
    EXPECT_EQ(px[3], 0);
    // The top-level layer's opacity lives in its record, not its pixels.
    two.layers[2].Pixel(5, 60, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 255);
}

// A vector layer under a bone layer: its points bound to the bone follow
// it from frame 1 on; frame 0 is the rest pose.
TEST_F(RenderDocumentTest, BoneDeformedLayerAtTwoFrames)
{
    TempFolder folder;
    auto doc = NewDoc(120, 90); // one unit = 45 pixels
    BoneLayer* bones = new BoneLayer();
    doc->AddLayer(bones);
    T_Bone* bone = bones->Skeleton()->AddBone(0);
    bone->fAnimPos.SetValue(0, KW_Vector2(0, 0));
    bone->fAnimPos.SetValue(1, KW_Vector2(0, 0));
    bone->fAnimPos.SetValue(2, KW_Vector2(0.5f, 0));
    bone->fAnimPos.SetKeyInterp(1, 0, 0.1f, 0.5f);
    MeshLayer* layer = AddSquareLayer(doc.get(), bones, -0.5f, 0, 0.25f, Rgba(40, 200, 90, 255));
    for (int i = 0; i < layer->Mesh()->GetNumPoints(); i++)
        layer->Mesh()->GetPoint(i)->fParent = 0;
    doc->SetCurrentFrame(0);

    Render r(doc);
    r.settings.format = PngWriterIndex;
    r.settings.startFrame = 0;
    r.settings.endFrame = 2;
    r.settings.outputPath = folder.Path("bones.png").c_str();
    r.Run();
    ASSERT_EQ(folder.Files(), std::vector<std::string>({"bones0000.png", "bones0001.png", "bones0002.png"}));
    const rgb_color green = Rgba(40, 200, 90, 255);
    // Square centre at rest: x = 60 - 22.5; at frame 2 the bone has moved
    // half a unit right, to x = 60.
    const int rest = 37, moved = 60;
    for (int frame : {0, 1, 2}) {
        KW_BaseImage image;
        ASSERT_EQ(LoadImage(folder.Path("bones000" + std::to_string(frame) + ".png").c_str(), &image, 0), 0);
        const int x = frame == 2 ? moved : rest;
        const int away = frame == 2 ? rest - 8 : moved + 8;
        EXPECT_PIXEL_NEAR(FilePixel(image, x, 45), green, 0) << frame;
        EXPECT_EQ(FilePixel(image, away, 45).a, 0) << frame;
    }
}

// At frame 0 with a bone tool active the rendered shape shows the bones'
// deformation of the rest pose, and the stored positions stay at rest.
TEST_F(RenderDocumentTest, BoneToolPreviewAtFrameZero)
{
    for (const char* tool : {"KW_ManipulateBones", "KW_OffsetBone", "KW_SelectPoints"}) {
        auto doc = NewDoc(120, 90);
        BoneLayer* bones = new BoneLayer();
        doc->AddLayer(bones);
        bones->Skeleton()->AddBone(0);
        MeshLayer* layer = AddSquareLayer(doc.get(), bones, -0.5f, 0, 0.25f, Rgba(40, 200, 90, 255));
        for (int i = 0; i < layer->Mesh()->GetNumPoints(); i++)
            layer->Mesh()->GetPoint(i)->fParent = 0;
        doc->SetCurrentFrame(0);
        doc->SetCurrentToolName(tool);
        // The tool has dragged the bone half a unit to the right.
        bones->Skeleton()->GetBone(0)->fPtMatrix.Translate(0.5f, 0, 0);
        const KW_Vector2 rest = layer->Mesh()->GetPoint(0)->fPos;

        Render r(doc);
        r.settings.format = PngWriterIndex;
        r.Run();
        const bool preview = std::string(tool) != "KW_SelectPoints";
        EXPECT_EQ(r.Pixel(60, 45).a, preview ? 255 : 0) << tool;
        EXPECT_EQ(r.Pixel(37, 45).a, preview ? 0 : 255) << tool;
        EXPECT_EQ(layer->Mesh()->GetPoint(0)->fPos.x, rest.x) << tool;
        EXPECT_EQ(layer->Mesh()->GetPoint(0)->fPos.y, rest.y) << tool;
    }
}

} // namespace
