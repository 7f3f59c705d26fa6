// Fuzz target: the OBJ importer, then the imported mesh drawn by a 3D layer
// (every face index goes through the checks of the drawing) and the mesh
// block written and read back.
#include <cstddef>
#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_raster3d.h"
#include "kw_fuzz_file.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/xgraphics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwfuzz::InitTempFile("obj");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kwfuzz::WriteTempFile(data, size);
    Mesh3DLayer layer;
    layer.SetSourceMesh(kwfuzz::TempPath().c_str());
    layer.Mesh3D()->ScaleToRadius(1.0f);

    KW_BaseImage target;
    if (target.Allocate(32, 24, 32) != 0)
        return 0;
    XGraphics graphics;
    graphics.SetBuffer(target.BitmapInfo());
    graphics.SetViewMode(2);
    graphics.BeginDraw();
    RenderSettings settings;
    layer.RenderItem(nullptr, &graphics, target.BitmapInfo(), nullptr, 0, &settings);
    delete settings.depthRaster;

    KW_MemStream out;
    out.OpenWrite(0);
    layer.Mesh3D()->Write(&out, true);
    T_Mesh3D back;
    KW_MemStream in;
    in.OpenRead(out.Data(), out.Size());
    back.Read(&in);
    return 0;
}
