// The image layer: images of every readable format found by a path
// relative to the document, the derived size, pixel probes of the rendered
// image (plain, smooth and extra-smooth edges, the alpha edge, the
// placeholder), its block, and its SWF output read back from the movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/xgraphics.h"
#include "swf/swf_api.h"
#include "swf/swf_movie.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/swf/swf_test_reader.h"

using namespace render_test;

namespace {

// A 1 x 1 red GIF (two-colour table, one LZW code).
const unsigned char kRedGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0,  0,
                                 0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D',  1, 0, ';'};

// Writes a w x h image: the left part (columns below split) in colour a,
// the rest in b.
void WriteImage(const std::string& path, int writer, int w, int h, rgb_color a, rgb_color b, int split)
{
    KW_BaseImage image;
    ASSERT_EQ(image.Allocate(w, h, 32), 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const rgb_color c = x < split ? a : b;
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    ASSERT_EQ(SaveImage(path.c_str(), &image, writer, 95), 0);
}

class ImageLayerTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE(folder.Ok());
        doc = NewDoc(160, 120);
    }
    // An image layer read from a block that names the file relative to the
    // folder of the file the block is read from.
    ImageLayer* AddLayerFor(const char* fileName)
    {
        const std::string block = folder.File("layer.txt");
        layer_test::WriteWholeFile(block, std::string("{\n image \"") + fileName + "\"\n}\n");
        ImageLayer* layer = new ImageLayer();
        std::string error;
        EXPECT_TRUE(layer_test::BlockFromFile(*layer, block, &error)) << error;
        doc->AddLayer(layer);
        return layer;
    }

    layer_test::TempFolder folder;
    std::unique_ptr<TavuDoc> doc;
};

} // namespace

TEST_F(ImageLayerTest, EveryFormatRendersAtItsPixelSize)
{
    const rgb_color red = Rgba(255, 0, 0, 255);
    struct Case {
        const char* name;
        int writer;
    };
    const Case cases[] = {{"pic.png", PngWriterIndex},
                          {"pic.jpg", JpegWriterIndex},
                          {"pic.bmp", BmpWriterIndex},
                          {"pic.tga", TargaWriterIndex},
                          {"pic.gif", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc = NewDoc(160, 120);
        if (c.writer >= 0) {
            WriteImage(folder.File(c.name), c.writer, 40, 30, red, red, 40);
        } else {
            layer_test::WriteWholeFile(folder.File(c.name),
                                       std::string((const char*)kRedGif, sizeof(kRedGif)));
        }
        ImageLayer* layer = AddLayerFor(c.name);
        if (c.writer < 0)
            layer->SetShape(0.5f, 0.5f); // one pixel, shown larger
        EXPECT_EQ(std::string(layer->SourceImage()), std::string(folder.Path()) + "/" + c.name);
        Render r(doc.get());
        r.Run();
        EXPECT_PIXEL_NEAR(r.Pixel(80, 60), red, 3);
        if (c.writer >= 0) {
            EXPECT_EQ(layer->PixelWidth(), 40);
            // 40 x 30 pixels centred in the 160 x 120 frame.
            EXPECT_PIXEL_NEAR(r.Pixel(61, 46), red, 3);
            EXPECT_PIXEL_NEAR(r.Pixel(98, 73), red, 3);
            EXPECT_EQ(r.Pixel(58, 60).a, 0);
            EXPECT_EQ(r.Pixel(80, 77).a, 0);
        }
    }
}

TEST_F(ImageLayerTest, DefaultSizeFollowsThePixelsUntilSet)
{
    doc = NewDoc(320, 240);
    WriteImage(folder.File("wide.png"), PngWriterIndex, 160, 120, Rgba(0, 0, 255, 255), Rgba(0, 0, 255, 255),
               160);
    ImageLayer* layer = AddLayerFor("wide.png");
    Render r(doc.get());
    r.Run();
    float w, h;
    layer->GetShape(&w, &h);
    EXPECT_NEAR(w, 1.3333f, 1e-4f);
    EXPECT_NEAR(h, 1.0f, 1e-6f);

    // A size that was set stays; a new source derives it again.
    layer->SetShape(0.5f, 0.25f);
    r.Run();
    layer->GetShape(&w, &h);
    EXPECT_FLOAT_EQ(w, 0.5f);
    EXPECT_FLOAT_EQ(h, 0.25f);
    EXPECT_EQ(r.Pixel(160, 120).b, 255);
    EXPECT_EQ(r.Pixel(160, 120 + 32).a, 0); // a quarter of 240 is 60 rows: 30 each way
    layer->SetSourceImage(layer->SourceImage());
    EXPECT_EQ(layer->PixelWidth(), -1);
    layer->GetShape(&w, &h);
    EXPECT_FLOAT_EQ(w, -1.0f);
}

// The left half of the image opaque green, the right half transparent; the
// image's edges fall in the middle of frame pixels.
TEST_F(ImageLayerTest, EdgesPlainSmoothAndExtraSmooth)
{
    WriteImage(folder.File("half.png"), PngWriterIndex, 40, 30, Rgba(0, 255, 0, 255), Rgba(0, 0, 0, 0), 20);
    ImageLayer* layer = AddLayerFor("half.png");
    layer->SetShape(41.6f / 60.0f, 31.0f / 60.0f); // 41.6 pixels wide: the left edge at x = 59.2
    struct Case {
        const char* name;
        bool supersample;
        bool extraSmooth;
    };
    for (const Case& c :
         {Case{"plain", false, false}, Case{"smooth", true, false}, Case{"extra smooth", true, true}}) {
        SCOPED_TRACE(c.name);
        Render r(doc.get());
        KW_BaseImage work;
        r.settings.supersampleImage = c.supersample ? &work : nullptr;
        r.settings.extraSmooth = c.extraSmooth;
        r.Run();
        // Inside the opaque half, and inside the transparent half.
        EXPECT_PIXEL_NEAR(r.Pixel(70, 60), Rgba(0, 255, 0, 255), 2);
        EXPECT_EQ(r.Pixel(90, 60).a, 0);
        // The pixel the left edge crosses is partly covered only when
        // supersampled.
        const int edge = r.Pixel(59, 60).a;
        if (c.supersample) {
            EXPECT_GT(edge, 40);
            EXPECT_LT(edge, 215);
        } else {
            EXPECT_TRUE(edge == 0 || edge == 255) << edge;
        }
        EXPECT_EQ(r.Pixel(57, 60).a, 0);
    }
}

TEST_F(ImageLayerTest, MissingFileShowsThePlaceholder)
{
    ImageLayer* layer = AddLayerFor("nothing-here.png");
    Render r(doc.get());
    r.Run();
    EXPECT_EQ(layer->PixelWidth(), ImageLayer::kPlaceholderWidth);
    EXPECT_EQ(layer->PixelHeight(), ImageLayer::kPlaceholderHeight);
    EXPECT_EQ(r.Pixel(80, 60).a, 255);
    // The frame of the placeholder is dark, its panel light.
    int darkest = 255;
    for (int x = 44; x < 56; x++)
        if (r.Pixel(x, 60).a == 255)
            darkest = std::min(darkest, (int)r.Pixel(x, 60).r);
    EXPECT_LT(darkest, 100);
    EXPECT_GT(r.Pixel(80 - 20, 60 - 10).g, 200);
}

TEST_F(ImageLayerTest, TurnedAboutYIsDrawnInPerspectiveOrFlat)
{
    WriteImage(folder.File("pic.png"), PngWriterIndex, 40, 30, Rgba(255, 255, 0, 255), Rgba(255, 255, 0, 255),
               40);
    ImageLayer* layer = AddLayerFor("pic.png");
    layer->fRotationY.SetValue(0, 1.0f);
    for (bool allow3D : {true, false}) {
        SCOPED_TRACE(allow3D ? "3D" : "2D");
        doc->SetAllow3D(allow3D);
        doc->SetCurrentFrame(0);
        Render r(doc.get());
        r.Run();
        EXPECT_PIXEL_NEAR(r.Pixel(80, 60), Rgba(255, 255, 0, 255), 2);
        // Narrower than the 40 pixels it has face-on.
        EXPECT_EQ(r.Pixel(62, 60).a, 0);
        EXPECT_EQ(r.Pixel(98, 60).a, 0);
    }
}

TEST_F(ImageLayerTest, BlockRoundTripAndErrors)
{
    ImageLayer layer;
    layer.SetSourceImage("/pictures/a.png");
    layer.SetAviAlpha(true);
    layer.SetShape(0.75f, 0.5f);
    const std::string text = layer_test::WriteToMemory(layer);
    EXPECT_NE(text.find("### image layer values"), std::string::npos);
    ImageLayer back;
    std::string error;
    ASSERT_TRUE(layer_test::ReadFromMemory(back, text, &error)) << error;
    EXPECT_STREQ(back.SourceImage(), "/pictures/a.png");
    EXPECT_TRUE(back.HasAviAlpha());
    float w, h;
    back.GetShape(&w, &h);
    EXPECT_FLOAT_EQ(w, 0.75f);
    EXPECT_FLOAT_EQ(h, 0.5f);

    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"{\n shape 1\n", "In code file lib_tavu/imagelayer, line 74."},
        {"{\n shape x 1\n}", "line 73."},
        {"{\n avi_alpha 5\n}", "line 69."},
        {"{\n image x\n}", "line 65."},
        {"{\n picture 1\n}", "Unknown keyword: picture at line 2"},
    };
    for (const Case& c : cases) {
        ImageLayer l;
        EXPECT_FALSE(layer_test::ReadFromMemory(l, c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
}

namespace {

// One frame of SWF output of the document's layers, read back.
swftest::File SwfFrame(TavuDoc* doc)
{
    SWF_Movie* movie = newSWFMovie();
    SWFMovie_setDimension(movie, (float)doc->Width(), (float)doc->Height());
    KW_BaseImage frame;
    frame.Allocate(doc->Width(), doc->Height(), 32);
    XGraphics graphics;
    graphics.SetBuffer(frame.BitmapInfo());
    graphics.SetViewMode(2);
    graphics.SetZoom(1.0f);
    graphics.BeginDraw();
    graphics.SetSwfMovie(movie);
    RenderSettings settings;
    settings.swfMovie = movie;
    for (int i = 0; i < doc->CountLayers(); i++) {
        int mode = 5;
        doc->Layer(i)->Draw(doc, &graphics, &mode, nullptr, &settings);
    }
    SWFMovie_nextFrame(movie);
    swftest::File f = swftest::Out(movie);
    destroySWFMovie(movie);
    return f;
}

} // namespace

TEST_F(ImageLayerTest, SwfCarriesJpegAndPngAsBitmaps)
{
    struct Case {
        const char* name;
        int writer;
        int bitmapTag; // 0: none
    };
    const Case cases[] = {{"pic.jpg", JpegWriterIndex, 21},
                          {"pic.png", PngWriterIndex, 36},
                          {"pic.bmp", BmpWriterIndex, 0},
                          {"pic.tga", TargaWriterIndex, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc = NewDoc(160, 120);
        WriteImage(folder.File(c.name), c.writer, 40, 30, Rgba(255, 0, 0, 255), Rgba(255, 0, 0, 255), 40);
        ImageLayer* layer = AddLayerFor(c.name);
        layer->SetName("picture");
        layer->fAlpha.SetValue(0, 0.5f);
        layer->fTranslation.SetValue(0, KW_Vector3(0.5f, 0.0f, 0.0f));
        doc->SetCurrentFrame(0);
        const swftest::File f = SwfFrame(doc.get());
        ASSERT_FALSE(f.signature.empty());
        EXPECT_EQ(swftest::TagsWithCode(f.tags, 21).size() + swftest::TagsWithCode(f.tags, 36).size(),
                  c.bitmapTag ? 1u : 0u);
        if (c.bitmapTag) {
            EXPECT_EQ(swftest::TagsWithCode(f.tags, c.bitmapTag).size(), 1u);
        }
        const auto sprites = swftest::TagsWithCode(f.tags, 39);
        ASSERT_EQ(sprites.size(), 1u);
        // The clip's shape: a bitmap fill, or no fill at all.
        const auto shapes = swftest::TagsWithCode(f.tags, 32);
        ASSERT_EQ(shapes.size(), 1u);
        const swftest::Shape shape = swftest::ReadShape3(*shapes[0]);
        if (c.bitmapTag) {
            ASSERT_EQ(shape.fills.size(), 1u);
            EXPECT_EQ(shape.fills[0].type, 0x41);
        } else {
            EXPECT_TRUE(shape.fills.empty());
        }
        // Placed at the moved origin (pixels, 20 twips each) with half opacity.
        const auto places = swftest::TagsWithCode(f.tags, 26);
        ASSERT_EQ(places.size(), 1u);
        const swftest::Place place = swftest::ReadPlace(*places[0]);
        EXPECT_NEAR(place.matrix.tx, (80 + 30) * 20, 20);
        EXPECT_NEAR(place.matrix.ty, 60 * 20, 20);
        EXPECT_TRUE(place.hasColor);
        EXPECT_NEAR(place.mult[3], 128, 1);
    }
}

TEST_F(ImageLayerTest, SwfLeavesOutLayersThatAreNotFlat)
{
    WriteImage(folder.File("pic.png"), PngWriterIndex, 40, 30, Rgba(255, 0, 0, 255), Rgba(255, 0, 0, 255),
               40);
    ImageLayer* layer = AddLayerFor("pic.png");
    layer->fRotationX.SetValue(0, 0.5f);
    doc->SetCurrentFrame(0);
    const swftest::File f = SwfFrame(doc.get());
    EXPECT_TRUE(swftest::TagsWithCode(f.tags, 39).empty());
    EXPECT_TRUE(swftest::TagsWithCode(f.tags, 26).empty());
}

// Under a bone layer the image follows the bones, except at frame 0, the
// rest pose.
TEST_F(ImageLayerTest, WarpedByTheParentBones)
{
    WriteImage(folder.File("pic.png"), PngWriterIndex, 40, 30, Rgba(255, 0, 255, 255), Rgba(255, 0, 255, 255),
               40);
    BoneLayer* bones = new BoneLayer();
    doc->AddLayer(bones);
    T_Bone* bone = bones->Skeleton()->AddBone(0);
    bone->fLength = 2.0f;
    bone->fAnimPos.SetValue(0, KW_Vector2(0.0f, -1.0f));
    bone->fAnimAngle.SetValue(0, 1.5707963f);
    bone->fAnimPos.SetValue(5, KW_Vector2(0.5f, -1.0f));
    const std::string block = folder.File("layer.txt");
    layer_test::WriteWholeFile(block, "{\n image \"pic.png\"\n}\n");
    ImageLayer* layer = new ImageLayer();
    ASSERT_TRUE(layer_test::BlockFromFile(*layer, block));
    bones->AddLayer(layer);
    EXPECT_FALSE(layer->IsFlat());

    Render r(doc.get());
    r.settings.endFrame = 5;
    doc->SetCurrentFrame(0);
    r.settings.startFrame = r.settings.endFrame = 0;
    r.Run();
    EXPECT_EQ(r.Pixel(80, 60).g, 0);
    EXPECT_EQ(r.Pixel(80, 60).a, 255);
    EXPECT_EQ(r.Pixel(110, 60).a, 0);

    r.settings.startFrame = r.settings.endFrame = 5;
    r.Run();
    EXPECT_EQ(r.Pixel(110, 60).a, 255); // moved half a unit: 30 pixels
    EXPECT_EQ(r.Pixel(62, 60).a, 0);
}

// A document beside its image and model files stores them relative to its
// folder and finds them again from there.
TEST_F(ImageLayerTest, DocumentKeepsPathsRelativeToItsFolder)
{
    WriteImage(folder.File("pic.png"), PngWriterIndex, 40, 30, Rgba(0, 0, 255, 255), Rgba(0, 0, 255, 255),
               40);
    layer_test::WriteWholeFile(folder.File("tri.obj"), "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n");
    ImageLayer* image = AddLayerFor("pic.png");
    Mesh3DLayer* model = new Mesh3DLayer();
    model->SetSourceMesh((std::string(folder.Path()) + "/tri.obj").c_str());
    doc->AddLayer(model);

    const std::string path = folder.File("scene.tavu");
    {
        KW_FileStream out;
        ASSERT_EQ(out.Open(path.c_str(), false), 0);
        doc->WriteDocument(&out, nullptr);
    }
    const std::string text = layer_test::ReadWholeFile(path);
    EXPECT_NE(text.find("image \"pic.png\""), std::string::npos);
    EXPECT_NE(text.find("external_model \"tri.obj\""), std::string::npos);

    KW_FileStream in;
    ASSERT_EQ(in.Open(path.c_str(), true), 0);
    TavuDoc back(&in);
    ASSERT_TRUE(in.Error().IsEmpty()) << in.Error().Text();
    ASSERT_EQ(back.CountLayers(), 2);
    auto* image2 = dynamic_cast<ImageLayer*>(back.Layer(0));
    auto* model2 = dynamic_cast<Mesh3DLayer*>(back.Layer(1));
    ASSERT_NE(image2, nullptr);
    ASSERT_NE(model2, nullptr);
    EXPECT_STREQ(image2->SourceImage(), image->SourceImage());
    EXPECT_EQ(model2->Mesh3D()->CountFaces(), 1);
}
