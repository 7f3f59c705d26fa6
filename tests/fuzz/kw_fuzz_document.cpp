// Fuzz target: the document reader, then one small frame of what it accepts
// rendered by the render job (no output file), with the shape and layer
// effects and anti-aliasing on, premultiplied or not: every number the
// reader lets through goes down the render path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_raster3d.h"
#include "kw_fuzz_file.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"

namespace {

// The frame rendered is at most this size (the document's shape scaled
// down): enough for every path, quick enough for many inputs a second.
const int kMaxSide = 48;
// Frames the job may step through from the document's frame to the start
// frame; beyond that the document's own frame is rendered.
const int64_t kMaxCatchUp = 200;
// Render steps (one layer item each) before the frame is given up.
const int kMaxSteps = 5000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwfuzz::InitTempFile("tavu");
    InitImageCodecs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kwfuzz::WriteTempFile(data, size);
    KW_FileStream stream;
    if (stream.Open(kwfuzz::TempPath().c_str(), true) != 0)
        return 0;
    TavuDoc doc(&stream);
    stream.Close();
    if (doc.HasReadError())
        return 0;

    int width = 0;
    int height = 0;
    doc.GetShape(&width, &height);
    if (width < 1 || height < 1)
        return 0;
    width = std::min(width, kMaxSide);
    height = std::min(height, kMaxSide);
    doc.SetShape(width, height);
    KW_BaseImage frame;
    if (frame.Allocate(width, height, 32) != 0)
        return 0;

    RenderSettings settings;
    settings.document = &doc;
    settings.frameImage = &frame;
    // Both paths of the vector shapes: the premultiplied frame draws opaque
    // shapes straight into it, the unpremultiplied one every shape
    // off-screen (chosen by the input, so that a finding repeats).
    settings.format = (size & 1) ? PngWriterIndex : TargaWriterIndex;
    settings.antialias = true;
    settings.shapeEffects = true;
    settings.layerEffects = true;
    const int64_t distance = (int64_t)doc.StartFrame() - doc.CurrentFrame();
    const int at = distance >= 0 && distance <= kMaxCatchUp ? doc.StartFrame() : doc.CurrentFrame();
    settings.startFrame = at;
    settings.endFrame = at;
    {
        RenderJob job;
        job.SetSettings(&settings);
        for (int i = 0; i < kMaxSteps && job.RenderStep(); i++) {}
    }
    delete settings.depthRaster;
    return 0;
}
