// Fuzz target: the MTL importer.
#include <cstddef>
#include <cstdint>

#include "kw_fuzz_file.h"
#include "lib_tavu/t_mesh3d.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwfuzz::InitTempFile("mtl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kwfuzz::WriteTempFile(data, size);
    T_Mesh3D mesh;
    mesh.ImportMTL(kwfuzz::TempPath().c_str());
    // Reads the texture path of every imported material, so the strings the importer built are
    // read under the sanitizer too.
    for (int i = 0; i < mesh.CountMaterials(); i++)
        (void)mesh.Material(i)->texturePath.Length();
    return 0;
}
