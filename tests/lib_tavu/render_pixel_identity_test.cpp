// Every finished frame of a render job compared, as a digest of its bytes,
// with the frames the renderer produced when these figures were taken: the
// benchmark anchor scene (a background, moving circles and animated blobs
// with fills and variable-width outlines) and the render test scene (a
// masked group, a half-opaque layer), through the unpremultiplied
// off-screen path (PNG), the premultiplied anti-aliased path (Targa),
// without shape and layer effects, without anti-aliasing, with translucent
// colours and layer opacity, and at a larger size. Speed work on the
// renderer must leave every one of these bytes as it is; a digest that
// changes names the case and the first frame that differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/kw_filestream.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace render_test;

namespace {

class RenderPixelIdentityTest : public RenderTest {};

// The anchor scene with translucent fills (every shape), translucent
// outlines (every second shape) and a layer at 70 percent opacity, so that
// the colours' alpha and the layer image take part.
std::unique_ptr<TavuDoc> TranslucentAnchorScene()
{
    auto doc = AnchorScene();
    for (int i = 0; i < doc->CountLayers(); i++) {
        MeshLayer* layer = dynamic_cast<MeshLayer*>(doc->Layer(i));
        if (!layer)
            continue;
        T_Mesh* mesh = layer->Mesh();
        for (int s = 0; s < mesh->GetNumShapes(); s++) {
            T_Style& style = mesh->GetShape(s)->fMyStyle;
            rgb_color fill = style.fFillCol.value;
            fill.a = (uint8_t)(120 + 20 * (i % 5));
            style.fFillCol.SetValue(0, fill);
            style.fFillCol.value = fill;
            if ((i + s) % 2 == 0) {
                rgb_color line = style.fLineCol.value;
                line.a = 200;
                style.fLineCol.SetValue(0, line);
                style.fLineCol.value = line;
            }
        }
        if (i == 3)
            layer->fAlpha.SetValue(0, 0.7f);
    }
    doc->SetCurrentFrame(0);
    return doc;
}

// The anchor scene with a layer of shapes outside the frame on every side:
// squares three pixels off each edge and far away, opaque (drawn directly
// on the premultiplied path) and translucent (off-screen on every path),
// filled and outlined. They add no pixel: the frames keep the anchor
// scene's bytes.
std::unique_ptr<TavuDoc> AnchorSceneWithShapesOutside()
{
    auto doc = AnchorScene();
    MeshLayer* layer = new MeshLayer();
    layer->SetName("outside");
    // The frame spans x -4/3 .. 4/3, y -1 .. 1; a pixel is 1/240.
    const float h = 0.1f, off = 3.0f / 240.0f;
    const float right = 4.0f / 3.0f + h + off + 0.01f, top = 1.0f + h + off + 0.01f;
    const struct {
        float cx, cy;
        int fillAlpha;
        bool outline;
    } squares[] = {
        {-right, 0.2f, 255, false}, {right, -0.3f, 128, false}, {0.4f, top, 255, true},
        {-0.6f, -top, 128, true},   {-right, top, 200, true},   {-3.0f, 0.0f, 128, false},
        {3.5f, 0.5f, 255, true},    {0.0f, 6.0f, 128, true},    {0.1f, -40.0f, 128, false},
    };
    for (const auto& q : squares) {
        T_Mesh& mesh = *layer->Mesh();
        mesh.AddLonePoint(KW_Vector2(q.cx - h, q.cy - h), 0);
        mesh.AppendPoint(KW_Vector2(q.cx + h, q.cy - h), 0);
        mesh.AppendPoint(KW_Vector2(q.cx + h, q.cy + h), 0);
        mesh.AppendPoint(KW_Vector2(q.cx - h, q.cy + h), 0);
        const int id = mesh.GetNumCurves() - 1;
        T_Curve* curve = mesh.GetCurve(id);
        curve->fClosed = true;
        T_Shape* shape = new T_Shape(0);
        shape->fHasFill = true;
        shape->fHasOutline = q.outline;
        for (int i = 0; i < 4; i++) {
            curve->SetCurvature(i, 0.0f, 0);
            shape->AddEdge(id, i);
        }
        const rgb_color fill = MakeColor(30, 140, 200, q.fillAlpha);
        shape->fMyStyle.fFillCol.SetValue(0, fill);
        shape->fMyStyle.fFillCol.value = fill;
        shape->fMyStyle.fLineWidth = 0.004f;
        mesh.AddShape(shape);
    }
    doc->AddLayer(layer);
    doc->SetCurrentFrame(0);
    return doc;
}

// Cells that share their edges: a grid of closed square curves, a filled
// shape over each cell, and above them shapes (filled or not, opaque or
// translucent) over edges taken from the cells' curves, so that many edges
// are shared by several filled shapes, some only with lower ones; some
// points dangle. The layer moves and turns over the frames. Its seam strokes
// must stay those of a search through every higher shape.
std::unique_ptr<TavuDoc> SeamScene()
{
    auto doc = std::make_unique<TavuDoc>();
    doc->SetShape(320, 240);
    MeshLayer* layer = new MeshLayer();
    layer->SetName("seams");
    T_Mesh& mesh = *layer->Mesh();
    std::mt19937 rng(121);
    const int columns = 6, rows = 4;
    const float side = 0.3f;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            const float x = -0.9f + side * (float)c, y = -0.6f + side * (float)r;
            mesh.AddLonePoint(KW_Vector2(x, y), 0);
            mesh.AppendPoint(KW_Vector2(x + side, y), 0);
            mesh.AppendPoint(KW_Vector2(x + side, y + side), 0);
            mesh.AppendPoint(KW_Vector2(x, y + side), 0);
            T_Curve* curve = mesh.GetCurve(mesh.GetNumCurves() - 1);
            curve->fClosed = true;
            for (int i = 0; i < 4; i++)
                curve->SetCurvature(i, (float)(rng() % 3) * 0.15f, 0);
        }
    }
    const int cells = columns * rows;
    auto addShape = [&](bool fill, int alpha, const std::vector<std::pair<int, int>>& edges) {
        T_Shape* shape = new T_Shape(0);
        shape->fHasFill = fill;
        shape->fHasOutline = rng() % 3 == 0;
        for (const auto& e : edges)
            shape->AddEdge(e.first, e.second);
        const rgb_color colour = MakeColor((int)(rng() % 256), (int)(rng() % 256), (int)(rng() % 256), alpha);
        shape->fMyStyle.fFillCol.SetValue(0, colour);
        shape->fMyStyle.fFillCol.value = colour;
        shape->fMyStyle.fLineWidth = 0.003f;
        mesh.AddShape(shape);
    };
    for (int k = 0; k < cells; k++)
        addShape(true, 255, {{k, 0}, {k, 1}, {k, 2}, {k, 3}});
    for (int k = 0; k < cells; k++) {
        std::vector<std::pair<int, int>> edges;
        for (int e = 0; e < 4; e++)
            edges.push_back({(k + (int)(rng() % 3)) % cells, (int)(rng() % 4)});
        addShape(rng() % 4 != 0, rng() % 3 == 0 ? 160 : 255, edges);
    }
    for (int p = 0; p < mesh.GetNumPoints(); p++)
        mesh.GetPoint(p)->fDangling = rng() % 7 == 0;
    layer->fTranslation.SetValue(0, KW_Vector3(0, 0, 0));
    layer->fTranslation.SetValue(6, KW_Vector3(0.2f, 0.1f, 0));
    layer->fRotationZ.SetValue(6, 0.3f);
    doc->AddLayer(layer);
    doc->SetCurrentFrame(0);
    return doc;
}

// Renders the frames in one job without output files and collects the
// digest of each finished frame: the frame image holds a frame from the
// step that finishes it until the next frame starts.
std::vector<uint64_t> RenderDigests(TavuDoc* doc, int width, int height, int format, int first, int last,
                                    const std::function<void(RenderSettings*)>& adjust)
{
    if (width != doc->Width() || height != doc->Height())
        doc->SetShape(width, height);
    KW_BaseImage frame;
    EXPECT_EQ(frame.Allocate(width, height, 32), 0);
    RenderSettings settings;
    settings.document = doc;
    settings.frameImage = &frame;
    settings.format = format;
    settings.startFrame = first;
    settings.endFrame = last;
    if (adjust)
        adjust(&settings);
    std::srand(1);
    std::vector<uint64_t> digests;
    RenderJob job;
    job.SetSettings(&settings);
    int rendering = job.Frame();
    bool more = true;
    while (more) {
        more = job.RenderStep();
        if (job.Frame() != rendering || !more) {
            digests.push_back(FrameDigest(frame));
            rendering = job.Frame();
        }
    }
    delete settings.depthRaster;
    return digests;
}

struct IdentityCase {
    const char* name;
    std::function<std::unique_ptr<TavuDoc>()> document;
    int width;
    int height;
    int format; // PngWriterIndex or TargaWriterIndex
    int first;
    int last;
    std::function<void(RenderSettings*)> adjust;
    // One digest per frame, in frame order.
    const std::vector<uint64_t>& expected;
};

// The digests of every case, frame by frame.
const std::vector<uint64_t> kAnchorPNG = {
    0x70bc0ff3c98fe88cull, 0xb12bbd11c0e61e1cull, 0x3db2701f2ae4d475ull, 0xefc227673a4312d4ull,
    0xcacc3a77e4f17d08ull, 0x23c13f69616a04ddull, 0x4723f1405cd7dcbeull, 0x4032a8acf0361846ull,
    0xbc6d3bd2b8d4f7acull, 0xc324a628d907cb65ull, 0x356cc260af9826f5ull, 0xe6490a202b939afdull,
    0xb6bf998ebd0e8faaull, 0xc0cdd48c03c17013ull, 0xa1b9ed68d688147cull, 0x8db1da16c99021bdull,
    0xa8b3540c91fa3217ull, 0x4278642cc8f7c297ull, 0x74246230e478d69aull, 0xc94ca11cb8d2d540ull,
    0x094e600963510f6bull, 0xebadc799dd9f2cbbull, 0x9597a745b14e0508ull, 0x4b5289ddd0e7a4edull,
    0x2b7817568a56bd5eull, 0xbe80e2258d9065f3ull, 0x5529c0828a080de4ull, 0xb4403134ef85a9d3ull,
    0x95ce1f2ab15b94b1ull, 0xbfbe4b784bdeba2dull, 0x4a7df8ea9ac5afc7ull, 0x57fc02651a64bb27ull,
    0xd4b3a02f28088671ull, 0x20c38a72a5a0288bull, 0x80e3a7442043fb72ull, 0x3700e6ca749b2e40ull,
    0x7b025d15bfc886e6ull, 0x8a7e5c680cb47196ull, 0x25618b28d9184b8bull, 0x3c99f0cd9f5ca6d7ull,
    0xeaf1cd013a3fde8bull, 0x9cf9bf1e03feb597ull, 0x5dee2223f6bd437bull, 0x2258f222ce47c6e0ull,
    0x4e0432036c29e805ull, 0xbd443cbd1a71f799ull, 0x59abdeb4dcddb554ull, 0xedcd4ddc7f7cf89eull};
const std::vector<uint64_t> kAnchorTarga = {
    0x6653c1bacd277932ull, 0xa97764fcc1a6a2f5ull, 0x5d5998db6b1b428eull, 0x183a5f138fbcbe8dull,
    0x85bfa2dc51ab414eull, 0x8f80c69c7e2f1a3cull, 0x4742a7a707fc4a77ull, 0xad48b2cf2cca2575ull,
    0x613c613638c06d59ull, 0x2a44b4abd9b53b68ull, 0x42353ade45f8a6e0ull, 0x78abe7972a072a9aull,
    0x2157f6f363f09265ull, 0xe69c257927a06757ull, 0x7a75325ec9e043acull, 0x955ee22ad1e6131cull,
    0x8751c07afc88404aull, 0xbf0ea6e5483752d9ull, 0xf37bf9ec6035737aull, 0xa58dca5ba3574ef9ull,
    0x28d50e9027444c7bull, 0x704f0b2394a1ed3eull, 0x6ee7ef4c1145ff4full, 0xafee600bb99c83fdull,
    0x5babfed7ce688734ull, 0x1d6bd045410f1823ull, 0x2be1fe9fce2c6a35ull, 0xd3be063a1208be4full,
    0xe0f14aee40ee0237ull, 0xa83c4557c504b73aull, 0x8d09fe9e4b6d35ccull, 0xe8a4f284e2b95dc5ull,
    0xc1cb56ab5a3a2656ull, 0x1e1f2d64ace2caceull, 0x5114f3d67199c827ull, 0xcf15ddd1b08d0d5eull,
    0x48c4f7e02e352a54ull, 0xa0a49389f8712bddull, 0xa61af45b2eb796e2ull, 0x26ef38125bd1a7d3ull,
    0xffef46e6d30085f9ull, 0xab7e9105f4bec057ull, 0x02db4d8ea6e4e76dull, 0x5fa14f25628f8336ull,
    0x432508c329389549ull, 0xe0d5084b328bb677ull, 0xaf19fd628ff08d58ull, 0xa4334de9178b3657ull};
const std::vector<uint64_t> kAnchorPNGWithoutEffects = {
    0x0b3c8431bad87978ull, 0x1ee925d20d18514full, 0x33b3209bea8c8a70ull, 0x1c75578d7e391d8full,
    0xcc8b77f72a6e72bdull, 0x491e4d9271ee3b64ull, 0x6a9c8f7665292fb1ull, 0x5a595562bc1d9807ull,
    0x6ac6e9ad8eec915dull, 0xc3b7a9a675b47c98ull, 0xadae78e36b25f7aaull, 0x6c0895d5b88736c3ull};
const std::vector<uint64_t> kAnchorPNGAliased = {0x704efc9ff4d5a03bull, 0x67ea0e39330201e2ull,
                                                 0x0549f3a523b7646full, 0x27e72ce4fdfca079ull,
                                                 0x63f1d3bf1038a415ull, 0x5708e8da24d06154ull};
const std::vector<uint64_t> kAnchorPNGTranslucent = {
    0x97840f216dda6aedull, 0x13e577fd389ec847ull, 0x955561c6bb2797f6ull, 0x535a9f1dfc0b9d25ull,
    0xb0d4e5e59a7fd0dcull, 0x803e053c075963e4ull, 0xa5fa3d1a0624a2cdull, 0xfd2280efc2bec0adull,
    0x73f6901fb715a757ull, 0x074356a806a74fb6ull, 0x92f526c391eea3c7ull, 0x90ec21f53a3ea083ull};
const std::vector<uint64_t> kAnchorTargaTranslucent = {0x63b463e7e3646c2cull, 0xb97d084152bcf4afull,
                                                       0xe8169394e2f27f4eull, 0x8e230bb39529e883ull,
                                                       0xcfd88fe6437c6f9aull, 0x48a2040838bfba7eull};
const std::vector<uint64_t> kAnchorPNG1440x1080 = {0x8b05e9e5182ca6d4ull, 0xbd035c6824a45d02ull,
                                                   0x55ec6b5e0a947cccull, 0xe0c5ef0dcdf3aa6bull};
const std::vector<uint64_t> kAnchorPNG200x150 = {0xd1fdbd17d55d3fbbull, 0x9ebee5803fe10f9eull,
                                                 0x4a1f2a502bfe7f94ull, 0x8726fd703718c92cull};
const std::vector<uint64_t> kScenePNG = {0xa335e91b1dfa1a48ull, 0x45d75cef3fcdbeb9ull};
const std::vector<uint64_t> kSceneTarga = {0x1efc49799d593b07ull, 0x8e08558156055edfull};
const std::vector<uint64_t> kScenePNGWithoutEffects = {0x1035af1a0d1de688ull, 0x68fb6df47b84bda1ull};

const std::vector<uint64_t> kSeamsPNG = {0x83fb285ed116cd37ull, 0xdc977c094ef7af70ull, 0xa3b79fda147fa8eaull,
                                         0xdbdeff96fbd6e9c6ull, 0xa01f5dab19d9f8a7ull, 0x2550cf76443115d5ull};
const std::vector<uint64_t> kSeamsTarga = {0x6cb31a6c95b7b59cull, 0x6bc42c383b1ea977ull,
                                           0x781f6cbb74528545ull, 0x397dc56e48b5b67full,
                                           0x0a9da448241d0328ull, 0x72889675850d3407ull};

// Prints the digests as a table row, for taking new figures deliberately.
std::string DigestList(const std::vector<uint64_t>& digests)
{
    std::string out;
    for (uint64_t d : digests) {
        char text[32];
        std::snprintf(text, sizeof(text), "0x%016llxull, ", (unsigned long long)d);
        out += text;
    }
    return out;
}

void ExpectDigests(const IdentityCase& c)
{
    auto doc = c.document();
    ASSERT_TRUE(doc);
    const std::vector<uint64_t> digests =
        RenderDigests(doc.get(), c.width, c.height, c.format, c.first, c.last, c.adjust);
    ASSERT_EQ(digests.size(), c.expected.size()) << c.name << ": " << DigestList(digests);
    for (size_t i = 0; i < digests.size(); i++) {
        if (digests[i] != c.expected[i]) {
            ADD_FAILURE() << c.name << ": frame " << c.first + (int)i
                          << " differs\n  now: " << DigestList(digests);
            return;
        }
    }
}

void EffectsOff(RenderSettings* s)
{
    s->shapeEffects = false;
    s->layerEffects = false;
}

void AliasedEdges(RenderSettings* s)
{
    s->antialias = false;
}

TEST_F(RenderPixelIdentityTest, AnchorSceneFramesKeepTheirBytes)
{
    // clang-format off
    const IdentityCase cases[] = {
        {"anchor PNG", AnchorScene, 640, 480, PngWriterIndex, 1, 48, nullptr, kAnchorPNG},
        {"anchor Targa", AnchorScene, 640, 480, TargaWriterIndex, 1, 48, nullptr, kAnchorTarga},
        {"anchor PNG without effects", AnchorScene, 640, 480, PngWriterIndex, 1, 12, EffectsOff, kAnchorPNGWithoutEffects},
        {"anchor PNG aliased", AnchorScene, 640, 480, PngWriterIndex, 1, 6, AliasedEdges, kAnchorPNGAliased},
        {"anchor PNG translucent", TranslucentAnchorScene, 640, 480, PngWriterIndex, 1, 12, nullptr, kAnchorPNGTranslucent},
        {"anchor Targa translucent", TranslucentAnchorScene, 640, 480, TargaWriterIndex, 1, 6, nullptr, kAnchorTargaTranslucent},
        {"anchor PNG 1440x1080", AnchorScene, 1440, 1080, PngWriterIndex, 20, 23, nullptr, kAnchorPNG1440x1080},
        {"anchor PNG 200x150", AnchorScene, 200, 150, PngWriterIndex, 30, 33, nullptr, kAnchorPNG200x150},
        {"anchor PNG, shapes outside", AnchorSceneWithShapesOutside, 640, 480, PngWriterIndex, 1, 48, nullptr, kAnchorPNG},
        {"anchor Targa, shapes outside", AnchorSceneWithShapesOutside, 640, 480, TargaWriterIndex, 1, 48, nullptr, kAnchorTarga},
        {"anchor PNG 200x150, shapes outside", AnchorSceneWithShapesOutside, 200, 150, PngWriterIndex, 30, 33, nullptr, kAnchorPNG200x150},
    };
    // clang-format on
    for (const IdentityCase& c : cases)
        ExpectDigests(c);
}

TEST_F(RenderPixelIdentityTest, TestSceneFramesKeepTheirBytes)
{
    // clang-format off
    const IdentityCase cases[] = {
        {"scene PNG", TestScene, 160, 120, PngWriterIndex, 1, 2, nullptr, kScenePNG},
        {"scene Targa", TestScene, 160, 120, TargaWriterIndex, 1, 2, nullptr, kSceneTarga},
        {"scene PNG without effects", TestScene, 160, 120, PngWriterIndex, 1, 2, EffectsOff, kScenePNGWithoutEffects},
        {"seams PNG", SeamScene, 320, 240, PngWriterIndex, 1, 6, nullptr, kSeamsPNG},
        {"seams Targa", SeamScene, 320, 240, TargaWriterIndex, 1, 6, nullptr, kSeamsTarga},
    };
    // clang-format on
    for (const IdentityCase& c : cases)
        ExpectDigests(c);
}

} // namespace
