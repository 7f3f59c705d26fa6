// Shared helpers of the render tests: documents built in code (vector
// layers with squares and strokes), a layer kind that records what the
// render path asks of it, running a render job to its end, pixel access and
// a temporary folder.
#ifndef TAVU_TESTS_LIB_TAVU_RENDER_TEST_SUPPORT_H
#define TAVU_TESTS_LIB_TAVU_RENDER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_services.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "ui/core/kw_settings_prefs.h"
#include "tests/test_support/temp_folder.h"

namespace render_test {

// FNV-1a over the bytes of every row of the frame: the digest the
// pixel-identity tests keep.
inline uint64_t FrameDigest(const KW_BaseImage& frame)
{
    uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < frame.Height(); y++) {
        const uint8_t* p = frame.RowAddress(y);
        for (int x = 0; x < frame.Width() * 4; x++) {
            h ^= p[x];
            h *= 1099511628211ull;
        }
    }
    return h;
}

inline std::unique_ptr<TavuDoc> ReadDocument(const std::string& path)
{
    KW_FileStream stream;
    EXPECT_EQ(stream.Open(path.c_str(), true), 0) << path;
    auto doc = std::make_unique<TavuDoc>(&stream);
    EXPECT_FALSE(doc->HasReadError()) << path << ": " << stream.Error().Text();
    return doc;
}

// The benchmark anchor scene and the render test scene.
inline std::unique_ptr<TavuDoc> AnchorScene()
{
    return ReadDocument(std::string(TAVU_SOURCE_DIR) + "/tests/bench/data/anchor_scene.tavu");
}

inline std::unique_ptr<TavuDoc> TestScene()
{
    return ReadDocument(std::string(TAVU_TEST_DATA) + "/docs/render/scene.tavu");
}

// Installs capturing services and the image codecs for each test.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fOld = KW_SetServices(&services);
        if (CountImageWriters() == 0)
            InitImageCodecs();
    }
    void TearDown() override { KW_SetServices(fOld); }

    ::CaptureServices services;

private:
    KW_Services* fOld = nullptr;
};

using test_support::TempFolder;

inline rgb_color Rgba(int r, int g, int b, int a)
{
    return MakeColor(r, g, b, a);
}

// A new document of the size, white background, frame 0.
inline std::unique_ptr<TavuDoc> NewDoc(int width = 320, int height = 240)
{
    auto doc = std::make_unique<TavuDoc>();
    doc->SetShape(width, height);
    return doc;
}

// Appends a closed polygon with straight sides (curvature 0) through the
// points; returns its curve id.
inline int AddPolygon(T_Mesh& mesh, const std::vector<KW_Vector2>& pts, bool closed = true)
{
    mesh.AddLonePoint(pts[0], 0);
    for (size_t i = 1; i < pts.size(); i++)
        mesh.AppendPoint(pts[i], 0);
    const int id = mesh.GetNumCurves() - 1;
    T_Curve* c = mesh.GetCurve(id);
    c->fClosed = closed;
    for (int i = 0; i < c->GetNumPoints(); i++)
        c->SetCurvature(i, 0.0f, 0);
    return id;
}

// A shape over every segment of the curve (segments 0 .. n-1 closed, n-2
// open) with its own style's colours and line width.
inline T_Shape* AddCurveShape(T_Mesh& mesh, int curve, bool fill, rgb_color fillColor, bool outline,
                              rgb_color lineColor, float lineWidth)
{
    T_Curve* c = mesh.GetCurve(curve);
    T_Shape* s = new T_Shape(0);
    s->fHasFill = fill;
    s->fHasOutline = outline;
    const int segments = c->fClosed ? c->GetNumPoints() : c->GetNumPoints() - 1;
    for (int i = 0; i < segments; i++)
        s->AddEdge(curve, i);
    s->fMyStyle.fFillCol.SetValue(0, fillColor);
    s->fMyStyle.fFillCol.value = fillColor;
    s->fMyStyle.fLineCol.SetValue(0, lineColor);
    s->fMyStyle.fLineCol.value = lineColor;
    s->fMyStyle.fLineWidth = lineWidth;
    mesh.AddShape(s);
    return s;
}

// A filled square without outline, centred at (cx, cy) with half side h.
inline T_Shape* AddSquare(T_Mesh& mesh, float cx, float cy, float h, rgb_color color)
{
    const int c = AddPolygon(mesh, {KW_Vector2(cx - h, cy - h), KW_Vector2(cx + h, cy - h),
                                    KW_Vector2(cx + h, cy + h), KW_Vector2(cx - h, cy + h)});
    return AddCurveShape(mesh, c, true, color, false, Rgba(0, 0, 0, 255), 0.0f);
}

// A vector layer holding one square, added to the document or the group.
inline MeshLayer* AddSquareLayer(TavuDoc* doc, GroupLayer* group, float cx, float cy, float h,
                                 rgb_color color, const char* name = "square")
{
    MeshLayer* layer = new MeshLayer();
    layer->SetName(name);
    AddSquare(*layer->Mesh(), cx, cy, h, color);
    if (group)
        group->AddLayer(layer);
    else
        doc->AddLayer(layer);
    return layer;
}

// Settings for rendering the document into a frame image of its size,
// frame 0 only, Targa format (premultiplied background), no output file.
struct Render {
    explicit Render(TavuDoc* d)
    {
        frame.Allocate(d->Width(), d->Height(), 32);
        settings.document = d;
        settings.frameImage = &frame;
        settings.format = TargaWriterIndex;
        settings.startFrame = 0;
        settings.endFrame = 0;
    }
    explicit Render(const std::unique_ptr<TavuDoc>& d) : Render(d.get()) {}
    ~Render() { delete settings.depthRaster; }

    // Runs a job to its end; the number of steps.
    int Run()
    {
        RenderJob job;
        job.SetSettings(&settings);
        int steps = 0;
        while (job.RenderStep() && steps < 100000)
            steps++;
        return steps;
    }

    rgb_color Pixel(int x, int y) const
    {
        const uint8_t* p = frame.PixelAddress(x, y);
        return Rgba(p[0], p[1], p[2], p[3]);
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < frame.Height(); y++)
            out.insert(out.end(), frame.RowAddress(y), frame.RowAddress(y) + frame.Width() * 4);
        return out;
    }

    KW_BaseImage frame;
    RenderSettings settings;
};

inline std::string Str(const rgb_color& c)
{
    char b[64];
    std::snprintf(b, sizeof(b), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return b;
}

inline bool Near(const rgb_color& a, const rgb_color& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

#define EXPECT_PIXEL_NEAR(actual, expected, tolerance)                                                       \
    EXPECT_PRED3(::render_test::Near, actual, expected, tolerance)                                           \
        << "actual " << ::render_test::Str(actual) << " expected " << ::render_test::Str(expected)

// A layer kind that records the frames it is set to, the draw modes and
// display flags it is drawn with and the targets of its render items. Each
// render item writes an opaque white 10 x 10 block into the target whose
// left edge lies at 10 x the layer's frame (frame coordinates, the canvas
// margin added when the target is larger than the frame).
class RecordingLayer : public TavuLayer {
public:
    explicit RecordingLayer(int items = 1) : fItems(items) {}
    void SetCurFrame(int frame) override
    {
        TavuLayer::SetCurFrame(frame);
        frames.push_back(frame);
    }
    void Draw(TavuDoc*, XGraphics*, int* drawMode, TavuLayer*, RenderSettings*) override
    {
        drawModes.push_back(*drawMode);
        drawFlags.push_back(gPrefs.QualityFlags);
    }
    int CountRenderItems() override { return fItems; }
    void RenderItem(TavuDoc*, XGraphics* graphics, KW_BitmapInfo* target, KW_BitmapInfo*, int item,
                    RenderSettings* settings) override
    {
        items.push_back(item);
        targets.push_back(target);
        itemFrames.push_back(CurrentFrame());
        const int m = (target->width == graphics->Width() && target->height == graphics->Height() &&
                       graphics->Width() > settings->frameImage->Width())
                          ? settings->margin
                          : 0;
        // In 64 bits: a frame near the end of the int range lies far right.
        const int64_t x0 = m + 10 * (int64_t)CurrentFrame();
        for (int y = m + 10; y < m + 20 && y < target->height; y++) {
            for (int64_t x = std::max<int64_t>(0, x0); x < x0 + 10 && x < target->width; x++) {
                uint8_t* p = target->bits + (intptr_t)y * target->bytesPerRow + (intptr_t)x * 4;
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    }

    std::vector<int> frames;
    std::vector<int> drawModes;
    std::vector<int> drawFlags;
    std::vector<int> items;
    std::vector<int> itemFrames;
    std::vector<KW_BitmapInfo*> targets;

private:
    int fItems;
};

} // namespace render_test

#endif
