// Fuzz target: the EPS importer into a document.
#include <cstddef>
#include <cstdint>

#include "kw_fuzz_file.h"
#include "lib_tavu/tavudoc.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwfuzz::InitTempFile("eps");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kwfuzz::WriteTempFile(data, size);
    TavuDoc doc;
    doc.SetShape(320, 240);
    doc.ImportEPS(kwfuzz::TempPath().c_str(), nullptr);
    // A second import stacks a layer above the first.
    if (size % 3 == 0)
        doc.ImportEPS(kwfuzz::TempPath().c_str(), nullptr);
    return 0;
}
