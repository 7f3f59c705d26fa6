// One layer's render item drawn into a 1280 x 720 frame: an image layer or a
// 3D layer (what the layer itself costs, without the render job's frame
// set-up and compositing).
//
// BM_ImageLayer draws a 512 x 512 picture face-on (one quad) or turned
// about y (a grid of 40 x 40 cells, two triangles each), plain, smooth
// (2 x 2 supersampling) or extra smooth (4 x 4).
//
// BM_Mesh3DLayer draws a sphere of 32 x 16 quadrilaterals (the depth range
// of most faces is below the split threshold, those facing sideways are
// split) turned a little every frame.
//
// Run in a Release build:
//   build/<dir>/tests/bench_layers3d --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "graphics/kw_raster3d.h"

namespace {

const int kWidth = 1280;
const int kHeight = 720;
const float kPi = 3.14159265f;

// Draws the layer's render item into the frame the way the render job does
// for a layer drawn straight into the frame, repeatedly.
class ItemRenderer {
public:
    ItemRenderer(TavuDoc* doc, bool supersample, bool extraSmooth) : fDoc(doc)
    {
        fFrame.Allocate(kWidth, kHeight, 32);
        fGraphics.SetBuffer(fFrame.BitmapInfo());
        fGraphics.SetZoom(1.0f);
        fGraphics.SetViewMode(2);
        fGraphics.SetAntialiasing(true);
        fSettings.document = doc;
        fSettings.frameImage = &fFrame;
        fSettings.supersampleImage = supersample ? &fWork : nullptr;
        fSettings.extraSmooth = extraSmooth;
    }
    ~ItemRenderer() { delete fSettings.depthRaster; }

    void Render(TavuLayer* layer)
    {
        ClearBitmap(fFrame.BitmapInfo());
        if (fSettings.depthRaster)
            fSettings.depthRaster->ClearDepth();
        fGraphics.BeginDraw();
        layer->RenderItem(fDoc, &fGraphics, fFrame.BitmapInfo(), nullptr, 0, &fSettings);
    }

private:
    TavuDoc* fDoc;
    KW_BaseImage fFrame;
    KW_BaseImage fWork;
    XGraphics fGraphics;
    RenderSettings fSettings;
};

std::string WritePicture()
{
    KW_BaseImage image;
    image.Allocate(512, 512, 32);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = (uint8_t)(x ^ y);
            p[3] = 255;
        }
    const std::string path = "/tmp/bench_layers3d_" + std::to_string(getpid()) + ".png";
    SaveImage(path.c_str(), &image, PngWriterIndex, 90);
    return path;
}

// range(0): 0 face-on, 1 turned; range(1): 1 plain, 2 smooth, 4 extra smooth.
void BM_ImageLayer(benchmark::State& state)
{
    InitImageCodecs();
    const std::string path = WritePicture();
    std::unique_ptr<TavuDoc> doc(new TavuDoc());
    doc->SetShape(kWidth, kHeight);
    ImageLayer* layer = new ImageLayer();
    layer->SetSourceImage(path.c_str());
    if (state.range(0))
        layer->fRotationY.SetValue(0, 0.6f);
    doc->AddLayer(layer);
    doc->SetCurrentFrame(0);
    ItemRenderer renderer(doc.get(), state.range(1) > 1, state.range(1) == 4);
    for (auto _ : state)
        renderer.Render(layer);
    unlink(path.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImageLayer)->ArgsProduct({{0, 1}, {1, 2, 4}})->Unit(benchmark::kMillisecond);

void BM_Mesh3DLayer(benchmark::State& state)
{
    std::unique_ptr<TavuDoc> doc(new TavuDoc());
    doc->SetShape(kWidth, kHeight);
    Mesh3DLayer* layer = new Mesh3DLayer();
    T_Mesh3D* mesh = layer->Mesh3D();
    const int slices = 32, stacks = 16;
    for (int j = 0; j <= stacks; j++)
        for (int i = 0; i < slices; i++) {
            const float a = 2.0f * kPi * (float)i / (float)slices;
            const float b = kPi * (float)j / (float)stacks - kPi / 2.0f;
            mesh->AddPoint(KW_Vector3(0.8f * std::cos(b) * std::cos(a), 0.8f * std::sin(b),
                                      0.8f * std::cos(b) * std::sin(a)));
        }
    for (int j = 0; j < stacks; j++)
        for (int i = 0; i < slices; i++) {
            const int i1 = (i + 1) % slices;
            mesh->AddFace(j * slices + i, j * slices + i1, (j + 1) * slices + i1, (j + 1) * slices + i);
        }
    doc->AddLayer(layer);
    ItemRenderer renderer(doc.get(), state.range(0) > 1, false);
    int n = 0;
    for (auto _ : state) {
        layer->fRotationY.SetValue(0, 0.01f * (float)(n++));
        doc->SetCurrentFrame(0);
        renderer.Render(layer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mesh3DLayer)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
