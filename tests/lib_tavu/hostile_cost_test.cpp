// Documents whose cost hides in small numbers or small files: keys that
// cycle back into cycles, thousands of empty groups, one picture named by
// many layers, motion-blur trails of a billion frames. Each must open and
// render in bounded time, memory and stack, with a console line where
// something was cut. The small documents are in tests/data/docs/hostile
// (cost_*); the large ones are written here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/kw_memstream.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/depthorder.h"
#include "lib_tavu/imagecache.h"
#include "lib_tavu/imagelayer.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/test_support/files.h"

using namespace render_test;

namespace {

std::string Hostile(const std::string& name)
{
    return std::string(TAVU_TEST_DATA) + "/docs/hostile/" + name;
}

// Reads a document from text, as the program reads a file.
std::unique_ptr<TavuDoc> ReadText(const std::string& text)
{
    KW_MemStream stream;
    EXPECT_EQ(stream.OpenRead(text.data(), (int32_t)text.size()), 0);
    auto doc = std::make_unique<TavuDoc>();
    doc->ReadDocument(&stream);
    EXPECT_FALSE(doc->HasReadError()) << stream.Error().Text();
    return doc;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class HostileCostTest : public RenderTest {};

// ---------------------------------------------------------------------------
// Cycle keys

// Keys at frames 0, 2, 4, ...; key 0 linear, every later key a cycle key
// back to the frame of the key before it. A frame after key i maps to the
// frame after key i - 1, and so on down to frame 1, between the first two
// keys: evaluating the last frame walks through every key.
const int kCycleKeys = 50000;
const int kLastCycleFrame = 2 * (kCycleKeys - 1) + 1;

template <class Channel, class Value>
void AddCycleChain(Channel& channel, Value first, Value second, Value rest)
{
    channel.SetValue(0, first);
    channel.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    for (int i = 1; i < kCycleKeys; i++) {
        channel.SetValue(2 * i, i == 1 ? second : rest);
        channel.SetKeyInterp(2 * i, INTERP_CYCLE, 0.1f, (float)(2 * i - 2));
    }
}

// Every kind of channel follows a chain of 50,000 cycle keys to the value of
// frame 1 without a call per key (the stack of a recursion per key runs out).
TEST_F(HostileCostTest, LongChainsOfCycleKeysEvaluateWithoutExhaustingTheStack)
{
    AnimVal number;
    AddCycleChain(number, 2.0f, 4.0f, 100.0f);
    EXPECT_FLOAT_EQ(number.GetValue(kLastCycleFrame), 3.0f);
    EXPECT_FLOAT_EQ(number.GetValue(kLastCycleFrame - 2), 3.0f);

    AnimVec2 vector;
    AddCycleChain(vector, KW_Vector2(0, 2), KW_Vector2(2, 4), KW_Vector2(9, 9));
    const KW_Vector2 v = vector.GetValue(kLastCycleFrame);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 3.0f);

    AnimBool flag;
    AddCycleChain(flag, true, false, false);
    EXPECT_TRUE(flag.GetValue(kLastCycleFrame));

    AnimString text;
    AddCycleChain(text, "first", "second", "rest");
    EXPECT_STREQ(text.GetValue(kLastCycleFrame), "first");

    // Through an active action too.
    AnimVal acted;
    acted.ActivateAction("walk");
    AddCycleChain(acted, 2.0f, 4.0f, 100.0f);
    EXPECT_FLOAT_EQ(acted.GetValue(kLastCycleFrame), 3.0f);
}

// Cycles that lead into cycles give the values they always gave: a frame is
// mapped by the cycle key before it, and again while it lands after another
// cycle key.
TEST_F(HostileCostTest, CyclesIntoCyclesKeepTheirValues)
{
    // Keys (0, 0) linear, (10, 10) cycle to 0, (20, 20) cycle to 12.
    AnimVal ch;
    ch.SetValue(0, 0.0f);
    ch.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    ch.SetValue(10, 10.0f);
    ch.SetKeyInterp(10, INTERP_CYCLE, 0.1f, 0.0f);
    ch.SetValue(20, 20.0f);
    ch.SetKeyInterp(20, INTERP_CYCLE, 0.1f, 12.0f);
    struct Case {
        int frame;
        float value;
    } cases[] = {
        {5, 5.0f},   // between the linear keys
        {13, 3.0f},  // after the first cycle key: frame 3
        {20, 20.0f}, // on the second cycle key
        {21, 3.0f},  // frame 13, which shows frame 3
        {25, 7.0f},  // frame 17, which shows frame 7
        {28, 20.0f}, // frame 20, the key itself
        {29, 3.0f},  // the stretch 13..20 again
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ch.GetValue(c.frame), c.value) << c.frame;

    // A cycle key whose target is not before it holds its value.
    AnimVal hold;
    hold.SetValue(0, 1.0f);
    hold.SetValue(10, 5.0f);
    hold.SetKeyInterp(10, INTERP_CYCLE, 0.1f, 10.0f);
    EXPECT_FLOAT_EQ(hold.GetValue(50), 5.0f);
}

// The document of the report: 50,000 alpha keys cycling back, rendered at the
// last frame.
TEST_F(HostileCostTest, AlphaKeysCyclingBackRenderAtTheLastFrame)
{
    std::string text = "application/x-vnd.kw_tavudoc\nversion 14\ndimensions 40 20\nframe_range " +
                       std::to_string(kLastCycleFrame) + " " + std::to_string(kLastCycleFrame) +
                       "\nlayer_type 1\n{\n\tname \"a\"\n\talpha\n\t[\n\t\tkeys " +
                       std::to_string(kCycleKeys) + "\n\t\t\t0 0 0.1 0.5 0\n";
    for (int i = 1; i < kCycleKeys; i++)
        text += "\t\t\t" + std::to_string(2 * i) + " 5 0.1 " + std::to_string(2 * i - 2) +
                (i == 1 ? " 1\n" : " 0.25\n");
    text += "\t]\n}\n";
    auto doc = ReadText(text);
    ASSERT_EQ(doc->CountLayers(), 1);
    Render r(doc);
    r.settings.startFrame = kLastCycleFrame;
    r.settings.endFrame = kLastCycleFrame;
    r.Run();
    EXPECT_FLOAT_EQ(doc->Layer(0)->fAlpha.value, 0.5f);
}

// ---------------------------------------------------------------------------
// Depth order

// The insertion sort the depth order stands for, one swap at a time.
std::vector<int> InsertionSortReference(std::vector<float> depth)
{
    std::vector<int> order(depth.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = (int)i;
    for (size_t i = 1; i < depth.size(); i++) {
        for (size_t j = i; j > 0 && depth[j] > depth[j - 1] + kDepthSortTolerance; j--) {
            std::swap(depth[j], depth[j - 1]);
            std::swap(order[j], order[j - 1]);
        }
    }
    return order;
}

// The order is exactly the insertion sort's, near-equal depths (which the
// tolerance keeps in their order, not always a sorted one), ties, NaN and the
// infinities included.
TEST_F(HostileCostTest, DepthOrderIsTheInsertionSortsOrder)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const std::vector<std::vector<float>> fixed = {
        {},
        {1.0f},
        {1.0f, 2.0f, 3.0f},
        {3.0f, 2.0f, 1.0f},
        {0.0f, 0.8e-6f, 1.6e-6f, 2.4e-6f, 5e-6f},
        {1.0f, 1.0f, 2.0f, 1.0f},
        {nan, 1.0f, 2.0f},
        {1.0f, nan, 2.0f, 3.0f},
        {2.0f, 1.0f, nan},
        {-inf, inf, 0.0f, inf, -inf},
    };
    for (const std::vector<float>& depth : fixed)
        EXPECT_EQ(InsertionDepthOrder(depth), InsertionSortReference(depth)) << depth.size();

    std::mt19937 random(68);
    for (int round = 0; round < 200; round++) {
        const int n = 1 + (int)(random() % 300);
        // Few distinct values a tolerance apart, so that near-ties abound.
        std::vector<float> depth(n);
        for (float& d : depth)
            d = (float)(random() % 12) * 0.6e-6f + (round % 2 ? (float)(random() % 3) : 0.0f);
        ASSERT_EQ(InsertionDepthOrder(depth), InsertionSortReference(depth)) << "round " << round;
    }
}

// 30,000 empty groups open and render in seconds, at the top level and inside
// one group, with depth sorting on and the layers standing nearest first
// (each sort moves every layer across all the others).
TEST_F(HostileCostTest, ThirtyThousandGroupsOpenAndSortQuickly)
{
    const int kGroups = 30000;
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "inside a group" : "at the top level");
        std::string layers;
        for (int i = 0; i < kGroups; i++)
            layers += "layer_type 3\n{\n\ttranslation\n\t[\n\t\tkeys 1\n\t\t\t0 0 0.1 0.5 0 0 " +
                      std::to_string(-i) + "\n\t]\n}\n";
        std::string text =
            "application/x-vnd.kw_tavudoc\nversion 14\ndimensions 40 20\nframe_range 0 0\n"
            "depth_sort true\n";
        if (nested)
            text += "layer_type 3\n{\n\tdepth_sort true\n" + layers + "}\n";
        else
            text += layers;

        const auto start = std::chrono::steady_clock::now();
        auto doc = ReadText(text);
        GroupLayer* group = nested ? static_cast<GroupLayer*>(doc->Layer(0)) : nullptr;
        ASSERT_EQ(nested ? group->CountLayers() : doc->CountLayers(), kGroups);
        // Farthest first: the last layer, deepest into the screen.
        TavuLayer* farthest = nested ? group->LayerByDepth(0) : doc->LayerByDepth(0);
        EXPECT_EQ(farthest, nested ? group->Layer(kGroups - 1) : doc->Layer(kGroups - 1));
        Render r(doc);
        r.Run();
        // Before, reading alone took minutes (hours under the sanitizers).
        EXPECT_LT(SecondsSince(start), 60.0);
    }
}

// Reading sorts once at the end: the depth lists come out as adding the
// layers one by one gives them.
TEST_F(HostileCostTest, ReadingGivesTheDepthOrderOfAddingOneByOne)
{
    auto built = NewDoc(40, 20);
    built->SetDepthSort(true);
    GroupLayer* group = new GroupLayer();
    group->SetDepthSort(true);
    built->AddLayer(group);
    const float depths[] = {0.5f, -1.0f, 0.5f, 2.0f, 0.5f + 0.5e-6f, -1.0f};
    for (float z : depths) {
        AddSquareLayer(built.get(), nullptr, 0, 0, 0.1f, Rgba(0, 0, 0, 255))
            ->fTranslation.SetValue(0, KW_Vector3(0, 0, z));
        AddSquareLayer(nullptr, group, 0, 0, 0.1f, Rgba(0, 0, 0, 255))
            ->fTranslation.SetValue(0, KW_Vector3(0, 0, z));
    }
    built->RebuildDepthList();
    group->FullDepthSort(built.get());
    KW_MemStream text;
    ASSERT_EQ(text.OpenWrite(KW_MemStream::kDefaultCapacity), 0);
    built->WriteDocument(&text, nullptr);
    auto read = ReadText(std::string(text.Data(), (size_t)text.Size()));
    ASSERT_EQ(read->CountLayers(), built->CountLayers());
    auto depthOrder = [](TavuDoc* doc) {
        std::vector<int> ids;
        for (int i = 0; i < doc->CountLayers(); i++)
            ids.push_back(doc->LayerID(doc->LayerByDepth(i)));
        auto* g = static_cast<GroupLayer*>(doc->Layer(0));
        for (int i = 0; i < g->CountLayers(); i++)
            ids.push_back(g->LayerID(g->LayerByDepth(i)));
        return ids;
    };
    EXPECT_EQ(depthOrder(read.get()), depthOrder(built.get()));
}

// ---------------------------------------------------------------------------
// Image layers

std::vector<ImageLayer*> ImageLayers(TavuDoc* doc)
{
    std::vector<ImageLayer*> out;
    for (int i = 0; i < doc->CountLayers(); i++)
        out.push_back(static_cast<ImageLayer*>(doc->Layer(i)));
    return out;
}

// Twelve layers naming one file decode it once and share the pixels; the
// picture is still drawn by each of them.
TEST_F(HostileCostTest, ImageLayersNamingOneFileShareItsPixels)
{
    auto doc = ReadDocument(Hostile("cost_shared_image.tavu"));
    const std::vector<ImageLayer*> layers = ImageLayers(doc.get());
    ASSERT_EQ(layers.size(), 12u);
    Render r(doc);
    r.settings.startFrame = 1;
    r.settings.endFrame = 1;
    EXPECT_GT(r.Run(), 0);
    for (ImageLayer* layer : layers) {
        EXPECT_EQ(layer->PixelWidth(), 256);
        EXPECT_EQ(layer->Pixels(), layers[0]->Pixels());
    }
    EXPECT_PIXEL_NEAR(r.Pixel(100, 50), Rgba(200, 30, 30, 255), 2);

    // A layer's own pixels: tinted, or at another depth for the editing
    // view; the others keep the shared ones.
    layers[1]->SetTinted(true);
    layers[1]->SetSourceImage(layers[1]->SourceImage());
    layers[2]->SetSourceImage(layers[2]->SourceImage());
    KW_BaseImage view;
    ASSERT_EQ(view.Allocate(200, 100, 16), 0);
    XGraphics graphics;
    graphics.SetBuffer(view.BitmapInfo());
    graphics.SetViewMode(2);
    graphics.BeginDraw();
    int mode = 0;
    layers[2]->Draw(doc.get(), &graphics, &mode, nullptr, nullptr);
    EXPECT_EQ(layers[2]->Pixels()->Depth(), 16);
    EXPECT_EQ(layers[0]->Pixels()->Depth(), 32);
    EXPECT_GT(r.Run(), 0);
    EXPECT_NE(layers[1]->Pixels(), layers[0]->Pixels());
    // Rendering takes the shared pixels again.
    EXPECT_EQ(layers[2]->Pixels(), layers[0]->Pixels());
    EXPECT_EQ(layers[3]->Pixels(), layers[0]->Pixels());
}

// The cache knows a file by what it is on disk: another file, or the same
// name replaced, is decoded anew while holders keep the pixels they have;
// threads asking at once get one decode.
TEST_F(HostileCostTest, ImageCacheKeysFilesByIdentityAndTime)
{
    TempFolder folder;
    const std::string source = Hostile("cost_shared_image.png");
    const std::string a = folder.Path("a.png"), b = folder.Path("b.png");
    test_support::WriteWholeFile(a, test_support::ReadWholeFile(source));
    test_support::WriteWholeFile(b, test_support::ReadWholeFile(source));
    ImageCache cache;
    int result = -1;
    auto first = cache.Load(a.c_str(), &result);
    ASSERT_TRUE(first);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cache.Load(a.c_str(), &result), first);
    EXPECT_NE(cache.Load(b.c_str(), &result), first);

    // Replaced with another picture (the time set apart from the first).
    KW_BaseImage other;
    ASSERT_EQ(other.Allocate(8, 4, 32), 0);
    other.Fill(Rgba(0, 0, 255, 255));
    ASSERT_EQ(SaveImage(a.c_str(), &other, PngWriterIndex, 0), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    auto second = cache.Load(a.c_str(), &result);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Width(), 8);
    EXPECT_EQ(first->Width(), 256);

    // Missing and unreadable files give the reader's result and no pixels.
    EXPECT_FALSE(cache.Load(folder.Path("missing.png").c_str(), &result));
    EXPECT_NE(result, 0);
    EXPECT_FALSE(cache.Load(nullptr, &result));

    ImageCache shared;
    std::vector<std::shared_ptr<const KW_BaseImage>> got(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back([&, i] {
            int r = 0;
            got[i] = shared.Load(b.c_str(), &r);
        });
    for (std::thread& t : threads)
        t.join();
    for (const auto& g : got) {
        ASSERT_TRUE(g);
        EXPECT_EQ(g, got[0]);
    }
}

// ---------------------------------------------------------------------------
// Motion blur

// A billion trail frames three apart: the reader cuts the count to the
// longest trail with a console line, the trail is counted in 64 bits and
// visits only the frames it draws.
TEST_F(HostileCostTest, MotionBlurTrailsAreCutAndCountedIn64Bits)
{
    auto doc = ReadDocument(Hostile("cost_motion_blur.tavu"));
    ASSERT_EQ(doc->CountLayers(), 1);
    TavuLayer* layer = doc->Layer(0);
    EXPECT_FLOAT_EQ(layer->fMotionBlurFrames.GetValue(0), (float)TavuLayer::kMaxMotionBlurFrames);
    ASSERT_EQ(services.lines.size(), 1u);
    EXPECT_EQ(services.lines[0],
              "Layer \"jumping square\": motion blur of 1000000000 frames cut to 1024 frames");

    Render r(doc);
    r.settings.startFrame = 100;
    r.settings.endFrame = 100;
    EXPECT_GT(r.Run(), 0);
    // The square, drawn over its trail.
    EXPECT_GT(r.Pixel(150, 50).r, 200);

    // Values that do not come through the reader (a script's, noise) are cut
    // when drawn: the frames drawn are those of the longest trail.
    for (float frames : {1e9f, 3e38f}) {
        SCOPED_TRACE(frames);
        auto blurred = NewDoc(100, 40);
        RecordingLayer* recording = new RecordingLayer();
        blurred->AddLayer(recording);
        recording->fMotionBlur.SetValue(0, true);
        recording->fMotionBlurFrames.SetValue(0, frames);
        recording->fMotionBlurSkip.SetValue(0, 1000.0f);
        recording->fMotionBlurRadius.SetValue(0, 0.0f);
        Render b(blurred);
        b.settings.startFrame = 1000000;
        b.settings.endFrame = 1000000;
        b.Run();
        std::vector<int> expected;
        for (int f = 1000000 - 1000 * TavuLayer::kMaxMotionBlurFrames; f <= 1000000; f += 1000)
            if (f >= 1)
                expected.push_back(f);
        EXPECT_EQ(recording->itemFrames, expected);
    }

    // Negative counts and steps draw no trail (and end).
    for (float frames : {-3.0f, 3.0f}) {
        auto blurred = NewDoc(100, 40);
        RecordingLayer* recording = new RecordingLayer();
        blurred->AddLayer(recording);
        recording->fMotionBlur.SetValue(0, true);
        recording->fMotionBlurFrames.SetValue(0, frames);
        recording->fMotionBlurSkip.SetValue(0, -2.0f);
        Render b(blurred);
        b.settings.startFrame = 50;
        b.settings.endFrame = 50;
        b.Run();
        EXPECT_EQ(recording->itemFrames, std::vector<int>{50});
    }
}

} // namespace
